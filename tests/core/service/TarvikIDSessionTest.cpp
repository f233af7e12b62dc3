/*
 * Checks how a TarvikIDSession signs in, renews, restores and signs out, with a real client
 * talking to the test service. The fixture supplies the two things a session depends on besides
 * the service: a store in memory and a clock that the tests move by hand. Because the store
 * outlives the sessions, making a second session on the same fixture plays the part of a restart.
 * Tests move the clock to make an access token run out, then count requests by target to see
 * whether the session really went to the service.
 */
#include "service/TarvikIDSession.h"
#include "Base64.h"
#include "ServiceTestSupport.h"
#include "service/StoreRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using Session = TarvikIDSession;

/// A store in memory that remembers every write.
struct MemoryStore : TarvikIDStore {
    // Guards both fields below, since a session may save from a different thread than the one that
    // loads.
    std::mutex lock;
    // Empty means that nothing is stored. Tests also set it directly to plant a record without it
    // counting as a write.
    std::optional<std::string> bytes;
    // Removals are kept too, as an empty optional. This lets a test tell a record that was erased
    // from one that was never touched.
    std::vector<std::optional<std::string>> writes;

    std::optional<std::string> load() override {
        const std::lock_guard guard(lock);
        return bytes;
    }
    void save(const std::optional<std::string>& value) override {
        const std::lock_guard guard(lock);
        bytes = value;
        writes.push_back(value);
    }
};

// One signed-up account, one store and one clock, shared by all sessions made from the same
// fixture.
struct SessionFixture : test::ServiceFixture {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    // Seconds since the epoch, as the session sees them. It is atomic because sessions may read it
    // from several threads.
    std::atomic<std::int64_t> now{1'800'000'000};
    const TarvikIDClient::Device device{"install-1", "Počítač", "linux", "0.1", std::nullopt};

    SessionFixture() { service.addAccount("zak@skola.cz", "heslo", "Žák"); }

    // The clock function holds a pointer to the fixture, so a session must not outlive it. Tests
    // declare the fixture first, which makes it the last to be destroyed.
    std::unique_ptr<Session> makeSession() {
        return std::make_unique<Session>(
            client, store, device, DeviceKeyFactory::platform(), [this] {
                return std::chrono::system_clock::time_point(std::chrono::seconds(now.load()));
            });
    }
    // Matches the whole target, so a query string or a longer path would not be counted.
    std::size_t count(const std::string& target) const {
        const auto seen = service.requests();
        return std::size_t(
            std::ranges::count_if(seen, [&](const auto& s) { return s.target == target; }));
    }
};

TEST(TarvikIDSessionTest, SignInStoresTokenProfileTimeAndKey) {
    SessionFixture f;
    const auto session = f.makeSession();
    EXPECT_EQ(session->initialSnapshot(), Session::Snapshot::signedOut());
    const Session::Snapshot snapshot = session->signIn("zak@skola.cz", "heslo");
    ASSERT_TRUE(snapshot.isSignedIn());
    EXPECT_EQ(snapshot.profile->email, "zak@skola.cz");
    // The time comes from the fixture's clock, not the system's, and can be compared exactly.
    EXPECT_EQ(snapshot.lastSync, ServiceDate(std::chrono::seconds(1'800'000'000)));

    ASSERT_TRUE(f.store->bytes);
    const Session::Saved saved = Session::Saved::fromJson(nlohmann::json::parse(*f.store->bytes));
    EXPECT_TRUE(saved.refreshToken.starts_with("refresh-"));
    EXPECT_EQ(saved.lastSync, snapshot.lastSync);
    ASSERT_TRUE(saved.deviceKey);
    // One kind byte followed by 32 more. Here the kind is 0x00; a record with an unknown kind is
    // refused on restore.
    EXPECT_EQ(saved.deviceKey->size(), 33u);
    EXPECT_EQ(saved.deviceKey->front(), 0x00);
    EXPECT_EQ(f.store->bytes->find("access-"), std::string::npos); // never stored

    // The login was proved with the key that was stored.
    const auto key = DeviceKeyFactory::platform().restore(*saved.deviceKey);
    // The stored bytes must restore to the very key announced at login, otherwise later proofs
    // would not match the service's record of the device.
    EXPECT_EQ(f.service.lastRequest().json()["device"]["publicKey"],
              base64Encode(std::span<const std::uint8_t>(key->publicKey())));

    // The token just issued is used without a request.
    const TarvikIDCredential credential = session->credential();
    EXPECT_TRUE(credential.accessToken.starts_with("access-"));
    // The single request is the login itself.
    EXPECT_EQ(f.service.requests().size(), 1u);
}

TEST(TarvikIDSessionTest, AStoredRecordRestoresAndRenewsFirst) {
    SessionFixture f;
    // The session is a temporary and is gone at the end of this line; only the store carries the
    // sign-in on.
    const Session::Snapshot signedIn = f.makeSession()->signIn("zak@skola.cz", "heslo");
    f.store->writes.clear();
    f.service.clearRequests();

    const auto restored = f.makeSession();
    EXPECT_EQ(restored->initialSnapshot(), signedIn);
    // Restoring reads the store alone. The first request comes when someone needs a credential.
    EXPECT_TRUE(f.service.requests().empty());
    // Moves the clock away from the sign-in time, so the new lastSync cannot be mistaken for the
    // restored one.
    f.now += 100;
    // Access tokens are not stored, so a restored session has to renew before it can hand one out.
    const TarvikIDCredential credential = restored->credential();
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);
    EXPECT_EQ(restored->snapshot().lastSync, ServiceDate(std::chrono::seconds(f.now.load())));
    // The renewed token works for a bearer call, with the restored key's proof.
    EXPECT_EQ(f.client.profile(credential).email, "zak@skola.cz");
}

// The session answer's add-ons and extensions reach the snapshot and survive a restart; an
// answer without them counts as empty lists.
TEST(TarvikIDSessionTest, SnapshotCarriesTheAccountsAddonsAndExtensions) {
    SessionFixture f;
    const auto session = f.makeSession();
    EXPECT_TRUE(session->signIn("zak@skola.cz", "heslo").extensions.empty());
    const TarvikIDClient::Auth auth = TarvikIDClient::Bearer{session->credential()};
    f.service.addStorePackage({{"manifest",
                                {{"id", "cutebot-pro"},
                                 {"version", "1.0"},
                                 {"title", "Cutebot"},
                                 {"summary", ""},
                                 {"description", ""},
                                 {"publisher", ""},
                                 {"profiles", nlohmann::json::array()},
                                 {"minApp", "0"},
                                 {"blocks", nlohmann::json::array()}}},
                               {"examples", nlohmann::json::array()}});
    // This goes straight through the client, past the session. The session learns of it, and of
    // the add-on set below, from its next refresh.
    f.client.installExtension("cutebot-pro", auth);
    f.service.setAccountAddons("zak@skola.cz", {"orvane"});
    const Session::Snapshot renewed = session->refresh();
    EXPECT_EQ(renewed.extensions, std::vector<std::string>{"cutebot-pro"});
    EXPECT_EQ(renewed.addons, std::vector<std::string>{"orvane"});
    // A new session reads the store, so this holds only if the refresh saved the lists as well.
    EXPECT_EQ(f.makeSession()->initialSnapshot().extensions, renewed.extensions);

    nlohmann::json bare = {{"id", "0B6E8C6C-3C49-4B8E-9A0F-2D2C1E3B4A5F"},
                           {"email", "a@b.cz"},
                           {"displayName", "A"},
                           {"locale", "cs"},
                           {"createdAt", "2026-01-01T00:00:00Z"}};
    const TarvikIDClient::Profile profile = TarvikIDClient::Profile::fromJson(bare);
    EXPECT_TRUE(profile.addons.empty());
    EXPECT_TRUE(profile.extensions.empty());
}

TEST(TarvikIDSessionTest, TokenIsReusedWhileMoreThanThirtySecondsRemain) {
    SessionFixture f;
    // Set before the sign-in, because the token issued there has to get the short lifetime.
    f.service.setAccessLifetime(100);
    const auto session = f.makeSession();
    session->signIn("zak@skola.cz", "heslo");
    const std::string first = session->credential().accessToken;
    // The token runs out at 100 s. After 69 s more than 30 s remain and the same token is
    // returned; one second later exactly 30 remain, which is no longer more than 30, so the
    // session renews.
    f.now += 69; // 31 s left
    EXPECT_EQ(session->credential().accessToken, first);
    EXPECT_EQ(f.count("/v1/auth/refresh"), 0u);
    f.now += 1; // 30 s left
    EXPECT_NE(session->credential().accessToken, first);
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);
}

TEST(TarvikIDSessionTest, ConcurrentCallersShareOneRenewal) {
    SessionFixture f;
    const auto session = f.makeSession();
    session->signIn("zak@skola.cz", "heslo");
    // Far past the token's lifetime, so none of the callers can be served with the old one.
    f.now += 4000;
    // Has to come before the threads start, or the first renewal could finish before the others
    // ask.
    f.service.holdResponses();
    // Sized in advance, since the threads keep references to the elements and growing the vector
    // would leave them dangling. Each thread writes to its own element.
    std::vector<std::string> tokens(5);
    std::vector<std::thread> callers;
    for (std::string& token : tokens) {
        callers.emplace_back([&] { token = session->credential().accessToken; });
    }
    // The renewal stays under way until every caller has had the chance to ask for one.
    while (!f.service.received("/v1/auth/refresh")) {
        std::this_thread::yield();
    }
    f.service.releaseHeld();
    for (std::thread& caller : callers) {
        caller.join();
    }
    // Holds for late callers too: one that asks after the release finds the renewed token still
    // good and sends nothing.
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);
    for (const std::string& token : tokens) {
        EXPECT_EQ(token, tokens.front());
        EXPECT_FALSE(token.empty());
    }
}

TEST(TarvikIDSessionTest, SignedOutCallsSendNothing) {
    SessionFixture f;
    const auto session = f.makeSession();
    // The 401 is made by the session itself, as the empty request list at the end shows. Callers
    // can treat it like one from the service.
    try {
        session->credential();
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error, TarvikIDError(401, "signed_out", "Přihlas se k Tarvik ID."));
    }
    // Unlike credential, refresh and signOut do not throw without a sign-in; there is simply
    // nothing to do.
    EXPECT_EQ(session->refresh(), Session::Snapshot::signedOut());
    EXPECT_EQ(session->signOut(), Session::Snapshot::signedOut());
    EXPECT_TRUE(f.service.requests().empty());
}

TEST(TarvikIDSessionTest, ARenewalAnswered401SignsOutAndAnOfflineOneKeepsTheSignIn) {
    SessionFixture f;
    const auto session = f.makeSession();
    session->signIn("zak@skola.cz", "heslo");
    const std::optional<std::string> stored = f.store->bytes;

    // The body is cut short, so the answer counts as a failed transfer despite its status 200.
    // That says nothing about the sign-in, which stays in memory and in the store.
    f.service.scriptNext({.status = 200, .body = std::string(3000, ' '), .cutBody = true});
    // refresh asks the service even though the access token is still fresh, which credential would
    // not do.
    EXPECT_THROW(session->refresh(), TarvikIDError);
    EXPECT_TRUE(session->snapshot().isSignedIn());
    EXPECT_EQ(f.store->bytes, stored);

    f.service.scriptNext(
        {.status = 401, .body = R"({"error":"invalid_token","message":"Přihlášení vypršelo."})"});
    // Lets the access token run out, so that credential has to renew and meets the scripted 401.
    f.now += 4000;
    try {
        session->credential();
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error, TarvikIDError(401, "invalid_token", "Přihlášení vypršelo."));
    }
    EXPECT_EQ(session->snapshot(), Session::Snapshot::signedOut());
    // A refused refresh token is of no further use, so the record goes as well and a restart
    // begins signed out.
    EXPECT_FALSE(f.store->bytes);
}

TEST(TarvikIDSessionTest, SignOutDuringARenewalStaysSignedOut) {
    SessionFixture f;
    const auto session = f.makeSession();
    session->signIn("zak@skola.cz", "heslo");
    // The renewal's answer waits until the service stops: the sign-out comes while it runs.
    f.service.scriptNext({.status = 200, .body = "{}", .held = true});
    std::thread renewing([&] { EXPECT_THROW(session->refresh(), TarvikIDError); });
    // Without this wait the sign-out could come first, and the renewal would then find no sign-in
    // and not throw.
    while (!f.service.received("/v1/auth/refresh")) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(session->signOut(), Session::Snapshot::signedOut());
    // The checks come after the join, when the renewal has ended and can no longer write anything
    // back.
    renewing.join();
    EXPECT_EQ(session->snapshot(), Session::Snapshot::signedOut());
    EXPECT_FALSE(f.store->bytes);
    EXPECT_THROW(session->credential(), TarvikIDError);
}

TEST(TarvikIDSessionTest, SignOutForgetsFirstAndEndsTheServicesSession) {
    SessionFixture f;
    const auto session = f.makeSession();
    session->signIn("zak@skola.cz", "heslo");
    ASSERT_EQ(f.service.activeSessions("zak@skola.cz"), 1);
    EXPECT_EQ(session->signOut(), Session::Snapshot::signedOut());
    EXPECT_FALSE(f.store->bytes);
    // The access token is still fresh, so the logout goes out without a renewal before it.
    EXPECT_EQ(f.service.lastRequest().target, "/v1/auth/logout");
    EXPECT_EQ(f.service.activeSessions("zak@skola.cz"), 0);

    // Restored without an access token, it renews first to sign out.
    const auto again = f.makeSession();
    again->signIn("zak@skola.cz", "heslo");
    const auto restored = f.makeSession();
    restored->signOut();
    const auto seen = f.service.requests();
    // Keeps the index size - 2 below from wrapping around when fewer requests were made.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].target, "/v1/auth/refresh");
    EXPECT_EQ(seen.back().target, "/v1/auth/logout");
    EXPECT_EQ(f.service.activeSessions("zak@skola.cz"), 0);

    // A failing sign-out call is ignored.
    const auto offline = f.makeSession();
    offline->signIn("zak@skola.cz", "heslo");
    f.service.scriptNext({.status = 500, .body = ""});
    // The answer to the logout call does not decide the outcome: a 500 still leaves this session
    // signed out.
    EXPECT_EQ(offline->signOut(), Session::Snapshot::signedOut());
}

TEST(TarvikIDSessionTest, UnusableStoredRecordsStartSignedOut) {
    SessionFixture f;
    f.makeSession()->signIn("zak@skola.cz", "heslo");
    const nlohmann::json good = nlohmann::json::parse(*f.store->bytes);
    // Starts from a record that really works and changes only the device key, so nothing else can
    // be the cause of a refusal. Without a key the field is left out altogether.
    const auto withKey = [&](std::optional<std::vector<std::uint8_t>> key) {
        nlohmann::json record = good;
        record.erase("deviceKey");
        if (key) {
            record["deviceKey"] = base64Encode(std::span<const std::uint8_t>(*key));
        }
        return record.dump();
    };
    // The length of 33 is right, so the first byte alone makes the key unusable.
    std::vector<std::uint8_t> wrongKind(33, 0x01);
    wrongKind[0] = 0x02;
    struct Case {
        const char* name;
        std::string bytes;
        // A record that reads well but has no usable key is erased. One that cannot be read as a
        // record starts signed out too, but its bytes stay as they were.
        bool removed;
    } const cases[] = {
        {"kind byte 0x02", withKey(wrongKind), true},
        {"no device key", withKey(std::nullopt), true},
        {"not JSON", "{not json", false},
        {"no profile", R"({"refreshToken":"r"})", false},
    };
    for (const Case& c : cases) {
        // Set directly and not through save, so writes shows only what the session does when it
        // starts.
        f.store->bytes = c.bytes;
        f.store->writes.clear();
        const auto session = f.makeSession();
        EXPECT_EQ(session->initialSnapshot(), Session::Snapshot::signedOut()) << c.name;
        if (c.removed) {
            // Exactly one write, and it is a removal.
            EXPECT_EQ(f.store->writes, (std::vector<std::optional<std::string>>{std::nullopt}))
                << c.name;
        } else {
            EXPECT_TRUE(f.store->writes.empty()) << c.name;
            EXPECT_EQ(f.store->bytes, c.bytes) << c.name;
        }
    }
}

TEST(TarvikIDSessionTest, AFailedSignInChangesNothing) {
    SessionFixture f;
    const auto session = f.makeSession();
    session->signIn("zak@skola.cz", "heslo");
    const std::optional<std::string> stored = f.store->bytes;
    // The wrong password is refused by the service, and the earlier sign-in must survive in the
    // store, in the snapshot and as a usable credential.
    EXPECT_THROW(session->signIn("zak@skola.cz", "spatne"), TarvikIDError);
    EXPECT_EQ(f.store->bytes, stored);
    EXPECT_TRUE(session->snapshot().isSignedIn());
    EXPECT_NO_THROW(session->credential());
}

} // namespace
} // namespace tarvik
