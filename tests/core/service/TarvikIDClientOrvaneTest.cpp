/*
 * Exercises the Orvane calls of TarvikIDClient against a test service that records requests and
 * holds sessions, boards and alarm mails. The tests drive the client with a bearer from the
 * fixture, then check the request that went out, the decoded result and the state left in the
 * service. Scripted replies stand in for the service's own answer where a malformed or unusual
 * body is needed. Sessions must be claimed and boards registered before the steps that publish,
 * resume or delete them, so the order inside a test matters. One test skips the service and feeds
 * JSON straight to the decoder.
 */
#include "ServiceTestSupport.h"
#include "service/AccountRecords.h"
#include "service/OrvaneServiceRecords.h"
#include "visualisation/OrvaneAlarmMail.h"
#include "visualisation/OrvaneScadaAlarmEvent.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvik {
namespace {

using Client = TarvikIDClient;

// Tests build this as a local, so each gets a new account and its own service state, and the list
// of recorded requests starts without anything from another test.
struct Orvane : test::ServiceFixture {
    Client::Auth auth;
    Orvane() { auth = newAccountBearer("ucitel@skola.cz", "Učitel"); }
};

// nlohmann::json keeps object members sorted by key, so the result is alphabetical and says
// nothing about the order of the keys on the wire. Expected lists must be written alphabetically
// too.
std::vector<std::string> keysOf(const nlohmann::json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// Builds the smallest publication: connection and writable are filled, the optional parts are
// absent, and load is the caller's choice. The parts are JSON already turned into text, and the
// client sends them as strings, not as nested objects.
Client::Publish publication(std::optional<std::string> load) {
    return {.load = std::move(load),
            .connection = R"({"t":"connection","state":"simulation"})",
            .values = std::nullopt,
            .writable = R"({"t":"writable","keys":[]})",
            .control = std::nullopt,
            .users = std::nullopt};
}

TEST(TarvikIDClientOrvaneTest, PublicLinkIsClaimedPublishedAndDeleted) {
    Orvane f;
    const OrvanePublicSession session = f.client.createOrvaneSession("dilna-3a", f.auth);
    EXPECT_EQ(session, (OrvanePublicSession{"dilna-3a", "https://tarvik.cz/v/dilna-3a"}));
    EXPECT_EQ(f.service.lastRequest().method, "POST");
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/sessions");
    EXPECT_EQ(f.service.lastRequest().body, R"({"name":"dilna-3a"})");
    EXPECT_EQ(f.service.lastRequest().header("Content-Type"), "application/json");
    EXPECT_EQ(f.service.lastRequest().header("Accept"), "application/json");

    // The first publication carries the load; one without values, control and users sends
    // only what is always there.
    f.service.setOrvaneViewers("dilna-3a", 2);
    // Queued before the publication because writes come back in a publication's reply; this one
    // must turn up in the first reply below.
    f.service.queueOrvaneWrite("dilna-3a", {{"t", "write"}, {"key", "7.0"}, {"value", 1}});
    const Client::Publication first =
        f.client.publishOrvaneSession(session.name, publication(R"({"t":"load"})"), f.auth);
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/sessions/dilna-3a/publish");
    // Compared as raw text, which fixes the member order and the escaping of the inner JSON, and
    // shows that unset parts are left out instead of being sent as null.
    EXPECT_EQ(f.service.lastRequest().body,
              R"({"load":"{\"t\":\"load\"}","connection":"{\"t\":\"connection\",)"
              R"(\"state\":\"simulation\"}","writable":"{\"t\":\"writable\",\"keys\":[]}"})");
    // An ASSERT, since the next line indexes the first write and must not run on an empty list.
    ASSERT_EQ(first.writes.size(), 1u);
    EXPECT_EQ(first.writes[0]["key"], "7.0");
    EXPECT_EQ(first.viewers, 2);

    // This time the load is absent and the three optional parts are set, so the key list below has
    // five names and no "load".
    Client::Publish full = publication(std::nullopt);
    full.values = R"({"t":"values","values":{"7.0":1}})";
    full.control = Client::Publish::Control{"sul", std::string(64, 'a')};
    full.users = R"({"enabled":true})";
    const Client::Publication second = f.client.publishOrvaneSession(session.name, full, f.auth);
    const nlohmann::json body = f.service.lastRequest().json();
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"connection", "control", "users", "values", "writable"}));
    EXPECT_EQ(body["control"], (nlohmann::json{{"salt", "sul"}, {"hash", std::string(64, 'a')}}));
    EXPECT_EQ(body["values"], R"({"t":"values","values":{"7.0":1}})");
    // The first reply already took the queued write, so a write is handed over once and not
    // repeated.
    EXPECT_TRUE(second.writes.empty());

    // The service ends the link: the caller sees its code and claims the name again.
    f.service.endOrvaneSession("dilna-3a");
    try {
        f.client.publishOrvaneSession(session.name, full, f.auth);
        // Reached only when no exception was thrown; without it a publication that wrongly
        // succeeds would pass unnoticed.
        ADD_FAILURE() << "an ended link was published";
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error.status, 410);
        EXPECT_EQ(error.code, "session_ended");
    }
    // Claiming the same name again revives the link: the publication that just failed with 410 now
    // has to go through, as any exception here fails the test.
    f.client.createOrvaneSession("dilna-3a", f.auth);
    f.client.publishOrvaneSession(session.name, full, f.auth);

    f.client.deleteOrvaneSession(session.name, f.auth);
    EXPECT_EQ(f.service.lastRequest().method, "DELETE");
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/sessions/dilna-3a");
    EXPECT_TRUE(f.service.lastRequest().body.empty());
    EXPECT_FALSE(f.service.hasOrvaneSession("dilna-3a"));
}

TEST(TarvikIDClientOrvaneTest, PublicationRepliesAreReadFieldByField) {
    Orvane f;
    f.client.createOrvaneSession("dilna", f.auth);
    // A damaged field falls back to its default without spoiling the other one. With writes of
    // [{"t":"write"},3] the number makes the whole list count as empty, yet viewers is still read
    // as 4. A string or a fraction for viewers gives 0, -1 is kept, and 18446744073709551615,
    // which does not fit a signed 64-bit value, is capped at INT64_MAX. Bodies that are no JSON
    // object give an empty publication instead of an error.
    struct Case {
        const char* body;
        std::size_t writes;
        std::int64_t viewers;
    } const cases[] = {
        {"{}", 0, 0},
        {"", 0, 0},
        {"ne json", 0, 0},
        {"[1,2]", 0, 0},
        {R"({"viewers":"3"})", 0, 0},
        {R"({"viewers":2.5})", 0, 0},
        {R"({"viewers":null,"writes":null})", 0, 0},
        {R"({"writes":[{"t":"write"},3],"viewers":4})", 0, 4},
        {R"({"writes":{"t":"write"}})", 0, 0},
        {R"({"writes":[{"t":"write"},{"t":"press"}],"viewers":1})", 2, 1},
        {R"({"writes":[],"viewers":-1})", 0, -1},
        {R"({"viewers":18446744073709551615})", 0, INT64_MAX},
    };
    for (const Case& c : cases) {
        // One scripted reply is used up by the one publication that follows, so the cases do not
        // influence each other.
        f.service.scriptNext({.status = 200, .body = c.body});
        const Client::Publication reply =
            f.client.publishOrvaneSession("dilna", publication(std::nullopt), f.auth);
        EXPECT_EQ(reply.writes.size(), c.writes) << c.body;
        EXPECT_EQ(reply.viewers, c.viewers) << c.body;
    }
}

// A session name goes into the path, so a name that could leave its place ("../devices") is
// refused before anything is sent, and so is one that a claim's reply hands back.
TEST(TarvikIDClientOrvaneTest, SessionNamesOutsideTheRuleNeverReachAPath) {
    // No session is claimed here: the names must be refused by the client itself, and the request
    // list is expected to be empty afterwards.
    Orvane f;
    // Status 0 marks an error raised by the client and not an HTTP status. It stays 0 even for the
    // claim below, whose reply arrives with status 200 but carries a bad name.
    const TarvikIDError invalid{
        0, "invalid_name",
        "Název relace smí mít 3–32 znaků: malá písmena bez diakritiky, číslice, - a _."};
    // Length and alphabet are tried apart. "ab" has only allowed letters but is one short of 3,
    // and 33 times "a" is one over 32, while "a/b", "a b" and "a?b" are long enough and fail on a
    // single character.
    for (const std::string& name :
         std::vector<std::string>{"../devices", "ab", "", "Dilna", "dílna", "a/b", "a b", "a?b",
                                  "a%2e", std::string(33, 'a')}) {
        // Each lambda has a type of its own, so both are wrapped in std::function to share one
        // list.
        for (const auto& callOf : {std::function<void()>([&] {
                                       f.client.publishOrvaneSession(
                                           name, publication(std::nullopt), f.auth);
                                   }),
                                   std::function<void()>(
                                       [&] { f.client.deleteOrvaneSession(name, f.auth); })}) {
            try {
                callOf();
                ADD_FAILURE() << name;
            } catch (const TarvikIDError& error) {
                EXPECT_EQ(error, invalid) << name;
            }
        }
    }
    EXPECT_TRUE(f.service.requests().empty());

    // The name asked for is valid, so the claim is sent; it is the name in the reply that must be
    // refused, because callers use the returned name for later paths.
    f.service.scriptNext({.status = 200, .body = R"({"name":"../devices","url":"https://x/"})"});
    try {
        f.client.createOrvaneSession("dilna", f.auth);
        ADD_FAILURE() << "a claim handed back a name for no path";
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error, invalid);
    }
    // The rule's edges are names like any other.
    for (const std::string& name : std::vector<std::string>{"abc", std::string(32, 'z'), "a-b_9"}) {
        // Lengths 3 and 32 are both inside the rule, and "a-b_9" covers the hyphen, the underscore
        // and a digit.
        EXPECT_EQ(f.client.createOrvaneSession(name, f.auth).name, name);
        f.client.deleteOrvaneSession(name, f.auth);
    }
    // An empty claim reply is no session.
    f.service.scriptNext({.status = 200, .body = ""});
    // An empty body cannot be decoded into a session, so this fails as a decoding error and not as
    // invalid_name.
    EXPECT_THROW(f.client.createOrvaneSession("dilna", f.auth), TarvikIDDecodingError);
}

TEST(TarvikIDClientOrvaneTest, AnAlarmEventsMailPostsItsFourKeysAndTheProjectWhenSet) {
    Orvane f;
    // The time and the mail flag belong to the event only; neither shows up in the body expected
    // below.
    const OrvaneScadaAlarmEvent event{.id = "kotel-teplota",
                                      .text = "Teplota kotle 92,5 °C",
                                      .level = "alarm",
                                      .raised = true,
                                      .at = 1.7e9,
                                      .mail = true};
    f.client.sendOrvaneAlarmMail(event.alarmMail(), f.auth);
    EXPECT_EQ(f.service.lastRequest().method, "POST");
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/alarm-mail");
    EXPECT_EQ(f.service.lastRequest().header("Content-Type"), "application/json");
    // "cleared" is the opposite of "raised", so a raised alarm sends false. The project is unset
    // and its key is missing, and the accented text goes out as plain UTF-8 without escapes.
    EXPECT_EQ(f.service.lastRequest().body,
              R"({"alarm":"kotel-teplota","text":"Teplota kotle 92,5 °C","level":"alarm",)"
              R"("cleared":false})");
    OrvaneScadaAlarmEvent cleared = event;
    cleared.raised = false;
    OrvaneAlarmMail mail = cleared.alarmMail();
    mail.project = "Kotelna";
    f.client.sendOrvaneAlarmMail(mail, f.auth);
    // The service collects mails in order of arrival, so index 1 is the cleared one with the
    // project.
    const std::vector<nlohmann::json> mails = f.service.orvaneAlarmMails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1]["cleared"], true);
    EXPECT_EQ(mails[1]["project"], "Kotelna");
}

TEST(TarvikIDClientOrvaneTest, BoardsAreRegisteredListedResumedAndDeleted) {
    Orvane f;
    // The first signal has a range and the second has none, so one request shows both forms: min
    // and max are sent as numbers or left out altogether.
    Client::DeviceRegistration registration{
        .session = "sklenik",
        .load = R"({"t":"load"})",
        .signals = {{.key = "7.0", .k = 0.1, .q = -5, .min = 0, .max = 100, .writable = true},
                    {.key = "8.1", .k = 1, .q = 0, .min = std::nullopt, .max = std::nullopt,
                     .writable = false}},
        .control = std::nullopt};
    const OrvaneDeviceCredential credential = f.client.registerOrvaneDevice(registration, f.auth);
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/devices");
    // Compared as parsed JSON, so member order does not matter here and numbers match by value,
    // whether written as 1 or 1.0.
    EXPECT_EQ(f.service.lastRequest().json(), nlohmann::json::parse(R"({"session":"sklenik",
        "load":"{\"t\":\"load\"}","signals":[
        {"key":"7.0","k":0.1,"q":-5,"min":0,"max":100,"writable":true},
        {"key":"8.1","k":1,"q":0,"writable":false}]})"));
    EXPECT_EQ(credential.host, "desky.tarvik.cz");
    EXPECT_EQ(credential.url, "https://tarvik.cz/v/sklenik");
    EXPECT_FALSE(credential.secret.empty());

    // Registering the same session again adds a second board instead of replacing the first, which
    // is why the listing below holds two.
    registration.control = Client::DeviceRegistration::Control{"s", "h"};
    f.client.registerOrvaneDevice(registration, f.auth);
    EXPECT_EQ(f.service.lastRequest().json()["control"], (nlohmann::json{{"salt", "s"}, {"hash", "h"}}));

    const std::vector<OrvaneDeviceInfo> boards = f.client.orvaneDevices(f.auth);
    EXPECT_EQ(f.service.lastRequest().method, "GET");
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].id, credential.id);
    EXPECT_EQ(boards[0].session, "sklenik");
    // A board that was only registered has no time of last contact, and this is an empty optional,
    // not a zero date.
    EXPECT_EQ(boards[0].lastSeen, std::nullopt);
    EXPECT_FALSE(boards[0].paused);

    // An id that arrived in lower case goes into the path in upper case.
    std::string lower = credential.id;
    // std::tolower is undefined for negative values, hence the unsigned char parameter. Digits and
    // hyphens pass through unchanged.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Boards start unpaused, so without this pause the check after resuming would hold even if the
    // resume did nothing.
    f.service.pauseOrvaneDevice(credential.id);
    f.client.resumeOrvaneDevice(lower, f.auth);
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/devices/" + credential.id + "/resume");
    EXPECT_EQ(f.service.orvaneDevice(credential.id).value()["paused"], false);
    f.client.deleteOrvaneDevice(lower, f.auth);
    EXPECT_EQ(f.service.lastRequest().method, "DELETE");
    EXPECT_EQ(f.service.lastRequest().target, "/v1/orvane/devices/" + credential.id);
    EXPECT_FALSE(f.service.orvaneDevice(credential.id));

    // Drops the earlier traffic, so the empty list below speaks only for the two malformed ids.
    f.service.clearRequests();
    EXPECT_THROW(f.client.deleteOrvaneDevice("../sessions/x", f.auth), TarvikIDError);
    EXPECT_THROW(f.client.resumeOrvaneDevice("1", f.auth), TarvikIDError);
    EXPECT_TRUE(f.service.requests().empty());
}

TEST(TarvikIDClientOrvaneTest, RecordRepliesAreDecodedStrictly) {
    const std::string info = R"("id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","session":"s",)"
                             R"("createdAt":"2026-03-01T08:00:00Z","paused":true)";
    // The decoders are stored unrun and called in the loop, where a decoding error becomes a plain
    // false to compare with ok.
    struct Case {
        const char* name;
        std::function<void()> decode;
        bool ok;
    } const cases[] = {
        {"info without lastSeen",
         [&] { Client::decode<std::vector<OrvaneDeviceInfo>>("[{" + info + "}]"); }, true},
        {"info with lastSeen",
         [&] {
             const auto listed = Client::decode<std::vector<OrvaneDeviceInfo>>(
                 "[{" + info + R"(,"lastSeen":"2026-03-02T08:00:00+01:00"})" + "]");
             // The offset is converted to UTC: 08:00 at +01:00 is 07:00Z.
             EXPECT_EQ(ServiceJson::formatDate(*listed[0].lastSeen), "2026-03-02T07:00:00Z");
         },
         true},
        {"info with a lastSeen that is no date",
         [&] { Client::decode<std::vector<OrvaneDeviceInfo>>("[{" + info + R"(,"lastSeen":5})" + "]"); },
         false},
        {"listing as an object", [&] { Client::decode<std::vector<OrvaneDeviceInfo>>("{" + info + "}"); },
         false},
        {"empty listing body", [&] { Client::decode<std::vector<OrvaneDeviceInfo>>(""); }, false},
        {"info without paused",
         [&] {
             // Spelled out in full because the shared text above already contains "paused", the
             // member that must be missing here.
             Client::decode<std::vector<OrvaneDeviceInfo>>(
                 R"([{"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","session":"s",)"
                 R"("createdAt":"2026-03-01T08:00:00Z"}])");
         },
         false},
        {"session without url", [] { Client::decode<OrvanePublicSession>(R"({"name":"abc"})"); },
         false},
        {"credential with extra fields",
         [] {
             // Unknown members are ignored, so a reply that gains a field can still be read.
             Client::decode<OrvaneDeviceCredential>(
                 R"({"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","secret":"k","host":"h",)"
                 R"("url":"u","extra":1})");
         },
         true},
    };
    for (const Case& c : cases) {
        bool read = true;
        // Only decoding errors count as "not read"; an exception of another type leaves the loop
        // and fails the test.
        try {
            c.decode();
        } catch (const TarvikIDDecodingError&) {
            read = false;
        }
        EXPECT_EQ(read, c.ok) << c.name;
    }
}

// The board's key is never part of what an error says, however the reply is broken.
TEST(TarvikIDClientOrvaneTest, NoErrorTextCarriesTheBoardsSecret) {
    Orvane f;
    const std::string secret = "TAJNY-KLIC-0042";
    // The replies break in different ways: an id that is too short, a host that is a number with
    // no url, and an object that is never closed. Each still contains the secret, so an error that
    // quoted the body or a field would reveal it.
    const std::string broken[] = {
        R"({"id":"3f0c9a52","secret":")" + secret + R"(","host":"h","url":"u"})",
        R"({"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","secret":")" + secret + R"(","host":5})",
        R"({"secret":")" + secret + R"(")",
    };
    const Client::DeviceRegistration registration{
        .session = "s1x", .load = "{}", .signals = {}, .control = std::nullopt};
    for (const std::string& body : broken) {
        f.service.scriptNext({.status = 200, .body = body});
        try {
            f.client.registerOrvaneDevice(registration, f.auth);
            ADD_FAILURE() << body;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos) << body;
        }
    }
    // A refused request takes another route than a broken reply: the body belongs to an error
    // status. Both what() and message are searched, since either may be shown.
    f.service.scriptNext({.status = 500, .body = R"({"secret":")" + secret + R"("})"});
    try {
        f.client.registerOrvaneDevice(registration, f.auth);
        ADD_FAILURE() << "a failed registration succeeded";
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos);
        EXPECT_EQ(error.message.find(secret), std::string::npos);
    }
}

} // namespace
} // namespace tarvik
