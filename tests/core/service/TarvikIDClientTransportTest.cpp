/*
 * Drives a TarvikIDClient over real HTTP transfers against a scripted test service and checks both
 * what goes out and how the answers come back. A test usually queues an answer with scriptNext,
 * makes a call, then reads the recorded requests or the caught error, so the answer has to be
 * queued before the call it is meant for. The client reads the ServerClock it is given and moves
 * it by the service's Date header; the clock skew and failed transfer tests therefore look at its
 * offset afterwards. URL building and base checks send nothing at all.
 */
#include "Base64.h"
#include "JsonFields.h"
#include "ServiceTestSupport.h"
#include "service/DeviceProof.h"
#include "service/PlatformDeviceKey.h"
#include "settings/SettingsStore.h"
#include "support/TestCertificate.h"

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::TarvikIDTestService;

// The smallest result type that call can decode: a static fromJson is enough. A name that is
// missing, null or not a string makes the call end in TarvikIDDecodingError.
struct Named {
    std::string name;
    static Named fromJson(const nlohmann::json& json) {
        return {JsonFields::requiredString(json, "name")};
    }
};

// Status 0 stands for a transfer that brought no usable HTTP answer. Tests compare the whole
// value, so a change to the status, the code or the message breaks them.
const TarvikIDError kOffline{0, "offline",
                             "Server Tarvik ID je nedostupný. Zkontroluj připojení k internetu."};

TEST(TarvikIDClientTransportTest, JoinsTheBaseAsAFolder) {
    struct Case {
        const char* base;
        const char* url;
    } const cases[] = {
        {"https://id.tarvik.cz", "https://id.tarvik.cz/v1/me"},
        {"https://id.tarvik.cz/", "https://id.tarvik.cz/v1/me"},
        {"https://example.test/api", "https://example.test/api/v1/me"},
        {"https://example.test/api/", "https://example.test/api/v1/me"},
    };
    for (const Case& c : cases) {
        const TarvikIDClient client(c.base, test::quickTransport(), "linux/0.1");
        const HttpRequest request = client.request("GET", "v1/me");
        EXPECT_EQ(request.url, c.url) << c.base;
        EXPECT_EQ(request.method, "GET");
        // request only joins the URL and sets the method. Accept and Content-Type are added by
        // call, so a caller that goes through send has to set them itself.
        EXPECT_TRUE(request.headers.entries().empty());
        EXPECT_FALSE(request.body);
    }
}

TEST(TarvikIDClientTransportTest, AcceptsOnlyHttpsOrLoopbackBases) {
    for (const char* good : {"https://id.tarvik.cz/", "https://example.test/api",
                             "http://127.0.0.1:8080/", "http://localhost/", "http://[::1]:9/"}) {
        EXPECT_EQ(TarvikIDClient::acceptedBaseURL(good), good);
    }
    for (const char* bad :
         {"http://id.tarvik.cz/", "ftp://127.0.0.1/", "file:///etc", "http://127.0.0.1.evil.test/",
          "http://localhost@evil.test/", "https://", "id.tarvik.cz", ""}) {
        EXPECT_FALSE(TarvikIDClient::acceptedBaseURL(bad)) << bad;
    }
    // The app string has to start with the platform and be readable by parseApp, the same shape as
    // the "linux/0.1" the other tests pass by hand.
    EXPECT_EQ(TarvikIDClient::clientApp().substr(0, 6), "linux/");
    EXPECT_TRUE(DeviceProof::parseApp(TarvikIDClient::clientApp()));
}

TEST(TarvikIDClientTransportTest, TheBaseComesFromTheSettingWhenItIsAccepted) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // settings file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tarvik-base-" + std::to_string(::getpid()) + ".json");
    SettingsStore settings(file);
    EXPECT_EQ(TarvikIDClient::baseURL(settings), TarvikIDClient::defaultBaseURL);
    settings.setLaunchArguments(
        LaunchArguments::parse({"tarvik", "-TarvikIDBaseURL", "http://127.0.0.1:8080/"}));
    EXPECT_EQ(TarvikIDClient::baseURL(settings), "http://127.0.0.1:8080/");
    // A refused setting falls back to the default, not to the loopback base that was accepted a
    // moment ago.
    settings.setLaunchArguments(
        LaunchArguments::parse({"tarvik", "-TarvikIDBaseURL", "http://evil.test/"}));
    EXPECT_EQ(TarvikIDClient::baseURL(settings), TarvikIDClient::defaultBaseURL);
    std::filesystem::remove(file);
}

TEST(TarvikIDClientTransportTest, ABaseWithAPathKeepsItInFrontOfThePath) {
    TarvikIDTestService service;
    ServerClock clock;
    // The service's base URL ends with a slash, so adding "api" gives a base with a path and no
    // closing slash. The request must then arrive as /api/v1/config.
    const TarvikIDClient client(service.baseURL() + "api", test::quickTransport(), "linux/0.1",
                                clock);
    service.scriptNext({.status = 200, .body = R"({"name":"x"})"});
    EXPECT_EQ(client.call<Named>("GET", "v1/config", std::nullopt, std::nullopt).name, "x");
    EXPECT_EQ(service.lastRequest().target, "/api/v1/config");
}

// Proof signs the request without naming a session, while Bearer sends the token and signs as
// well. A call without either carries none of these headers.
TEST(TarvikIDClientTransportTest, EachAuthorisationAddsItsOwnHeaders) {
    test::ServiceFixture f;
    const DeviceKeyPtr key = PlatformDeviceKey::make();
    struct Case {
        const char* name;
        std::optional<TarvikIDClient::Auth> auth;
        bool authorization;
        bool proof;
    } const cases[] = {
        {"none", std::nullopt, false, false},
        {"proof", TarvikIDClient::Proof{key, "refresh"}, false, true},
        {"bearer", TarvikIDClient::Bearer{{"token-1", key}}, true, true},
    };
    for (const Case& c : cases) {
        // A 204 with no body is enough for Empty, so the loop can look at the request alone.
        f.service.scriptNext({.status = 204, .body = ""});
        f.client.call<TarvikIDClient::Empty>("POST", "v1/x", nlohmann::ordered_json{{"a", 1}},
                                             c.auth);
        const TarvikIDTestService::Seen seen = f.service.lastRequest();
        EXPECT_EQ(seen.header("Authorization").has_value(), c.authorization) << c.name;
        if (c.authorization) {
            EXPECT_EQ(seen.header("Authorization"), "Bearer token-1");
        }
        // The four proof headers come together or not at all; a request with just some of them
        // would fail here.
        for (const std::string_view header :
             {DeviceProof::appHeader, DeviceProof::timeHeader, DeviceProof::nonceHeader,
              DeviceProof::signatureHeader}) {
            EXPECT_EQ(seen.header(std::string(header)).has_value(), c.proof)
                << c.name << " " << header;
        }
        EXPECT_EQ(seen.header("Accept"), "application/json");
        EXPECT_EQ(seen.header("Content-Type"), "application/json");
        // The body is compared byte for byte: ordered_json keeps the order of the keys and the
        // encoder writes no spaces.
        EXPECT_EQ(seen.body, R"({"a":1})");
        EXPECT_FALSE(seen.header("Expect"));
    }
}

TEST(TarvikIDClientTransportTest, SendsNoHeaderOfTheTransportsOwn) {
    test::ServiceFixture f;
    HttpRequest request = f.client.request("PUT", "v1/raw");
    // libcurl may announce a larger upload with Expect: 100-continue and wait for the server
    // before sending the body. The 2000 bytes give it a body worth announcing, and the header must
    // still be absent.
    request.body = std::string(2000, 'x');
    f.service.scriptNext({.status = 204, .body = ""});
    f.client.send(request, std::nullopt);
    // A POST without a body has to go out as an empty POST, not turn into another method or wait
    // for data to send.
    HttpRequest bare = f.client.request("POST", "v1/bare");
    f.service.scriptNext({.status = 204, .body = ""});
    f.client.send(bare, std::nullopt);

    const auto seen = f.service.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].body.size(), 2000u);
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_TRUE(seen[1].body.empty());
    for (const auto& s : seen) {
        EXPECT_FALSE(s.header("Accept"));
        EXPECT_FALSE(s.header("Content-Type"));
        EXPECT_FALSE(s.header("Expect"));
    }
}

// The service's own code and message are used only when the JSON holds both. {"error":"bad"} with
// status 400 has no message, so it becomes http_400 with the general text, just like an HTML page
// or an empty body.
TEST(TarvikIDClientTransportTest, ErrorAnswersBecomeOneError) {
    test::ServiceFixture f;
    struct Case {
        int status;
        const char* body;
        const char* contentType;
        TarvikIDError error;
    } const cases[] = {
        {404,
         "<html><body>Not here</body></html>",
         "text/html",
         {404, "http_404", "Server odpověděl chybou 404."}},
        {409,
         R"({"error":"conflict","message":"Novější verze už je na serveru."})",
         "application/json",
         {409, "conflict", "Novější verze už je na serveru."}},
        {400,
         R"({"error":"bad"})",
         "application/json",
         {400, "http_400", "Server odpověděl chybou 400."}},
        {500, "", "text/plain", {500, "http_500", "Server odpověděl chybou 500."}},
        {401,
         R"({"error":"unauthorized","message":"Přihlas se."})",
         "application/json",
         {401, "unauthorized", "Přihlas se."}},
    };
    for (const Case& c : cases) {
        f.service.scriptNext({.status = c.status, .body = c.body, .contentType = c.contentType});
        try {
            f.client.call<Named>("GET", "v1/thing", std::nullopt, std::nullopt);
            // Reached only when the call returns normally, which for an error status is itself the
            // failure.
            ADD_FAILURE() << c.status;
        } catch (const TarvikIDError& error) {
            EXPECT_EQ(error, c.error);
            EXPECT_STREQ(error.what(), c.error.message.c_str());
            EXPECT_EQ(error.isUnauthorized(), c.status == 401);
        }
    }
    // Five cases, five transfers: none of these errors is sent again by the client, not even the
    // 401.
    EXPECT_EQ(f.service.requests().size(), std::size(cases));
}

// Empty does not look at the body of a success, so "not json at all" passes. A type that reads
// something needs JSON of the right shape: "[]" is valid JSON but no object for Named, while it is
// a fine empty list for a vector of Named.
TEST(TarvikIDClientTransportTest, EmptySuccessCompletesOnlyWhereNothingIsRead) {
    test::ServiceFixture f;
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_NO_THROW(
        f.client.call<TarvikIDClient::Empty>("DELETE", "v1/x", std::nullopt, std::nullopt));
    f.service.scriptNext({.status = 200, .body = "not json at all"});
    EXPECT_NO_THROW(
        f.client.call<TarvikIDClient::Empty>("DELETE", "v1/x", std::nullopt, std::nullopt));
    for (const char* body : {"", "[]", "{\"name\":5}", "{\"name\":null}", "<html>"}) {
        f.service.scriptNext({.status = 200, .body = body});
        EXPECT_THROW(f.client.call<Named>("GET", "v1/x", std::nullopt, std::nullopt),
                     TarvikIDDecodingError)
            << body;
    }
    f.service.scriptNext({.status = 200, .body = "[]"});
    EXPECT_TRUE(
        (f.client.call<std::vector<Named>>("GET", "v1/x", std::nullopt, std::nullopt).empty()));
    EXPECT_STREQ(TarvikIDDecodingError().what(), "Odpověď serveru Tarvik ID nejde přečíst.");
}

TEST(TarvikIDClientTransportTest, FailedTransfersAreOfflineAndLeaveTheClockAlone) {
    TarvikIDTestService service;
    // With the service 100 s ahead, a clock that took the time from a broken answer would show an
    // offset near 100 instead of 0.
    service.setClockAhead(100s);
    TarvikIDTestService https(TarvikIDTestService::Options{.https = true});
    // Each case breaks the transfer at a different point: no connection, no answer in time, a body
    // that ends early, and a certificate that is not trusted. Empty ignores the body, so the cut
    // one can fail only because the transfer is incomplete.
    struct Case {
        const char* name;
        std::string base;
        std::optional<TarvikIDTestService::Scripted> scripted;
    } const cases[] = {
        {"closed port",
         "http://127.0.0.1:" + std::to_string(TarvikIDTestService::closedPort()) + "/",
         std::nullopt},
        {"stall", service.baseURL(),
         TarvikIDTestService::Scripted{.status = 200, .body = "{}", .held = true}},
        {"cut body", service.baseURL(),
         TarvikIDTestService::Scripted{
             .status = 200, .body = std::string(4000, ' ') + "{}", .cutBody = true}},
        {"self-signed TLS", https.baseURL(), std::nullopt},
    };
    for (const Case& c : cases) {
        ServerClock clock;
        const TarvikIDClient client(c.base, test::timingOutTransport(), "linux/0.1", clock);
        // Two cases never get a request through to this service. An answer queued for them would
        // stay behind and be served to the next case.
        if (c.scripted) {
            service.scriptNext(*c.scripted);
        }
        try {
            client.call<TarvikIDClient::Empty>("GET", "v1/config", std::nullopt, std::nullopt);
            ADD_FAILURE() << c.name;
        } catch (const TarvikIDError& error) {
            EXPECT_EQ(error, kOffline) << c.name;
        }
        EXPECT_EQ(clock.offset(), 0) << c.name;
    }
    // The TLS handshake fails before any HTTP is sent, so the service must not have recorded a
    // request.
    EXPECT_TRUE(https.requests().empty());
}

TEST(TarvikIDClientTransportTest, ACancelledCallIsOffline) {
    TarvikIDTestService service;
    ServerClock clock;
    const TarvikIDClient client(service.baseURL(), std::make_shared<CurlTransport>(), "linux/0.1",
                                clock);
    // The answer never comes unless the test lets it: only the stop can end the call.
    service.scriptNext({.status = 200, .body = "{}", .held = true});
    std::stop_source stop;
    // The stop is requested only after the service has seen the request. This way it interrupts a
    // transfer under way instead of a call that has not started.
    std::thread canceller([&] {
        while (!service.received("/v1/config")) {
            std::this_thread::sleep_for(1ms);
        }
        stop.request_stop();
    });
    try {
        client.call<TarvikIDClient::Empty>("GET", "v1/config", std::nullopt, std::nullopt,
                                           stop.get_token());
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error, kOffline);
    }
    // A std::thread that is still joinable when destroyed ends the whole process, so the join
    // follows on both the returning and the throwing path.
    canceller.join();
}

// The first proof carries the local time, 400 s behind the service, and is refused. The Date of
// that answer moves the clock, and the client signs and sends the login once more.
TEST(TarvikIDClientTransportTest, ResendsOnceAfterAClockSkewThatMovedTheClock) {
    test::ServiceFixture f;
    f.service.addAccount("zak@skola.cz", "heslo", "Žák");
    f.service.setClockAhead(400s);
    const DeviceKeyPtr key = PlatformDeviceKey::make();
    const nlohmann::ordered_json body = {
        {"email", "zak@skola.cz"},
        {"password", "heslo"},
        {"device",
         {{"installID", "i"},
          {"name", "n"},
          {"platform", "linux"},
          {"appVersion", "0.1"},
          {"publicKey", base64Encode(std::span<const std::uint8_t>(key->publicKey()))}}}};
    // send returns the raw bytes of the answer, so the resend is shown to belong to send and not
    // just to call. The two headers are set by hand because send adds none.
    const std::string bytes = [&] {
        HttpRequest request = f.client.request("POST", "v1/auth/login");
        request.headers.set("Accept", "application/json");
        request.headers.set("Content-Type", "application/json");
        request.body = TarvikIDClient::encode(body);
        return f.client.send(request, TarvikIDClient::Proof{key, ""});
    }();
    EXPECT_TRUE(nlohmann::json::parse(bytes).contains("accessToken"));
    const auto seen = f.service.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The second attempt needs a proof of its own: the service refuses a nonce it has already
    // seen.
    EXPECT_NE(seen[0].header("X-Tarvik-Nonce"), seen[1].header("X-Tarvik-Nonce"));
    // The two times should lie about 400 s apart; 390 leaves room for rounding and a slow run.
    EXPECT_GE(std::stoll(*seen[1].header("X-Tarvik-Time")) -
                  std::stoll(*seen[0].header("X-Tarvik-Time")),
              390);
    // A Date header has whole seconds only, so the offset can miss 400 by a little.
    EXPECT_NEAR(f.clock.offset(), 400, 2);
}

TEST(TarvikIDClientTransportTest, ClockSkewIsReportedWhenTheClockDidNotMoveOrTwice) {
    const std::string skew = R"({"error":"clock_skew","message":"Hodiny nesouhlasí."})";
    const TarvikIDError skewError{403, "clock_skew", "Hodiny nesouhlasí."};
    const DeviceKeyPtr key = PlatformDeviceKey::make();
    // A resend needs both the clock_skew code and a clock that moved. With 0 s ahead the first
    // condition holds alone, so there is one transfer. At 400 s a second skew is reported after
    // two transfers instead of starting a third. The last two cases move the clock but carry
    // another code or no readable one, and stop after one.
    struct Case {
        const char* name;
        std::chrono::seconds ahead;
        std::vector<std::string> answers;
        std::size_t transfers;
        TarvikIDError error;
    } const cases[] = {
        {"clock agrees", 0s, {skew}, 1, skewError},
        {"skew twice", 400s, {skew, skew}, 2, skewError},
        {"other code",
         400s,
         {R"({"error":"forbidden","message":"Ne."})"},
         1,
         {403, "forbidden", "Ne."}},
        {"no error body", 400s, {"<html>"}, 1, {403, "http_403", "Server odpověděl chybou 403."}},
    };
    for (const Case& c : cases) {
        test::ServiceFixture f;
        f.service.setClockAhead(c.ahead);
        for (const std::string& answer : c.answers) {
            f.service.scriptNext({.status = 403, .body = answer});
        }
        try {
            f.client.call<TarvikIDClient::Empty>("GET", "v1/me", std::nullopt,
                                                 TarvikIDClient::Bearer{{"t", key}});
            ADD_FAILURE() << c.name;
        } catch (const TarvikIDError& error) {
            EXPECT_EQ(error, c.error) << c.name;
        }
        EXPECT_EQ(f.service.requests().size(), c.transfers) << c.name;
    }
    // Without a Date header nothing moves either.
    ServerClock clock;
    HttpResponse noDate{.status = 403, .headers = {}, .body = skew};
    EXPECT_FALSE(clock.update(&noDate));
}

TEST(TarvikIDClientTransportTest, TheTestServiceRefusesReplaysAndForeignSignatures) {
    test::ServiceFixture f;
    f.service.addAccount("zak@skola.cz", "heslo", "Žák");
    const DeviceKeyPtr key = PlatformDeviceKey::make();
    // The body announces the public key of the key that signs the first request. The service
    // checks the proof of a login against this announced key.
    const std::string body =
        R"({"email":"zak@skola.cz","password":"heslo","device":{"installID":"i","name":"n",)"
        R"("platform":"linux","appVersion":"0.1","publicKey":")" +
        base64Encode(std::span<const std::uint8_t>(key->publicKey())) + R"("}})";
    HttpRequest request = f.client.request("POST", "v1/auth/login");
    request.body = body;
    // Signed once and performed twice through the bare transport, so both transfers carry the same
    // nonce. The client could not show this, since it signs every attempt anew.
    DeviceProof::sign(request, "", *key, "linux/0.1", std::chrono::system_clock::now());
    const auto transport = test::quickTransport();
    EXPECT_EQ(transport->perform(request, {})->status, 200);
    const auto replay = transport->perform(request, {});
    EXPECT_EQ(replay->status, 401);
    EXPECT_EQ(nlohmann::json::parse(replay->body)["error"], "replayed");

    HttpRequest foreign = f.client.request("POST", "v1/auth/login");
    foreign.body = body;
    // Signed by a new key while the body still announces the first one, so the signature does not
    // match the announced key.
    DeviceProof::sign(foreign, "", *PlatformDeviceKey::make(), "linux/0.1",
                      std::chrono::system_clock::now());
    EXPECT_EQ(transport->perform(foreign, {})->status, 401);
}

TEST(TarvikIDClientTransportTest, KeyAndEncoderFailuresSendNothing) {
    test::ServiceFixture f;
    // Only signature matters here: it throws as soon as the client tries to prove the request. The
    // other overrides exist because the interface demands them.
    struct BrokenKey : DeviceKey {
        std::vector<std::uint8_t> publicKey() const override { return {}; }
        std::vector<std::uint8_t> storedRepresentation() const override { return {}; }
        std::vector<std::uint8_t> signature(std::string_view) const override {
            throw DeviceKeyError();
        }
        std::string digest(std::string_view) const override { return ""; }
    };
    const auto broken = std::make_shared<BrokenKey>();
    // The key's own error reaches the caller as it is and is not turned into an offline
    // TarvikIDError.
    EXPECT_THROW(f.client.call<TarvikIDClient::Empty>("GET", "v1/me", std::nullopt,
                                                      TarvikIDClient::Bearer{{"t", broken}}),
                 DeviceKeyError);
    // The bytes 0xFF and 0xFE never occur in UTF-8, so the JSON library refuses to write the
    // string and the call reports an encoding error.
    EXPECT_THROW(f.client.call<TarvikIDClient::Empty>(
                     "POST", "v1/x", nlohmann::ordered_json{{"name", "\xff\xfe"}}, std::nullopt),
                 TarvikIDEncodingError);
    EXPECT_TRUE(f.service.requests().empty());
}

} // namespace
} // namespace tarvik
