/*
 * Plays SCADA clients against the server: a test puts a document in place, sends JSON messages
 * under a client id at a chosen time, and checks the answer, the sessions and the audit entries.
 * The two OrvaneScadaUsersTest tests need no server and check how the users section is parsed and
 * how a PIN is matched. Logins come first in most server tests, because a session links a client
 * to a user, and that user's role decides what the client may write or ask for. With users
 * disabled there are no logins, and the unlocked flag passed with a message decides instead.
 */
#include "visualisation/OrvaneScadaServer.h"

#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneJson.h"

#include "ScadaFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using nlohmann::json;
using testing::ScadaFixture;
using Answer = OrvaneScadaServer::ClientAnswer;

// Times go into handle in seconds, so a test moves the clock by adding to t0 and never waits.
// Audit entries and history queries use milliseconds, hence the factors of 1000 further down.
constexpr double t0 = 1'700'000'000;
/// The stored hash of user "eva" with PIN 1234.
constexpr const char* evaHash = "2fb8663ba8d267b6d463077b64ccdd3f3da1b1c4c8f4df9c7dc6e3f1872d35b5";
// The same text answers all three login limits: per client, per name and for all clients together.
const char* const tooMany = "příliš mnoho pokusů, zkus to za minutu";

// Pastes the name and role into the JSON text without escaping, so a quote or backslash in them
// would break the document. pinHash takes the name as well as the PIN, so both must be the ones
// used at login.
std::string user(const std::string& name, const std::string& role, const std::string& pin) {
    return R"({"name":")" + name + R"(","role":")" + role + R"(","pin":")" +
           OrvaneScadaUsers::pinHash(name, pin) + R"("})";
}

json login(const std::string& name, const std::string& pin) {
    return {{"t", "login"}, {"name", name}, {"pin", pin}};
}

/// Users eva (admin), olga (operator), tom (technician), vera (viewer) and nopin, each PIN the
/// name's length repeated four times.
class ScadaClientsTest : public ScadaFixture {
protected:
    void SetUp() override {
        ScadaFixture::SetUp();
        setDocument(usersDocument(R"("rights":{})", "true"));
    }
    // Both arguments are raw JSON text: rights is a whole member such as "rights":{}, enabled the
    // bare word true or false. The page binds two keys, each made of module and pin: "1.0" asks
    // for a technician, "2.0" names no writeRole and is therefore open to operators.
    static std::string usersDocument(const std::string& rights, const std::string& enabled) {
        return R"({"users":{"enabled":)" + enabled + R"(,"users":[)" +
               user("eva", "admin", "3333") + "," + user("olga", "operator", "4444") + "," +
               user("tom", "technician", "3333") + "," + user("vera", "viewer", "4444") +
               R"(,{"name":"nopin","role":"admin"}],)" + rights + R"(},
               "pages":[{"elements":[
                  {"binding":{"module":1,"pin":0},"props":{"writeRole":"technician"}},
                  {"binding":{"module":2,"pin":0}}]}]})";
    }
    // For messages the server is expected to answer. An empty optional fails the test here, and
    // the default Answer returned in its place lets the test run on. A default Answer is also what
    // a silent refusal looks like: not accepted, no replies and no message.
    Answer send(const std::string& client, const json& message, double now = t0,
                bool unlocked = false) {
        auto answer = server().handle(client, message, unlocked, now);
        EXPECT_TRUE(answer) << message.dump();
        return answer.value_or(Answer());
    }
    // The range from 0 to 1e15 milliseconds takes in every time used here, t0 being 1.7e12. The
    // newest entry comes first.
    std::vector<json> auditEntries() { return audit->entries(1000, 0, 1e15); }
};

TEST(OrvaneScadaUsersTest, TheUsersSectionIsReadLeniently) {
    const struct {
        const char* section;
        bool enabled;
        std::size_t users;
    } cases[] = {
        {R"({})", false, 0},
        {R"({"users":[]})", false, 0},
        {R"({"users":{"enabled":true}})", false, 0},
        {R"({"users":{"enabled":"true","users":[{"name":"a"}]}})", false, 1},
        {R"({"users":{"enabled":true,"users":[{"name":"a"},3]}})", true, 0},
        {R"({"users":{"enabled":true,"users":[{"name":""},{"role":"admin"},{"name":"b"}]}})", true,
         1},
    };
    // Only the JSON boolean true enables users: the text "true" leaves them disabled although the
    // user is still read. An enabled section without a user list counts as disabled too, and
    // entries with a missing or empty name are skipped.
    for (const auto& c : cases) {
        const auto users = OrvaneScadaUsers::fromDocument(json::parse(c.section));
        EXPECT_EQ(users.enabled, c.enabled) << c.section;
        EXPECT_EQ(users.users.size(), c.users) << c.section;
    }
    const auto read = OrvaneScadaUsers::fromDocument(json::parse(
        R"({"users":{"enabled":true,"users":[{"name":"a","role":7,"pin":8}],
            "rights":{"operator":[],"viewer":["ovladat",1],"admin":"all"}}})"));
    // A role or PIN of the wrong type does not drop the user: the role falls back to "viewer", the
    // weakest, and the PIN to empty, with which nobody can log in.
    EXPECT_EQ(read.users[0], (OrvaneScadaUsers::User{"a", "viewer", ""}));
    EXPECT_TRUE(read.rightsOf("operator").empty()) << "an empty override means no rights";
    // The number 1 in the list is dropped and the valid right beside it is kept.
    EXPECT_EQ(read.rightsOf("viewer"), std::vector<std::string>{"ovladat"});
    EXPECT_EQ(read.rightsOf("admin").size(), 6u) << "a non-array keeps the defaults";
    // Roles that the rights section does not mention keep their defaults.
    EXPECT_EQ(read.rightsOf("technician"), (std::vector<std::string>{"ovladat", "alarmy_potvrdit",
                                                                     "recepty", "alarmy_odlozit"}));
    EXPECT_TRUE(read.rightsOf("boss").empty());
    EXPECT_FALSE(read.allows("operator", "ovladat"));
    EXPECT_TRUE(OrvaneScadaUsers().allows("boss", "konec")) << "disabled users allow everything";
}

TEST(OrvaneScadaUsersTest, AStoredHashLogsInWithItsPinOnlyAndNameCaseCounts) {
    // Two users share the name "eva". The first in the document is the one that counts, so the
    // role found is "admin" and the second entry is never reached with PIN 1234.
    const auto users = OrvaneScadaUsers::fromDocument(json::parse(
        std::string(R"({"users":{"enabled":true,"users":[{"name":"eva","role":"admin","pin":")") +
        evaHash + R"("},{"name":"eva","role":"viewer","pin":"x"}]}})"));
    EXPECT_EQ(OrvaneScadaUsers::pinHash("eva", "1234"), evaHash);
    ASSERT_TRUE(users.authenticate("eva", "1234"));
    EXPECT_EQ(users.authenticate("eva", "1234")->role, "admin");
    // Each pair misses by one thing: a wrong digit, no PIN, another letter case, a digit too many,
    // an unknown name. The last offers the stored hash itself as the PIN, so knowing the document
    // must not be enough to log in.
    for (const auto& [name, pin] :
         std::vector<std::pair<std::string, std::string>>{{"eva", "1235"},
                                                          {"eva", ""},
                                                          {"Eva", "1234"},
                                                          {"eva", "12345"},
                                                          {"adam", "1234"},
                                                          {"eva", evaHash}}) {
        EXPECT_FALSE(users.authenticate(name, pin)) << name << " " << pin;
    }
    auto disabled = users;
    disabled.enabled = false;
    EXPECT_FALSE(disabled.authenticate("eva", "1234"));
}

TEST_F(ScadaClientsTest, LoginOpensASessionAndAWrongPinEndsIt) {
    EXPECT_EQ(send("c1", login("eva", "3333")), (Answer{true, {}, true, std::nullopt}));
    EXPECT_EQ(server().session("c1"), (OrvaneScadaServer::Session{"eva", "admin"}));
    EXPECT_EQ(server().sessionCount(), 1u);
    // The client was logged in as eva until now. A wrong PIN therefore does more than refuse: it
    // also removes the session the client already had.
    EXPECT_EQ(send("c1", login("eva", "0000")), (Answer{false, {}, true, "špatný PIN"}));
    EXPECT_FALSE(server().session("c1"));

    EXPECT_EQ(send("c2", login("nopin", "")), (Answer{false, {}, true, "špatný PIN"}))
        << "a user without a PIN cannot log in";
    EXPECT_EQ(send("c3", login(std::string(121, 'a'), "1")), Answer())
        << "too long a name is refused silently";
    EXPECT_EQ(send("c3", login("eva", std::string(65, '1'))), Answer());
    // A PIN sent as a number is malformed and gets the silent refusal, not the message about a
    // wrong PIN, although its digits are right.
    EXPECT_EQ(send("c3", {{"t", "login"}, {"name", "eva"}, {"pin", 3333}}), Answer());

    // Of all the logins above only the successful one is audited; the wrong PINs, the session that
    // ended and the silent refusals leave no entry.
    const auto entries = auditEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["action"], "prihlaseni");
    EXPECT_EQ(entries[0]["user"], "eva");
    EXPECT_EQ(entries[0]["reason"], "SCADA klient");
    EXPECT_EQ(entries[0]["at"], t0 * 1000);
}

// Needed because std::string(n, c) repeats a single char, whereas a letter such as "č" takes two
// bytes in UTF-8.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST_F(ScadaClientsTest, NamesAndPinsAreLimitedInCharactersNotBytes) {
    // The name has 120 characters in 240 bytes, the PIN 32 + 32 = 64 characters in 96 bytes. Both
    // sit exactly on their limits, so a count of bytes would refuse them.
    const std::string longName = repeated("č", 120);
    const std::string longPin = repeated("ž", 32) + std::string(32, '7');
    const std::string digits(64, '1');
    setDocument(R"({"users":{"enabled":true,"users":[)" + user(longName, "admin", longPin) + "," +
                user("eva", "admin", digits) + "]}}");
    const struct {
        const char* what;
        std::string name, pin;
        bool loggedIn;
    } cases[] = {
        {"120 two-byte letters and a PIN of 64 characters", longName, longPin, true},
        {"a PIN of exactly 64 digits", "eva", digits, true},
        {"121 letters", longName + "č", longPin, false},
        {"65 digits", "eva", digits + "1", false},
        {"65 characters, some of two bytes", longName, longPin + "7", false},
    };
    int client = 0;
    for (const auto& c : cases) {
        // A new client id for each case keeps the sessions and failures of one case away from the
        // next.
        const std::string id = "c" + std::to_string(++client);
        const Answer answer = send(id, login(c.name, c.pin));
        if (c.loggedIn) {
            EXPECT_TRUE(answer.accepted) << c.what;
        } else {
            // A default Answer, without the wrong PIN message, shows that the length check refused
            // the login before the name and PIN were compared.
            EXPECT_EQ(answer, Answer()) << c.what << ": refused without a word or a failure";
        }
    }
}

TEST_F(ScadaClientsTest, FiveFailuresBlockAClientOrANameForAMinute) {
    // Per client: the sixth try fails even with the right PIN, also at exactly 60 s.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(send("c1", login("eva", "0"), t0 + i).message, "špatný PIN");
    }
    // The failures came at t0 to t0 + 4. The third member is false here but true after a wrong
    // PIN, so a blocked try can be told from a failed one.
    EXPECT_EQ(send("c1", login("eva", "3333"), t0 + 5), (Answer{false, {}, false, tooMany}));
    // Olga is used because eva's name has five failures of its own; only the client's count can
    // block this login.
    EXPECT_EQ(send("c1", login("olga", "4444"), t0 + 60).message, tooMany)
        << "a failure exactly 60 s old still counts";
    // The last failure, at t0 + 4, is now 60.5 s old, so none of the five counts any longer.
    EXPECT_TRUE(send("c1", login("olga", "4444"), t0 + 64.5).accepted);

    // Per name, letter case ignored: five clients lock "tom" for every client.
    const std::string names[] = {"tom", "TOM", "Tom", "tOm", "toM"};
    // Each client fails once, so no client limit is reached and only the shared name can block the
    // next login. By t0 + 100 the failures of the first part have expired.
    for (int i = 0; i < 5; ++i) {
        send("n" + std::to_string(i), login(names[i], "0"), t0 + 100);
    }
    EXPECT_EQ(send("fresh", login("tom", "3333"), t0 + 100).message, tooMany);
    EXPECT_FALSE(server().session("fresh"));
    EXPECT_TRUE(send("fresh", login("tom", "3333"), t0 + 160.5).accepted);
}

TEST_F(ScadaClientsTest, FailuresOfAllClientsTogetherBlockEveryLoginForAMinute) {
    // Rotating client ids and names would otherwise allow unlimited guessing.
    for (int i = 0; i < 15; ++i) {
        const auto id = std::to_string(i);
        EXPECT_EQ(send("guess" + id, login("name" + id, "0"), t0 + i * 0.1).message, "špatný PIN");
    }
    EXPECT_EQ(send("honest", login("eva", "3333"), t0 + 2), (Answer{false, {}, false, tooMany}));
    EXPECT_FALSE(server().session("honest"));
    EXPECT_TRUE(send("honest", login("eva", "3333"), t0 + 61.5).accepted);
}

TEST_F(ScadaClientsTest, FourteenFailuresOfAllClientsStillLetARightPinIn) {
    // One failure below the limit of 15, all at the same moment: the count for all clients must
    // not block too early.
    for (int i = 0; i < 14; ++i) {
        const auto id = std::to_string(i);
        send("guess" + id, login("name" + id, "0"), t0);
    }
    EXPECT_TRUE(send("honest", login("eva", "3333"), t0).accepted);
}

TEST_F(ScadaClientsTest, RightsAndWritesFollowTheSessionsRole) {
    for (const auto& [client, name, pin] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"admin", "eva", "3333"},
             {"operator", "olga", "4444"},
             {"technician", "tom", "3333"},
             {"viewer", "vera", "4444"}}) {
        ASSERT_TRUE(send(client, login(name, pin)).accepted) << name;
    }
    const struct {
        const char* client;
        bool key1; // asks for "technician"
        bool key2; // asks for "operator"
        bool unnamed;
        bool shelve;
    } cases[] = {
        {"admin", true, true, true, true},      {"technician", true, true, true, true},
        {"operator", false, true, true, false}, {"viewer", false, false, false, false},
        {"nobody", false, false, false, false},
    };
    // The roles form a ladder, so a technician may also write "2.0", which asks only for an
    // operator. No element names "8.0", and it behaves like a key open to operators. A viewer
    // fails everywhere, and "nobody" has no session at all.
    for (const auto& c : cases) {
        EXPECT_EQ(server().canWrite(c.client, "1.0"), c.key1) << c.client;
        EXPECT_EQ(server().canWrite(c.client, "2.0"), c.key2) << c.client;
        EXPECT_EQ(server().canWrite(c.client, "8.0"), c.unnamed) << c.client;
        EXPECT_EQ(server().hasRight(c.client, "alarmy_odlozit"), c.shelve) << c.client;
    }
    // The message lists keys bound on the pages only: "8.0" is missing although the operator may
    // write it.
    EXPECT_EQ(server().writableKeysMessage("operator"), R"({"keys":["2.0"],"t":"writable"})");
    EXPECT_EQ(server().writableKeysMessage("admin"), R"({"keys":["1.0","2.0"],"t":"writable"})");
    EXPECT_EQ(server().writableKeysMessage("viewer"), R"({"keys":[],"t":"writable"})");

    // An operator element more makes the key writable for operators.
    setDocument(R"({"users":)" +
                json::parse(usersDocument(R"("rights":{})", "true"))["users"].dump() +
                R"(,"pages":[{"elements":[
                  {"binding":{"module":1,"pin":0},"props":{"writeRole":"technician"}},
                  {"binding":{"module":1,"pin":0}}]}]})");
    EXPECT_TRUE(server().canWrite("operator", "1.0"));

    // Without "ovladat" no role writes anything; rights are read at every check.
    setDocument(usersDocument(R"("rights":{"admin":["uzivatele"]})", "true"));
    EXPECT_FALSE(server().canWrite("admin", "2.0"));
    EXPECT_TRUE(server().canWrite("technician", "2.0"));
    EXPECT_FALSE(server().hasRight("admin", "alarmy_odlozit"));

    // Disabled users: the server lets the hub decide.
    setDocument(usersDocument(R"("rights":{})", "false"));
    // The server says no to everything here, the opposite of OrvaneScadaUsers::allows, which says
    // yes when users are disabled. Code that asks the server must check usersEnabled first, or it
    // will take this for a refusal.
    EXPECT_FALSE(server().usersEnabled());
    EXPECT_FALSE(server().canWrite("admin", "2.0"));
    EXPECT_FALSE(server().hasRight("admin", "alarmy_odlozit"));
    EXPECT_EQ(server().writableKeysMessage("admin"), R"({"keys":[],"t":"writable"})");
}

TEST_F(ScadaClientsTest, SessionsEndWithLogoutWithTheHubAndWithTheirUser) {
    send("a", login("eva", "3333"));
    send("b", login("olga", "4444"));
    send("c", login("tom", "3333"));
    EXPECT_EQ(send("a", {{"t", "logout"}, {"reason", "konec směny"}}, t0 + 1),
              (Answer{true, {}, true, std::nullopt}));
    EXPECT_EQ(send("a", {{"t", "logout"}}, t0 + 2), (Answer{true, {}, true, std::nullopt}))
        << "a logout without a session is accepted and audits nothing";
    // The list names the clients to keep. An id without a session, such as "gone", is ignored and
    // does not create one, so two sessions remain.
    server().keepSessions({"b", "c", "gone"});
    EXPECT_EQ(server().sessionCount(), 2u);
    server().keepSessions({"c"});
    EXPECT_FALSE(server().session("b"));

    // Tom's role changes in the document: his session goes.
    auto changed = usersDocument(R"("rights":{})", "true");
    // The search text starts with a quote before role, so it cannot match "writeRole" on the page
    // and finds tom's entry. His name and PIN stay the same, and even a change to a stronger role
    // ends the session.
    const auto at = changed.find(R"("role":"technician")");
    changed.replace(at, std::string(R"("role":"technician")").size(), R"("role":"admin")");
    setDocument(changed);
    server().reload();
    EXPECT_FALSE(server().session("c"));

    const auto entries = auditEntries();
    // Three logins and one logout. The second logout, the sessions dropped by keepSessions and the
    // one ended by reload add nothing.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]["action"], "odhlaseni") << "newest first";
    EXPECT_EQ(entries[0]["reason"], "konec směny");
}

TEST_F(ScadaClientsTest, WithUsersDisabledLoginIsRefusedAndTheRestNeedsTheUnlock) {
    setDocument(usersDocument(R"("rights":{})", "false"));
    int saved = 0;
    // Adds up the sizes of the recipe arrays it is given, so the one recipe sent below makes saved
    // 1, and a call for a refused message would show up as well.
    server().setOnRecipes([&](const json& recipes) { saved += static_cast<int>(recipes.size()); });
    EXPECT_EQ(send("c", login("eva", "3333")), Answer());
    EXPECT_TRUE(send("c", {{"t", "logout"}}).accepted);
    const json history{
        {"t", "historyQuery"}, {"id", "h"}, {"keys", {"1.0"}}, {"from", 0}, {"to", 1}};
    EXPECT_TRUE(send("c", history).accepted) << "history is open to every client";

    const json recipes{{"t", "recipes"}, {"recipes", {{{"n", 1}}}}};
    const json entry{{"t", "audit"}, {"action", "zapis"}, {"key", "1.0"}};
    const json query{{"t", "auditQuery"}, {"id", "q"}};
    // These three are refused silently while the client is locked, and the same messages are
    // accepted below once the unlocked argument is true.
    for (const json* message : {&recipes, &entry, &query}) {
        EXPECT_EQ(send("c", *message), Answer()) << message->dump();
    }
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(send("c", recipes, t0, true).accepted);
    EXPECT_EQ(saved, 1) << "an unlocked client's recipes reach the runner";
    EXPECT_TRUE(auditEntries().empty()) << "but leave no audit entry without a session";
    EXPECT_TRUE(send("c", entry, t0, true).accepted);
    // Without a session there is no user name to record, so the entry carries a general name for a
    // remote client.
    EXPECT_EQ(auditEntries().at(0)["user"], "vzdálený klient");
    const auto reply = send("c", query, t0, true);
    ASSERT_EQ(reply.replies.size(), 1u);
    EXPECT_EQ(json::parse(reply.replies[0])["t"], "auditLog");
}

TEST_F(ScadaClientsTest, RequestsCheckTheirRightsAndFields) {
    send("admin", login("eva", "3333"));
    send("tech", login("tom", "3333"));
    send("op", login("olga", "4444"));
    const json query{{"t", "auditQuery"}, {"id", "q"}};
    // Reading the audit needs "uzivatele", which the technician's defaults lack; saving recipes
    // needs "recepty", which technicians have and operators do not.
    EXPECT_TRUE(send("admin", query).accepted) << "admins hold \"uzivatele\"";
    EXPECT_FALSE(send("tech", query).accepted);
    EXPECT_FALSE(send("admin", {{"t", "auditQuery"}}).accepted) << "no id";
    const json recipes{{"t", "recipes"}, {"recipes", json::array()}};
    EXPECT_TRUE(send("tech", recipes).accepted);
    EXPECT_FALSE(send("op", recipes).accepted);
    EXPECT_FALSE(send("tech", {{"t", "recipes"}, {"recipes", "x"}}).accepted);
    EXPECT_FALSE(
        send("nobody",
             {{"t", "historyQuery"}, {"id", "h"}, {"keys", json::array()}, {"from", 0}, {"to", 1}})
            .accepted)
        << "history needs a session while users are enabled";
    // All four entries bear the time t0, and entries of one moment keep the order of writing:
    // three logins, then the recipes at the back. Only entries of different times come newest
    // first.
    EXPECT_EQ(auditEntries().back()["action"], "recepty_ulozeny") << "written last at one moment";

    // handle is called directly because send expects an answer. An empty optional means that the
    // message is not one this server deals with, which is different from a refusal; a missing or
    // numeric "t" counts as that too.
    for (const json& other :
         {json{{"t", "write"}, {"key", "1.0"}}, json{{"x", 1}}, json{{"t", 3}}}) {
        EXPECT_FALSE(server().handle("admin", other, false, t0)) << other.dump();
    }
}

TEST_F(ScadaClientsTest, AuditEntriesOfAClientAreLimitedToSixtyAMinute) {
    send("op", login("olga", "4444"));
    const json entry{{"t", "audit"}, {"action", "stisk"}, {"key", "2.0"}};
    // The entries fall at t0 to t0 + 29.5. The login entry the server wrote itself does not use up
    // the limit, or the last of the 60 would be refused.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(send("op", entry, t0 + i * 0.5).accepted) << i;
    }
    EXPECT_FALSE(send("op", entry, t0 + 30).accepted) << "the 61st within a minute";
    // At t0 + 60.25 the entry of t0 has expired and 59 remain, so one more fits. It would not fit
    // if the refused try at t0 + 30 had been counted.
    EXPECT_TRUE(send("op", entry, t0 + 60.25).accepted) << "the first has left the minute";
    // So much later the limit is free again, which leaves the unknown action, and then the missing
    // one, as the reason for refusal.
    EXPECT_FALSE(send("op", {{"t", "audit"}, {"action", "smazat_vse"}}, t0 + 200).accepted);
    EXPECT_FALSE(send("op", {{"t", "audit"}}, t0 + 200).accepted);
    // The entry of t0 + 60.25 is still the newest, so the refused messages at t0 + 200 wrote
    // nothing.
    const auto newest = auditEntries().at(0);
    EXPECT_EQ(newest["user"], "olga");
    EXPECT_EQ(newest["action"], "stisk");
    EXPECT_EQ(newest["at"], (t0 + 60.25) * 1000);
}

TEST_F(ScadaClientsTest, HistoryQueriesAreCappedInKeysAndPoints) {
    // The document has no users section, so users are disabled and the client "any" may query
    // without logging in.
    setDocument(R"({"logs":[{"id":"l","keys":["1.0"],"period":1}]})");
    std::shared_ptr<OrvaneHistorian> historian = OrvaneHistorian::open(m_folder / "history.sqlite");
    ASSERT_TRUE(historian);
    server(historian).reload();
    // 5000 samples, one per second, are more than the cap of 4000; with fewer, the cap would not
    // show in the reply. The value differs from one sample to the next.
    for (int i = 0; i < 5000; ++i) {
        historian->record({{"1.0", double(i % 7)}}, t0 + i);
    }
    // Asks for the whole recorded period and returns the number of points in the reply. A null max
    // leaves the field out of the message, which is how the default is tested.
    const auto points = [&](const json& max) {
        json message{{"t", "historyQuery"},
                     {"id", "h"},
                     {"keys", {"1.0"}},
                     {"from", t0 * 1000},
                     {"to", (t0 + 5000) * 1000}};
        if (!max.is_null()) {
            message["max"] = max;
        }
        const auto answer = send("any", message);
        EXPECT_EQ(answer.replies.size(), 1u);
        const auto reply = json::parse(answer.replies.at(0));
        EXPECT_EQ(reply["t"], "history");
        EXPECT_EQ(reply["id"], "h");
        return reply["series"]["1.0"].size();
    };
    const std::size_t capped = points(10000);
    EXPECT_LE(capped, 4001u);
    EXPECT_GT(capped, 3500u) << "10000 is cut to 4000, not to the default";
    // Without a max the reply stays near 500 points. The lower bounds here and above rule out a
    // reply that is far thinner than allowed.
    const std::size_t standard = points(nullptr);
    EXPECT_LE(standard, 501u);
    EXPECT_GT(standard, 400u);
    EXPECT_EQ(points("many"), standard) << "a max that is no number gives the default";

    json keys = json::array();
    for (int i = 0; i < 65; ++i) {
        keys.push_back(std::to_string(i) + ".0");
    }
    EXPECT_FALSE(
        send("any", {{"t", "historyQuery"}, {"id", "h"}, {"keys", keys}, {"from", 0}, {"to", 1}})
            .accepted);
    // Removing one of the 65 keys leaves 64, the largest number accepted. Most of them were never
    // recorded, which is no reason to refuse the query.
    keys.erase(keys.begin());
    EXPECT_TRUE(
        send("any", {{"t", "historyQuery"}, {"id", "h"}, {"keys", keys}, {"from", 0}, {"to", 1}})
            .accepted);
    // A single key that is not a string is enough to refuse the query.
    EXPECT_FALSE(
        send("any", {{"t", "historyQuery"}, {"id", "h"}, {"keys", {1}}, {"from", 0}, {"to", 1}})
            .accepted);
}

} // namespace
} // namespace tarvik
