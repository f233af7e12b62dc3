#include "ai/GeminiClient.h"

#include "service/CurlTransport.h"
#include "service/PlatformDeviceKey.h"
#include "service/ServerClock.h"
#include "support/AIProxyStandIn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>

namespace tarvik {
namespace {

using Answer = test::AIProxyStandIn::Answer;
using Kind = GeminiClient::Failure::Kind;

struct GeminiClientFixture : ::testing::Test {
    test::AIProxyStandIn proxy;
    ServerClock clock;
    // Shows whether a resend fetched a fresh credential and whether a refused request asked for
    // one at all.
    int credentialCalls = 0;
    DeviceKeyPtr key = PlatformDeviceKey::make();

    // Clients made here share the fixture's clock, so a time correction learned by one carries
    // over to the next. The credential callback captures the fixture, which must therefore outlive
    // the client.
    GeminiClient
    client(std::shared_ptr<const HttpTransport> session = GeminiClient::defaultSession()) {
        GeminiClient made(
            "gemini-test", proxy.baseURL(), "linux/1.0",
            [this] {
                ++credentialCalls;
                return TarvikIDCredential{"tajny-token", key};
            },
            std::move(session));
        made.clock = &clock;
        return made;
    }
    GeminiClient::Failure failure(const GeminiClient& c) {
        try {
            c.generate("systém", {}, true);
        } catch (const GeminiClient::Failure& f) {
            return f;
        }
        // The noKey returned below only fills the return type. Without this line a request that
        // succeeded would look like a genuine noKey failure to the caller that expects that kind.
        ADD_FAILURE() << "no failure";
        return GeminiClient::Failure::noKey();
    }
};

TEST_F(GeminiClientFixture, RequestCarriesTokenProofAndBody) {
    proxy.script({test::AIProxyStandIn::reply("{\"blocks\":[]}")});
    const GeminiClient::Reply reply = client().generate(
        "Systém",
        {{GeminiClient::Turn::Role::user, "Ahoj"}, {GeminiClient::Turn::Role::model, "Dobrý"}},
        true);
    EXPECT_EQ(reply.text, "{\"blocks\":[]}");
    EXPECT_EQ(reply.totalTokens, 42);
    EXPECT_EQ(reply.model, "gemini-test");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "/v1beta/models/gemini-test:generateContent");
    EXPECT_EQ(requests[0].headers.at("x-goog-api-key"), "tajny-token");
    EXPECT_EQ(requests[0].headers.at("X-Tarvik-App"), "linux/1.0");
    for (const char* proof : {"X-Tarvik-Time", "X-Tarvik-Nonce", "X-Tarvik-Signature"}) {
        EXPECT_TRUE(requests[0].headers.contains(proof)) << proof;
    }
    const nlohmann::json body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["contents"][1],
              (nlohmann::json{{"role", "model"}, {"parts", {{{"text", "Dobrý"}}}}}));
    EXPECT_EQ(body["systemInstruction"]["parts"][0]["text"], "Systém");
    // Whole-object equality also rejects extra settings: JSON mode means temperature 0.3 with a
    // response type, plain mode 0.6 without one.
    EXPECT_EQ(body["generationConfig"],
              (nlohmann::json{{"temperature", 0.3}, {"responseMimeType", "application/json"}}));

    const nlohmann::json plain = nlohmann::json::parse(GeminiClient::requestBody("", {}, false));
    // No turns must still give an empty array, not null or a missing key.
    EXPECT_EQ(plain["contents"], nlohmann::json::array());
    EXPECT_EQ(plain["generationConfig"], (nlohmann::json{{"temperature", 0.6}}));
    EXPECT_EQ(plain["systemInstruction"]["parts"][0]["text"], "");
}

TEST_F(GeminiClientFixture, UnknownModelsFallBackInOrder) {
    // After the headers come three switches, as TransportFaults uses them: send the body in
    // pieces, cut it off, hold it back until release.
    const Answer missing{404, R"({"error": {"message": "model nenalezen"}})", {}, false, false, false};
    // Two 404 answers move the client along its fallback list: gemini-3.5-flash-lite, then
    // gemini-flash-lite-latest, then gemini-3.1-flash-lite, which answers. reply.model names the
    // one that answered, not the one asked for.
    proxy.script({missing, missing, test::AIProxyStandIn::reply("ok")});
    GeminiClient c = client();
    c.model = "gemini-3.5-flash-lite";
    const GeminiClient::Reply reply = c.generate("s", {}, false);
    EXPECT_EQ(reply.model, "gemini-3.1-flash-lite");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[1].path, "/v1beta/models/gemini-flash-lite-latest:generateContent");

    // When the fallbacks run out, the last 404 becomes the Failure. Five requests mean the first
    // try and four more.
    proxy.script({missing, missing, missing, missing, missing});
    const GeminiClient::Failure last = failure(client());
    EXPECT_EQ(std::string(last.what()), "Gemini odpověděl chybou 404: model nenalezen");
    EXPECT_EQ(proxy.requests().size(), 5U);

    // The slash and the space are percent-encoded so the name stays one path segment; a bare slash
    // would address another path.
    c.model = "a/b c";
    proxy.script({test::AIProxyStandIn::reply("ok")});
    c.generate("s", {}, false);
    EXPECT_EQ(proxy.requests().at(0).path, "/v1beta/models/a%2Fb%20c:generateContent");
}

TEST_F(GeminiClientFixture, ErrorAnswers) {
    const char* dailyQuota = R"({"@type": "type.googleapis.com/google.rpc.QuotaFailure",
        "violations": [{"quotaId": "GenerateRequestsPerDayPerProject", "quotaValue": "20",
                        "quotaDimensions": {"model": "gemini-test"}}]})";
    const auto limited = [&](const std::string& details) {
        return Answer{429,   R"({"error": {"message": "quota", "details": [)" + details + "]}}",
                      {},    false,
                      false, {}};
    };
    // The kind depends on more than the status. A 429 is rateLimited, but with status TARVIK in
    // the body it is a server message shown word for word. A 200 is badResponse when no usable
    // text is found: a part marked as thought does not count, and the text then names
    // finishReason, blockReason or an empty answer.
    const struct {
        Answer answer;
        Kind kind;
        // Retry delays are rounded up, 0.5s to 1 s, so half a second does not read as 0. Without a
        // delay, a daily quota gets the midnight hint. A quota value that is no number, such as
        // x1, is left out of the text while the kind of limit is still named.
        std::string text;
    } cases[] = {
        {{500, "", {}, false, false, false},
         Kind::http,
         "Gemini odpověděl chybou 500: vnitřní chyba serveru"},
        {limited(std::string(dailyQuota) +
                 R"(, {"@type": "type.googleapis.com/google.rpc.RetryInfo", "retryDelay": "37s"})"),
         Kind::rateLimited,
         "Vyčerpaný limit zdarma. Limit free tieru: 20 dotazů za den. Zkus to znovu za 37 s."},
        {limited(std::string(dailyQuota) + R"(, {"@type": "x.RetryInfo", "retryDelay": "0.5s"})"),
         Kind::rateLimited,
         "Vyčerpaný limit zdarma. Limit free tieru: 20 dotazů za den. Zkus to znovu za 1 s."},
        {limited(dailyQuota), Kind::rateLimited,
         "Vyčerpaný limit zdarma. Limit free tieru: 20 dotazů za den. Denní limit se obnoví o "
         "půlnoci (pacifického času, u nás v 9:00)."},
        {limited(R"({"@type": "QuotaFailure", "violations": [{"quotaId": "TokensPerMinute",
                    "quotaValue": "x1"}]})"),
         Kind::rateLimited, "Vyčerpaný limit zdarma. Limit free tieru: tokenů za minutu."},
        {{429, "{}", {}, false, false, false}, Kind::rateLimited, "Vyčerpaný limit zdarma."},
        {{429,
          R"({"error": {"status": "TARVIK", "message": "Účet nemá AI."}})",
          {},
          false,
          false,
          {}},
         Kind::server,
         "Účet nemá AI."},
        {{200, "není json", {}, false, false, false},
         Kind::badResponse,
         "Nečekaná odpověď Gemini: není json"},
        {{200,
          R"({"candidates": [{"content": {"parts": [{"text": "x", "thought": true}]},
                  "finishReason": "MAX_TOKENS"}]})",
          {},
          false,
          false,
          {}},
         Kind::badResponse,
         "Nečekaná odpověď Gemini: MAX_TOKENS"},
        {{200, R"({"promptFeedback": {"blockReason": "SAFETY"}})", {}, false, false, false},
         Kind::badResponse,
         "Nečekaná odpověď Gemini: SAFETY"},
        {{200, "{}", {}, false, false, false},
         Kind::badResponse,
         "Nečekaná odpověď Gemini: prázdná odpověď"},
    };
    for (const auto& c : cases) {
        proxy.script({c.answer});
        const GeminiClient::Failure f = failure(client());
        EXPECT_EQ(f.kind(), c.kind) << c.answer.body;
        EXPECT_EQ(std::string(f.what()), c.text) << c.answer.body;
        EXPECT_EQ(proxy.requests().size(), 1U) << "never retried: " << c.answer.body;
    }
    proxy.script({limited(dailyQuota)});
    const GeminiClient::Failure f = failure(client());
    // The quota keeps the service's own id and model, while the value arrives as the text 20 and
    // is stored as a number.
    EXPECT_EQ(f.quotas(), (std::vector<GeminiClient::Quota>{
                              {"GenerateRequestsPerDayPerProject", 20, "gemini-test"}}));
}

// Formats a time as an HTTP Date header, for example Mon, 05 Jan 2026 12:00:00 GMT. It has to use
// UTC because the GMT at the end is fixed text.
std::string httpDate(std::time_t time) {
    char text[64];
    std::tm parts{};
    gmtime_r(&time, &parts);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

TEST_F(GeminiClientFixture, StaleProofIsSentOnceMore) {
    // An hour ahead of the local clock, so the 403 looks like the result of a wrong local time
    // rather than a refused token.
    const std::time_t later = std::time(nullptr) + 3600;
    const Answer stale{
        403, R"({"error": {"message": "čas"}})", {{"Date", httpDate(later)}}, false, false, false};
    proxy.script({stale, test::AIProxyStandIn::reply("ok")});
    EXPECT_EQ(client().generate("s", {}, false).text, "ok");
    EXPECT_EQ(proxy.requests().size(), 2U);
    EXPECT_EQ(credentialCalls, 2) << "a fresh credential and proof";

    // A second stale answer is not chased: one resend, then the 403 stands.
    const Answer staler{
        403, R"({"error": {"message": "čas"}})", {{"Date", httpDate(later + 3600)}}, false, false,
        false};
    // The dates climb by an hour because the shared clock has already been corrected: after the
    // first part it runs one hour ahead, so an answer must be two, then three hours ahead to look
    // stale again.
    const Answer stalest{
        403, R"({"error": {"message": "čas"}})", {{"Date", httpDate(later + 7200)}}, false, false,
        false};
    proxy.script({staler, stalest, test::AIProxyStandIn::reply("never")});
    const GeminiClient::Failure f = failure(client());
    EXPECT_EQ(f.status(), 403);
    EXPECT_EQ(proxy.requests().size(), 2U);
}

TEST_F(GeminiClientFixture, TransportFaults) {
    proxy.script(
        {Answer{200, test::AIProxyStandIn::reply("po kouskách").body, {}, true, false, {}}});
    EXPECT_EQ(client().generate("s", {}, false).text, "po kouskách");

    // Only the transfer limit is short. With connect and idle at 5 seconds, a reply held back
    // trips the 1 second limit first, so the timeout tested is the one for the whole transfer.
    const auto impatient =
        std::make_shared<CurlTransport>(CurlTimeouts{.connect = std::chrono::seconds(5),
                                                     .idle = std::chrono::seconds(5),
                                                     .transfer = std::chrono::seconds(1)});
    std::stop_source stopped;
    stopped.request_stop();
    // Over the limit by one byte: the length the stand-in announces already ends the transfer.
    const std::string tooLarge(16 * 1024 * 1024 + 1, ' ');
    struct Case {
        const char* what;
        std::optional<Answer> answer;
        std::string baseURL;
        std::shared_ptr<const HttpTransport> session;
        std::stop_token stop;
        TransferFailure reason;
        const char* text;
    } const cases[] = {
        {"a cut-off answer",
         Answer{200, test::AIProxyStandIn::reply(std::string(1000, 'x')).body, {}, false, true, {}},
         proxy.baseURL(),
         GeminiClient::defaultSession(),
         {},
         TransferFailure::cutOff,
         "Odpověď služby AI se přerušila."},
        // Held until the client has given up: only the client's own limit ends the wait.
        {"a slow answer",
         Answer{200, test::AIProxyStandIn::reply("pozdě").body, {}, false, false, true},
         proxy.baseURL(),
         impatient,
         {},
         TransferFailure::timedOut,
         "Služba AI neodpověděla včas (vypršel čas)."},
        {"a closed port",
         std::nullopt,
         "http://127.0.0.1:1/v1beta",
         GeminiClient::defaultSession(),
         {},
         TransferFailure::noConnection,
         "Ke službě AI se nepodařilo připojit. Zkontroluj připojení k internetu."},
        {"an answer over 16 MB",
         Answer{200, tooLarge, {}, false, false, false},
         proxy.baseURL(),
         GeminiClient::defaultSession(),
         {},
         TransferFailure::tooLarge,
         "Odpověď služby AI je příliš velká."},
        {"a stopped request", std::nullopt, proxy.baseURL(), GeminiClient::defaultSession(),
         stopped.get_token(), TransferFailure::stopped, "Požadavek na službu AI byl zrušen."},
    };
    for (const Case& c : cases) {
        if (c.answer) {
            proxy.script({*c.answer});
        }
        GeminiClient made = client(c.session);
        made.baseURL = c.baseURL;
        try {
            made.generate("s", {}, false, c.stop);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const GeminiClient::TransportError& error) {
            EXPECT_EQ(error.reason(), c.reason) << c.what;
            EXPECT_STREQ(error.what(), c.text) << c.what;
        }
    }
    // Ends the hold on the slow answer, which the client has long given up on.
    proxy.release();
    // Two bytes of braces and 16777214 spaces make exactly 16 MiB. Trailing spaces are valid JSON,
    // so the body is parsed and fails for its content, as badResponse, not for its size.
    const std::string exactly(16 * 1024 * 1024 - 2, ' ');
    proxy.script({Answer{200, "{}" + exactly, {}, false, false, false}});
    try {
        client().generate("s", {}, false);
        ADD_FAILURE() << "an answer of exactly 16 MB is read";
    } catch (const GeminiClient::Failure& f) {
        EXPECT_EQ(f.kind(), Kind::badResponse) << "read, found without candidates";
    }
}

TEST_F(GeminiClientFixture, NothingIsSentWithoutACredentialOrToAnOpenBase) {
    GeminiClient failing = client();
    failing.credential = []() -> TarvikIDCredential { throw std::runtime_error("nepřihlášen"); };
    // A reply is ready, so the empty request list shows that the client held back and not that it
    // was unable to send.
    proxy.script({test::AIProxyStandIn::reply("ok")});
    EXPECT_THROW(failing.generate("s", {}, false), std::runtime_error);
    EXPECT_TRUE(proxy.requests().empty());

    GeminiClient open = client();
    // Plain HTTP to another host is refused before the credential is fetched. The closed port case
    // shows that a loopback address is still tried over HTTP.
    open.baseURL = "http://example.test/v1beta";
    EXPECT_THROW(open.generate("s", {}, false), GeminiClient::TransportError);
    EXPECT_EQ(credentialCalls, 0) << "no token is taken out for a base that would expose it";

    GeminiClient keyless = client();
    // No callback at all gives the noKey failure, unlike a callback that throws, which reaches the
    // caller as a runtime_error.
    keyless.credential.reset();
    const GeminiClient::Failure f = failure(keyless);
    EXPECT_EQ(f.kind(), Kind::noKey);
    EXPECT_TRUE(proxy.requests().empty());
}

} // namespace
} // namespace tarvik
