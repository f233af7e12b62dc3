/*
 * Drives the SCADA server of a Tarvik project from JSON documents and simulated signals and checks
 * what comes out. A document set through the fixture decides tags, alarms, logs, users and write
 * roles; value() reads single keys, while tick() takes a cycle's time, evaluates alarms, records
 * logged values and returns the cycle's alarm events. The fixture's server() keeps its state
 * between calls, so the order of set, setDocument and tick inside a test matters. Tests needing
 * other files or no historian build a second server on the same host. The last test covers static
 * helpers that need no server.
 */
#include "visualisation/OrvaneScadaServer.h"

#include "visualisation/OrvaneHistorian.h"

#include "ScadaFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

using testing::ScadaFixture;
using Bytes = std::vector<std::uint8_t>;

// Ticks take seconds, whereas the alarm log and the historian hold milliseconds, so this moment
// appears there as 1700000000000. Expectations on stored times therefore multiply by 1000.
constexpr double t0 = 1'700'000'000;

// A tag with its own scale starts again from the raw value instead of scaling the signal's result
// a second time. Signal 1.0 has k 2 and q 1, so 11 goes back to (11 - 1) / 2 = 5, and the tag's k
// 10 and q 5 make it 5 * 10 + 5 = 55. Without a scale the tag passes 11 through.
TEST_F(ScadaFixture, TagsScaleTheSignalValueOnlyWhenTheyHaveAScaleOfTheirOwn) {
    // Signal 2.0 has k 0, from which no raw value can be worked back by division. The tag zeroK
    // asks for k 2 on top of it and still has to give 7, not 14. The second type named Motor is
    // there to show which definition counts.
    setDocument(R"({"signals":[{"module":1,"pin":0,"k":2,"q":1},{"module":2,"pin":0,"k":0}],
        "types":[{"name":"Motor","members":[{"name":"bezi","type":"bool"},
                 {"name":"popis","type":"string"},{"name":"proud","type":"float"}]},
                 {"name":"Motor","members":[{"name":"jine","type":"int"}]}],
        "tags":[{"name":"plain","type":"int","source":{"kind":"plc","module":1,"pin":0}},
                {"name":"scaled","type":"int","k":10,"q":5,"source":{"kind":"plc","module":1,"pin":0}},
                {"name":"zeroK","type":"int","k":2,"source":{"kind":"plc","module":2,"pin":0}},
                {"name":"internal","type":"int","source":{"kind":"memory","module":1,"pin":0}},
                {"name":"none","type":"float"},
                {"name":"m","type":"Motor","members":{"bezi":{"kind":"plc","module":1,"pin":0},
                                                      "popis":{"kind":"plc","module":1,"pin":0}}},
                {"name":"unknown","type":"Pump"}]})");
    set(1, 11); // raw 5
    set(2, 7);
    // A missing value is an empty optional and not 0, so a reader can tell an internal or unknown
    // tag from a signal that really reads zero.
    const struct {
        const char* key;
        std::optional<double> value;
    } cases[] = {
        {"tag:plain", 11},                       // the signal's own scaling
        {"tag:scaled", (11.0 - 1) / 2 * 10 + 5}, // the tag's replaces it
        {"tag:zeroK", 7},                        // a signal k of 0 leaves the value as it is
        {"tag:internal", std::nullopt},
        {"tag:none", std::nullopt},
        {"tag:m.bezi", 11},            // members carry no scale of their own
        {"tag:m.proud", std::nullopt}, // a member without a source is internal
        {"tag:m.popis", std::nullopt}, // no tag for a member of another type
        {"tag:m.jine", std::nullopt},  // the first of two types with one name wins
        {"tag:unknown", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server().value(c.key), c.value) << c.key;
    }
    // value() is empty both for a tag without a PLC source and for a tag that does not exist.
    // These checks tell the two apart: the string member and the tag of an undefined type get no
    // entry, while the internal tag has one with no plc address.
    EXPECT_FALSE(server().tags().contains("tag:m.popis"));
    EXPECT_FALSE(server().tags().contains("tag:unknown"));
    EXPECT_FALSE(server().tags().at("tag:internal").plc);
}

// A key without a prefix reads the main source, and a prefix before the colon picks a station by
// its map key, not by its display name. The three stations cover a live source, no source at all,
// and a source whose connection is down.
TEST_F(ScadaFixture, ProgramKeysReadTheMainProjectOrTheirStation) {
    // The station gets a simulator of its own, so its 4 at 1.0 stays apart from the 3 set in the
    // main project at the same address.
    std::shared_ptr<Simulator> kotelSim = SimulatorBuilder::build(project, BlockCatalog::shared());
    auto kotel = std::make_shared<OrvaneStation>("Kotelna", project);
    kotel->setSource(OrvaneSource::simulation(project, kotelSim, OrvaneConnection::simulation()));
    // An empty optional from write means success here; without this value in place the kotel:1.0
    // case below would prove nothing.
    ASSERT_EQ(kotel->source()->write(OrvaneBinding(1, 0), 4), std::nullopt);
    host->stations()["kotel"] = kotel;
    host->stations()["sklad"] = std::make_shared<OrvaneStation>("Sklad", project);
    // This station does have a source and a simulator behind it, but its connection is
    // disconnected. Reading dilna:1.0 must still give nothing, so having a source is not enough.
    std::shared_ptr<Simulator> offSim = SimulatorBuilder::build(project, BlockCatalog::shared());
    auto off = std::make_shared<OrvaneStation>("Dílna", project);
    off->setSource(
        OrvaneSource::simulation(project, offSim, OrvaneConnection::disconnected("Kabel")));
    host->stations()["dilna"] = off;
    set(1, 3);
    // The odd keys fix how lenient the parsing is. They fit a rule that drops parts that are not
    // numbers and then wants exactly two: 1..0 and x.1.0 both read 1.0, while 1.0.1 has three
    // numbers and 1 has one. The station hala is not registered.
    const struct {
        const char* key;
        std::optional<double> value;
    } cases[] = {
        {"1.0", 3},
        {"kotel:1.0", 4},
        {"1.0.1", std::nullopt},
        {"1", std::nullopt},
        {"1..0", 3},
        {"x.1.0", 3},
        {"sklad:1.0", std::nullopt},
        {"hala:1.0", std::nullopt},
        {"dilna:1.0", std::nullopt},
        {"9.0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server().value(c.key), c.value) << c.key;
    }

    // The main station comes first under an empty key, and the others follow in key order, not in
    // the order they were added above. The flag is true for a working connection, and the reason
    // for a disconnection is appended to its text.
    const std::vector<OrvaneScadaServer::StationState> states{
        {"", "Hlavní stanice", "simulace", true},
        {"dilna", "Dílna", "odpojeno – Kabel", false},
        {"kotel", "Kotelna", "simulace", true},
        {"sklad", "Sklad", "nepřipojeno", false}};
    EXPECT_EQ(server().stationStates(), states);
    using State = std::pair<std::string, bool>;
    EXPECT_EQ(OrvaneScadaServer::stateText(OrvaneConnection::plc()), State("PLC připojeno", true));
    EXPECT_EQ(OrvaneScadaServer::stateText(OrvaneConnection::logo()),
              State("LOGO! připojeno", true));
}

TEST_F(ScadaFixture, WithoutAnySourceOnlyTheMainStationIsListedAsNotConnected) {
    // Dropping the main source must leave its entry in the list, so that a client still sees the
    // station, marked as not connected.
    host->setSource(nullptr);
    EXPECT_EQ(server().stationStates(), (std::vector<OrvaneScadaServer::StationState>{
                                            {"", "Hlavní stanice", "nepřipojeno", false}}));
    EXPECT_EQ(server().value("1.0"), std::nullopt);
}

// Several elements can write to one address, and the key ends up with the lowest ranked role among
// them. The map is built from page elements, group children, faceplates and the template, with
// tags resolved to their PLC address.
TEST_F(ScadaFixture, WriteRolesTakeTheLeastDemandingRoleOfEveryElementOfAKey) {
    setDocument(R"({
        "tags":[{"name":"t","type":"int","source":{"kind":"plc","module":5,"pin":0}},
                {"name":"i","type":"int"}],
        "faceplates":[{"name":"Motor","elements":[
            {"id":"m","binding":{"module":6,"pin":0},"props":{"writeRole":"admin"}}]}],
        "pages":[{"id":"p1","elements":[
            {"id":"a","binding":{"module":1,"pin":0},"props":{"writeRole":"technician"}},
            {"id":"b","binding":{"module":1,"pin":0},"props":{"writeRole":"operator"}},
            {"id":"c","binding":{"module":2,"pin":0},"props":{"writeRole":"admin"}},
            {"id":"d","binding":{"module":2,"pin":0},"props":{"writeRole":"boss"}},
            {"id":"e","binding":{"module":2,"pin":0},"props":{"writeRole":"operator"}},
            {"id":"g","type":"group","children":[
                {"id":"g1","binding":{"module":3,"pin":0,"station":"kotel"},
                 "props":{"writeRole":"technician"}}]},
            {"id":"h","binding":{"tag":"t"},"props":{"writeRole":"admin"}},
            {"id":"k","binding":{"tag":"i"}},
            {"id":"l","binding":{"tag":"missing"}},
            {"id":"n","binding":{"pin":0}},
            {"id":"o","binding":{"module":2.7,"pin":0},"props":{"writeRole":"admin"}},
            {"id":"q","binding":{"module":1e300,"pin":0}},
            {"id":"f","type":"faceplate","props":{"faceplate":"Motor"}}]}],
        "template":{"elements":[{"id":"x","binding":{"module":4,"pin":0}}]}})");
    // Key 1.0 has technician and operator, so operator wins. For 2.0 the unknown name boss ranks
    // below operator and is kept as written; module 2.7 is cut to 2 and joins the same key. An
    // element without a writeRole counts as operator. The internal tag, the missing tag and the
    // binding without a module add no key.
    const std::map<std::string, std::string> expected{
        {"1.0", "operator"}, {"2.0", "boss"},  {"kotel:3.0", "technician"},
        {"4.0", "operator"}, {"5.0", "admin"}, {"6.0", "admin"},
        {"9223372036854775807.0", "operator"}}; // saturated, never overflowing
    EXPECT_EQ(server().writeRoles(), expected);
}

// An alarm gives events on its edges: one when the condition turns true and one when it turns
// false. A cycle in which it merely stays true returns nothing and writes no line.
TEST_F(ScadaFixture, AlarmsRaiseAndClearWithOneLogLinePerEventInTheirCyclesTime) {
    setDocument(R"({"alarms":[{"id":"hot","binding":{"module":1,"pin":0},"op":">","value":10,
        "text":"Horko","level":"warning","mail":true}]})");
    std::vector<OrvaneScadaAlarmEvent> handed;
    // The handler is set before the first tick so that it sees the raise as well. It copies the
    // events, which are later compared with what the ticks returned.
    server().setOnAlarm([&](const OrvaneScadaAlarmEvent& e) { handed.push_back(e); });
    set(1, 20);
    const auto raised = server().tick(t0);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_TRUE(raised[0].raised);
    EXPECT_EQ(raised[0].at, t0);
    EXPECT_TRUE(raised[0].mail);
    EXPECT_EQ(raised[0].level, "warning");
    EXPECT_TRUE(server().activeAlarms().contains("hot"));
    EXPECT_TRUE(server().tick(t0 + 1).empty()) << "still on";
    set(1, 5);
    // The half second shows that fractions survive the change to milliseconds: t0 + 2.5 is stored
    // as 1700000002500.
    const auto cleared = server().tick(t0 + 2.5);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_FALSE(cleared[0].raised);
    EXPECT_TRUE(server().activeAlarms().empty());
    // Handed events come in the order they happened, whereas recentAlarms() lists the same two the
    // other way round.
    EXPECT_EQ(handed, (std::vector{raised[0], cleared[0]}));
    EXPECT_EQ(server().recentAlarms(), (std::vector{cleared[0], raised[0]})) << "newest first";

    // The file is compared as exact text, so key order, the level and the newline after each
    // record are part of the format. Changing them breaks this test and any reader relying on it.
    EXPECT_EQ(contents(m_folder / "alarms.jsonl"),
              R"({"at":1700000000000,"id":"hot","kind":"raised","level":"warning","text":"Horko"})"
              "\n"
              R"({"at":1700000002500,"id":"hot","kind":"cleared","level":"warning","text":"Horko"})"
              "\n");
    const auto mail = cleared[0].alarmMail();
    EXPECT_EQ(mail.alarm, "hot");
    EXPECT_TRUE(mail.cleared);
    EXPECT_EQ(mail.project, std::nullopt);
}

TEST_F(ScadaFixture, RecentAlarmsKeepTheNewestHundredAndARemovedAlarmLeavesSilently) {
    setDocument(R"({"alarms":[{"id":"a","binding":{"module":1,"pin":0},"op":">","value":10},
                              {"id":"b","binding":{"module":2,"pin":0},"op":">","value":10}]})");
    std::optional<OrvaneScadaAlarmEvent> first;
    // Even cycles raise the alarm and odd ones clear it, giving one event per cycle. The 101
    // cycles exceed the limit of 100 by one, and the last, cycle 100, leaves the alarm active.
    for (int cycle = 0; cycle < 101; ++cycle) {
        set(1, cycle % 2 == 0 ? 20 : 0);
        const auto events = server().tick(t0 + cycle);
        ASSERT_EQ(events.size(), 1u) << cycle;
        if (!first) {
            first = events[0];
        }
    }
    ASSERT_EQ(server().recentAlarms().size(), 100u);
    EXPECT_NE(server().recentAlarms().back(), *first) << "the oldest went";
    EXPECT_EQ(server().recentAlarms().front().at, t0 + 100);

    set(1, 0);
    set(2, 20);
    // Alarm a was still active after the loop, so it clears in the same cycle in which b is
    // raised. Events are returned in document order, a then b, and the recent list reverses them.
    const auto both = server().tick(t0 + 200);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].id, "a");
    EXPECT_EQ(both[1].id, "b");
    EXPECT_EQ(server().recentAlarms()[0].id, "b") << "one cycle's events newest first";

    // Alarm b is active when the new document drops it. It has to leave the active set without an
    // event, since its condition did not turn false.
    setDocument(R"({"alarms":[{"id":"a","binding":{"module":1,"pin":0},"op":">","value":10}]})");
    EXPECT_TRUE(server().tick(t0 + 201).empty()) << "no cleared event for a removed alarm";
    EXPECT_FALSE(server().activeAlarms().contains("b"));
}

TEST_F(ScadaFixture, AServerWithoutAnAlarmLogStillKeepsAndHandsOnItsEvents) {
    setDocument(R"({"alarms":[{"id":"a","binding":{"module":1,"pin":0},"op":">","value":10}]})");
    // The null historian and the empty path switch off storage. Events must still reach the return
    // value, the handler and the recent list.
    OrvaneScadaServer bare(host, nullptr, audit, std::nullopt);
    int handed = 0;
    bare.setOnAlarm([&](const OrvaneScadaAlarmEvent&) { ++handed; });
    set(1, 20);
    EXPECT_EQ(bare.tick(t0).size(), 1u);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(bare.recentAlarms().size(), 1u);
    // Checks that a missing path is not replaced by a default file in the fixture's folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "alarms.jsonl"));
}

TEST_F(ScadaFixture, AnUnwritableAlarmLogChangesNothingElse) {
    setDocument(R"({"alarms":[{"id":"a","binding":{"module":1,"pin":0},"op":">","value":10}]})");
    // A plain file at this name means the log's parent folder can be neither created nor opened,
    // so writing fails on whichever step is tried first.
    std::ofstream(m_folder / "blocker") << "a file where a folder should be";
    OrvaneScadaServer blocked(host, nullptr, audit, m_folder / "blocker" / "alarms.jsonl");
    set(1, 20);
    EXPECT_EQ(blocked.tick(t0).size(), 1u);
    EXPECT_EQ(blocked.activeAlarms().size(), 1u);
}

// The historian holds rows in memory before committing them, and the tick has to drive that commit
// even when no new row arrives. Otherwise the last rows before a lost connection would stay
// unsaved.
TEST_F(ScadaFixture, RowsRecordedBeforeTheValuesStopAreWrittenInTime) {
    setDocument(R"({"logs":[{"id":"l","keys":["1.0"],"period":1}]})");
    std::shared_ptr<OrvaneHistorian> historian = OrvaneHistorian::open(m_folder / "history.sqlite");
    ASSERT_TRUE(historian);
    set(1, 7);
    // The historian is passed on this first call, and the later server() calls go on using it.
    server(historian).tick(t0);
    EXPECT_EQ(historian->heldRows(), 1u);
    host->setSource(nullptr); // the board is gone: no more values
    server().tick(t0 + 5);
    EXPECT_EQ(historian->heldRows(), 1u);
    server().tick(t0 + 10);
    EXPECT_EQ(historian->heldRows(), 0u);
    // The committed time is that of the row, t0 in milliseconds, and not the t0 + 10 at which it
    // was written.
    EXPECT_EQ(historian->lastCommitted(), t0 * 1000);
}

TEST_F(ScadaFixture, TheTickRecordsTheLoggedKeysThatHaveValues) {
    setDocument(R"({"logs":[{"id":"l","keys":["1.0","9.0","tag:x"],"period":1}]})");
    std::shared_ptr<OrvaneHistorian> historian = OrvaneHistorian::open(m_folder / "history.sqlite");
    ASSERT_TRUE(historian);
    set(1, 7);
    server(historian).tick(t0);
    const auto series = historian->query({"1.0", "9.0"}, 500, (t0 - 1) * 1000, (t0 + 1) * 1000);
    ASSERT_TRUE(series.contains("1.0"));
    EXPECT_EQ(series.at("1.0"), (OrvaneHistorian::Series{{t0 * 1000, 7}}));
    EXPECT_TRUE(!series.contains("9.0") || series.at("9.0").empty());

    // file_size throws for a file that does not exist, so a missing one counts as 0.
    const auto size = [](const std::filesystem::path& p) {
        return std::filesystem::exists(p) ? std::filesystem::file_size(p) : 0;
    };
    // Appending bytes makes sure the -wal file is not empty. Without them the sum could match even
    // if archiveSize() ignored that file.
    std::ofstream(historian->url().string() + "-wal", std::ios::app) << "wal bytes";
    EXPECT_EQ(server().archiveSize(),
              size(historian->url()) + size(historian->url().string() + "-wal"));
    EXPECT_GT(size(historian->url().string() + "-wal"), 0u);
    OrvaneScadaServer none(host, nullptr, audit, std::nullopt);
    EXPECT_EQ(none.archiveSize(), 0u);
}

TEST_F(ScadaFixture, TheSameTextKeepsSessionsAndARemovedDocumentEmptiesTheConfiguration) {
    const std::string pin = OrvaneScadaUsers::pinHash("eva", "1234");
    const std::string users =
        R"("users":{"enabled":true,"users":[{"name":"eva","role":"admin","pin":")" + pin +
        R"("}]})";
    // The same text is set twice around a login. Reading it again must not log the client out, so
    // the session c1 has to outlive both the second setDocument and the explicit reload().
    setDocument("{" + users + R"(,"pages":[{"elements":[{"binding":{"module":1,"pin":0}}]}]})");
    ASSERT_TRUE(server()
                    .handle("c1", {{"t", "login"}, {"name", "eva"}, {"pin", "1234"}}, false, t0)
                    ->accepted);
    setDocument("{" + users + R"(,"pages":[{"elements":[{"binding":{"module":1,"pin":0}}]}]})");
    server().reload();
    EXPECT_TRUE(server().session("c1"));
    EXPECT_EQ(server().writeRoles().size(), 1u);

    // No reload() follows, so the server has to notice the removed document by itself. Users,
    // write roles and the session then go together.
    host->project().setOrvaneDocument(std::nullopt);
    EXPECT_FALSE(server().usersEnabled());
    EXPECT_TRUE(server().writeRoles().empty());
    EXPECT_FALSE(server().session("c1")) << "the user is gone";
}

TEST_F(ScadaFixture, AProjectsServerKeepsItsFilesInTheProjectsDataFolder) {
    setDocument(R"({"alarms":[{"id":"a","binding":{"module":1,"pin":0},"op":">","value":10}]})");
    const auto served = OrvaneScadaServer::forProject(project);
    // The server made for the project has its own host, which borrows the fixture's source so that
    // set() reaches it.
    served->host()->setSource(host->source());
    set(1, 20);
    ASSERT_EQ(served->tick(t0).size(), 1u);
    const auto folder = OrvaneHistorian::directory(project.projectID());
    EXPECT_TRUE(std::filesystem::exists(folder / "alarms.jsonl"));
    EXPECT_GT(served->archiveSize(), 0u) << "the shared historian is open";
    ASSERT_NE(served->host()->audit(), nullptr) << "the server's audit log is the host's";
    EXPECT_EQ(served->host()->audit()->file(), folder / "audit.jsonl");
    const auto listed = served->host()->handleMessage({{"t", "reportsList"}, {"id", "x"}});
    EXPECT_EQ(listed.kind, OrvaneHostEvent::Kind::reply) << "the host has its report generator";
}

TEST(OrvaneScadaServerSettingsTest, SettingsReadAndReplaceTheScadaObject) {
    const auto doc = [](std::string_view text) {
        return std::optional<Bytes>(testing_support::bytes(text));
    };
    // The pair is autoStart and whether the source is the simulation. Wrong types and unknown
    // sources fall back to false, so autoStart 1 does not count as true.
    const struct {
        std::optional<Bytes> document;
        std::pair<bool, bool> settings;
    } cases[] = {
        {std::nullopt, {false, false}},
        {doc("[1]"), {false, false}},
        {doc("{}"), {false, false}},
        {doc(R"({"scada":{"autoStart":true,"source":"simulation"}})"), {true, true}},
        {doc(R"({"scada":{"autoStart":1,"source":"plc"}})"), {false, false}},
        {doc(R"({"scada":{"source":"board"}})"), {false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneScadaServer::settings(c.document), c.settings);
    }
    EXPECT_EQ(OrvaneScadaServer::setSettings(std::nullopt, true, false),
              R"({"scada":{"autoStart":true,"source":"plc"}})");
    // The scada object is replaced as a whole, which drops its x, while keys beside it such as a
    // are kept.
    EXPECT_EQ(OrvaneScadaServer::setSettings(doc(R"({"a":1,"scada":{"autoStart":false,"x":2}})"),
                                             false, true),
              R"({"a":1,"scada":{"autoStart":false,"source":"simulation"}})");
    // Text that is not JSON gives no result rather than a fresh document, so a caller cannot
    // overwrite it by accident.
    EXPECT_EQ(OrvaneScadaServer::setSettings(doc("nope"), true, true), std::nullopt);
    EXPECT_EQ(OrvaneScadaServer::roleLevel(std::nullopt), 0);
    EXPECT_EQ(OrvaneScadaServer::roleLevel("admin"), 3);
    EXPECT_EQ(OrvaneScadaServer::roleLevel("Admin"), 0);
}

} // namespace
} // namespace tarvik
