/*
 * Runs the account calls of TarvikIDClient against the local test service and checks both sides:
 * what the client returns or throws, and which request the service saw. SignedIn gives a test an
 * account, a session and the credential made of its access token and device key; calls that need
 * no credential are tested on the plain fixture. The service keeps its sessions and its request
 * log between calls, so later steps of a test build on earlier ones. Bodies are mostly compared as
 * exact text, which fixes the order of their members too.
 */
#include "Base64.h"
#include "ServiceTestSupport.h"
#include "service/AccountRecords.h"
#include "service/PlatformDeviceKey.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Client = TarvikIDClient;
using Seen = test::TarvikIDTestService::Seen;

// The last member is the public key, filled with a wrong value on purpose: a sign-in must send the
// key it is given, not this text.
const Client::Device kDevice{"install-1", "Počítač", "linux", "0.1", "stale key"};

// True only when all four headers are there, so a false result does not mean that none of them was
// sent.
bool hasProof(const Seen& seen) {
    return seen.header("X-Tarvik-Signature") && seen.header("X-Tarvik-Nonce") &&
           seen.header("X-Tarvik-Time") && seen.header("X-Tarvik-App");
}

// Signs in before the test body runs. The credential needs the access token of the answer, so it
// is filled after login(), and the log is cleared last so that a test sees only its own requests.
struct SignedIn : test::ServiceFixture {
    DeviceKeyPtr key = PlatformDeviceKey::make();
    Client::Session session;
    TarvikIDCredential credential;

    SignedIn() {
        service.addAccount("zak@skola.cz", "heslo", "Žák");
        session = client.login("zak@skola.cz", "heslo", kDevice, key);
        credential = {session.accessToken, key};
        service.clearRequests();
    }
};

TEST(TarvikIDClientAccountTest, SignInSendsTheNewKeyWithTheProofAlone) {
    test::ServiceFixture f;
    f.service.addAccount("zak@skola.cz", "heslo", "Žák");
    const DeviceKeyPtr key = PlatformDeviceKey::make();
    const Client::Session session = f.client.login("zak@skola.cz", "heslo", kDevice, key);
    EXPECT_EQ(session.user.email, "zak@skola.cz");
    EXPECT_EQ(session.expiresIn, 3600);

    const Seen seen = f.service.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/v1/auth/login");
    EXPECT_TRUE(hasProof(seen));
    EXPECT_FALSE(seen.header("Authorization"));
    // 88 Base64 characters ending in = stand for 64 or 65 bytes. The body below must hold this
    // text where kDevice has its stale one.
    const std::string publicKey = base64Encode(std::span<const std::uint8_t>(key->publicKey()));
    EXPECT_EQ(publicKey.size(), 88u);
    EXPECT_EQ(publicKey.back(), '=');
    EXPECT_EQ(seen.body, R"({"email":"zak@skola.cz","password":"heslo","device":{"installID":)"
                         R"("install-1","name":"Počítač","platform":"linux","appVersion":"0.1",)"
                         R"("publicKey":")" +
                             publicKey + R"("}})");

    // The refusal keeps the status and code of the service, and its text must not repeat the typed
    // password.
    try {
        f.client.login("zak@skola.cz", "spatne", kDevice, key);
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error.status, 401);
        EXPECT_EQ(error.code, "invalid_credentials");
        EXPECT_EQ(std::string(error.what()).find("spatne"), std::string::npos);
    }
}

// A renewal has no bearer token: the refresh token goes in the body and the device key gives the
// proof. The foreign key is tried with the renewed token, which is still unspent, so a spent token
// cannot be the cause of that refusal.
TEST(TarvikIDClientAccountTest, RenewalIsProvedOverTheRefreshToken) {
    SignedIn f;
    const Client::Session renewed = f.client.refresh(f.session.refreshToken, f.key);
    EXPECT_NE(renewed.refreshToken, f.session.refreshToken);
    const Seen seen = f.service.lastRequest();
    EXPECT_EQ(seen.target, "/v1/auth/refresh");
    EXPECT_EQ(seen.body, R"({"refreshToken":")" + f.session.refreshToken + R"("})");
    EXPECT_TRUE(hasProof(seen));
    EXPECT_FALSE(seen.header("Authorization"));
    // The rotated token is spent.
    EXPECT_THROW(f.client.refresh(f.session.refreshToken, f.key), TarvikIDError);
    // Signed with another key, the service refuses it.
    EXPECT_THROW(f.client.refresh(renewed.refreshToken, PlatformDeviceKey::make()), TarvikIDError);
}

TEST(TarvikIDClientAccountTest, BearerCallsCarryTokenAndProof) {
    SignedIn f;
    EXPECT_EQ(f.client.profile(f.credential).displayName, "Žák");
    EXPECT_EQ(f.client.updateProfile(f.credential, "Nové jméno", std::nullopt).displayName,
              "Nové jméno");
    // With neither field given the client still sends its PATCH, with an empty object as the body,
    // and a profile comes back.
    EXPECT_EQ(f.client.updateProfile(f.credential, std::nullopt, std::nullopt).locale, "cs");
    const Client::AIUsage usage = f.client.aiUsage(f.credential);
    EXPECT_DOUBLE_EQ(usage.usedFraction(), 0.25);
    const auto models = f.client.aiModels(f.credential);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_TRUE(models[0].isAvailable());
    EXPECT_FALSE(models[1].isAvailable());
    EXPECT_EQ(models[1].note, "jen pro učitele");

    const auto seen = f.service.requests();
    const std::vector<std::pair<std::string, std::string>> expected = {{"GET", "/v1/me"},
                                                                       {"PATCH", "/v1/me"},
                                                                       {"PATCH", "/v1/me"},
                                                                       {"GET", "/v1/ai/usage"},
                                                                       {"GET", "/v1/ai/models"}};
    // Both lists are read by the same index below, so a different length has to end the test here.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].method, expected[i].first);
        EXPECT_EQ(seen[i].target, expected[i].second);
        EXPECT_EQ(seen[i].header("Authorization"), "Bearer " + f.session.accessToken);
        EXPECT_TRUE(hasProof(seen[i])) << seen[i].target;
        EXPECT_EQ(seen[i].header("Accept"), "application/json");
        // Only a request with a body names a Content-Type; among these five that is the two PATCH
        // calls.
        EXPECT_EQ(seen[i].header("Content-Type").has_value(), seen[i].method == "PATCH");
    }
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].body, R"({"displayName":"Nové jméno"})");
    EXPECT_EQ(seen[2].body, "{}");
}

TEST(TarvikIDClientAccountTest, CallsWithoutAuthorisationCarryNeither) {
    test::ServiceFixture f;
    EXPECT_EQ(f.client.config().minAppVersion, "0.1");
    EXPECT_EQ(
        f.client.registerAccount("novy@skola.cz", "h", "Nový", "2012-05-01", std::nullopt, "cs"),
        Client::RegistrationStatus::verifyEmail);
    EXPECT_EQ(f.client.registerAccount("mlady@skola.cz", "h", "Mladý", "2016-05-01",
                                       "rodic@skola.cz", "cs"),
              Client::RegistrationStatus::parentConsent);
    f.client.resendVerification("novy@skola.cz");
    f.client.forgotPassword("novy@skola.cz");
    const auto seen = f.service.requests();
    ASSERT_EQ(seen.size(), 5u);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.header("Authorization")) << s.target;
        EXPECT_FALSE(hasProof(s)) << s.target;
        // hasProof() is already false when one header is missing, so the app header is checked on
        // its own.
        EXPECT_FALSE(s.header("X-Tarvik-App")) << s.target;
    }
    // Requests are logged in the order of the calls: 0 is config(), 1 and 2 are the registrations,
    // 3 the resend and 4 the forgotten password. A parent address that was not given is left out
    // of the body, not sent as null.
    EXPECT_EQ(seen[1].body, R"({"email":"novy@skola.cz","password":"h","displayName":"Nový",)"
                            R"("birthDate":"2012-05-01","locale":"cs"})");
    EXPECT_EQ(seen[2].json()["parentEmail"], "rodic@skola.cz");
    EXPECT_EQ(seen[3].target, "/v1/auth/resend");
    EXPECT_EQ(seen[3].body, R"({"email":"novy@skola.cz"})");
    EXPECT_EQ(seen[4].target, "/v1/auth/forgot");
    EXPECT_EQ(seen[0].header("Content-Type"), std::nullopt);

    // A status the client does not know is a decoding error, even in an answer with 200.
    f.service.scriptNext({.status = 200, .body = R"({"status":"done"})"});
    EXPECT_THROW(f.client.registerAccount("x@y.cz", "h", "X", "2010-01-01", std::nullopt, "cs"),
                 TarvikIDDecodingError);
}

TEST(TarvikIDClientAccountTest, DevicesAreRemovedByTheirUpperCaseIdentifier) {
    SignedIn f;
    // Signing in with another key adds a second device, although the install identifier is the
    // same.
    f.client.login("zak@skola.cz", "heslo", kDevice, PlatformDeviceKey::make());
    const auto devices = f.client.devices(f.credential);
    ASSERT_EQ(devices.size(), 2u);
    const auto other = std::ranges::find_if(devices, [](const auto& d) { return !d.current; });
    ASSERT_NE(other, devices.end());
    f.client.removeDevice(*other, f.credential);
    EXPECT_EQ(f.service.lastRequest().target, "/v1/me/devices/" + other->id);
    EXPECT_EQ(f.service.lastRequest().method, "DELETE");
    EXPECT_EQ(f.client.devices(f.credential).size(), 1u);
    // The same device with its identifier in lower case; the request must still carry the
    // upper-case form.
    Client::DeviceInfo lower = *other;
    std::ranges::transform(lower.id, lower.id.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_THROW(f.client.removeDevice(lower, f.credential), TarvikIDError); // already gone
    EXPECT_EQ(f.service.lastRequest().target, "/v1/me/devices/" + other->id);
}

TEST(TarvikIDClientAccountTest, SignOutAndDeletionIgnoreTheirAnswers) {
    SignedIn f;
    f.client.deleteAccount(f.credential, "heslo");
    EXPECT_EQ(f.service.lastRequest().method, "DELETE");
    EXPECT_EQ(f.service.lastRequest().body, R"({"password":"heslo"})");
    EXPECT_EQ(f.service.activeSessions("zak@skola.cz"), 0);

    // A second fixture with its own service, because the account of the first one is deleted.
    SignedIn g;
    g.client.logout(g.credential); // the service answers "bye" as text
    EXPECT_EQ(g.service.lastRequest().target, "/v1/auth/logout");
    EXPECT_TRUE(g.service.lastRequest().body.empty());
    EXPECT_EQ(g.service.activeSessions("zak@skola.cz"), 0);
    try {
        g.client.profile(g.credential);
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_TRUE(error.isUnauthorized());
    }
}

// An empty answer is scripted before each call. aiUsage() and aiModels() have to build their
// result from the body and fail, while logout() needs nothing from it and succeeds.
TEST(TarvikIDClientAccountTest, RecordAnswersFailOnAnEmptyBody) {
    SignedIn f;
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_THROW(f.client.aiUsage(f.credential), TarvikIDDecodingError);
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_THROW(f.client.aiModels(f.credential), TarvikIDDecodingError);
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_NO_THROW(f.client.logout(f.credential));
}

} // namespace
} // namespace tarvik
