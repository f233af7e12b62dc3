/*
 * Checks the host's traffic with its pages: the messages it builds for them and what it does with
 * those they send. Outgoing messages are JSON text put together from the project document, the
 * current source and the device values. Incoming ones either act at once, as a write does, or come
 * back as an OrvaneHostEvent for the caller to carry out, with Kind::none when nothing is left to
 * do. HostMessages uses a real simulator, ServiceCalls replaces the services with recorders, and
 * the device tests talk to a Modbus server on the local machine.
 */
#include "visualisation/OrvaneHost.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneDeviceSource.h"
#include "visualisation/OrvaneSource.h"

#include "DocumentBytes.h"
#include "PassScheduler.h"
#include "core/support/ModbusTestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <limits>

namespace tarvik {
namespace {

using Kind = OrvaneHostEvent::Kind;
using testing_support::bytes;

/// A project of one IntVar (block 1) shown on a page, with a simulator behind it.
class HostMessages : public ::testing::Test {
protected:
    // The host member is constructed from project before this body runs, so the tests depend on
    // the host seeing a module that is added to project afterwards.
    HostMessages() {
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
        setDocument(R"({"pages":[{"elements":[{"binding":{"module":1,"pin":0}}]}]})");
    }
    void setDocument(std::string_view text) { host.project().setOrvaneDocument(bytes(text)); }
    void run() {
        host.setSource(OrvaneSource::simulation(host.project(), simulator,
                                                OrvaneConnection::simulation()));
    }
    // Reads the simulator directly instead of asking the host, so a write is checked where it has
    // to arrive. The result is dereferenced without a check, which needs block 1 to exist in the
    // simulator.
    std::int16_t shown() const {
        return simulator->outputValue(1, 0)->value.intValue();
    }
    // Comparing parsed JSON keeps the order of members and the spacing out of the expectations.
    static nlohmann::json json(const std::string& text) { return nlohmann::json::parse(text); }

    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::shared_ptr<Simulator> simulator;
    // Must stay below project, because members are initialised in the order of declaration and
    // this one reads it.
    OrvaneHost host{project};
};

TEST_F(HostMessages, WithoutASourceThereAreNoValuesAndTheConnectionSaysWhy) {
    EXPECT_FALSE(host.valuesMessage());
    EXPECT_EQ(json(host.connectionMessage()),
              json(R"({"t":"connection","state":"disconnected","reason":"simulace ani PLC neběží"})"));
    run();
    EXPECT_EQ(json(*host.valuesMessage()), json(R"({"t":"values","values":{"1.0":0}})"));
    EXPECT_EQ(json(host.connectionMessage()), json(R"({"t":"connection","state":"simulation"})"));
    EXPECT_EQ(json(host.writableKeysMessage()), json(R"({"t":"writable","keys":["1.0"]})"));
    // The source is still connected here, so a source alone does not produce a values message.
    host.project().setOrvaneDocument(std::nullopt);
    EXPECT_FALSE(host.valuesMessage()) << "no document, no values";
}

TEST_F(HostMessages, TheValuesFollowTheDocumentsBindingsAndDeviceTags) {
    testing_support::ModbusTestServer server;
    // Register 0 on the server is the address HR1 in the document, since those addresses count
    // from one.
    server.setHolding(0, 42);
    testing_support::PassScheduler passes;
    // Put in place before loadMessage starts the polling, so that passes.next("m") decides when
    // the device is read and the test need not wait on a real timer.
    host.setDeviceSeams(passes.seams());
    // Only the binding's module varies. Devices and tags come out identical each time, so a change
    // of document can be told apart from a change of devices. In these initialisers a list of
    // pairs that each start with a string becomes an object, and the extra braces around it make a
    // one-element array.
    const auto document = [&](int module) {
        return nlohmann::json{
            {"pages", {{{"elements", {{{"binding", {{"module", module}, {"pin", 0}}}}}}}}},
            {"devices", {{{"id", "m"}, {"driver", "modbus-tcp"}, {"host", "127.0.0.1"},
                          {"port", server.port()}}}},
            {"tags", {{{"type", "int"},
                       {"source", {{"kind", "device"}, {"device", "m"}, {"address", "HR1"}}}}}}}
            .dump();
    };
    run();
    setDocument(document(1));
    // Called for its effect, not its text: loading a page in "run" mode is what brings the
    // document's devices into use.
    host.loadMessage("run", "light");
    passes.next("m");
    EXPECT_EQ(json(*host.valuesMessage()),
              json(R"({"t":"values","values":{"1.0":0,"dev:m:HR1:int":42}})"));
    EXPECT_EQ(json(*host.valuesMessage()),
              json(R"({"t":"values","values":{"1.0":0,"dev:m:HR1:int":42}})"))
        << "a second message over the same keys";

    // Another binding drops the old key; the devices, unchanged, keep polling.
    setDocument(document(9));
    EXPECT_EQ(json(*host.valuesMessage()),
              json(R"({"t":"values","values":{"9.0":null,"dev:m:HR1:int":42}})"));
    // The editor polls nothing, so the device keys go too.
    host.loadMessage("edit", "light");
    EXPECT_EQ(json(*host.valuesMessage()), json(R"({"t":"values","values":{"9.0":null}})"));
}

TEST_F(HostMessages, AViewerSeesMaskedPinsAndTheOwnPageTheStoredOnes) {
    const std::string stored =
        R"({"users":{"enabled":true,"users":[{"name":"a","pin":"h1"},{"name":"b"}]}})";
    setDocument(stored);
    // The document travels as a string inside the message, hence the second parse below. A user
    // without a pin gets no "pin" member at all, so the mask does not suggest that one is set.
    const auto viewer = json(host.viewerLoadMessage());
    EXPECT_EQ(json(viewer["doc"].get<std::string>())["users"]["users"],
              json(R"([{"name":"a","pin":"*"},{"name":"b"}])"));
    EXPECT_EQ(viewer["mode"], "run");
    EXPECT_EQ(viewer["theme"], "light");
    EXPECT_EQ(viewer["inputs"], nlohmann::json::array());
    const auto own = json(host.loadMessage("run", "dark"));
    // The own page gets the stored text itself, with the real pins, so this compares strings and
    // not parsed JSON.
    EXPECT_EQ(own["doc"], stored);
    EXPECT_EQ(own["signals"][0]["key"], "1.0");
    EXPECT_EQ(own["signals"][0]["type"], "int");
    EXPECT_EQ(host.lastMode(), "run");

    // The uneven spacing is deliberate: parsing and writing the document again would normalise it.
    // With no list of users there is nothing to mask, so the text must pass through untouched.
    const std::string noList = R"({"users": {"enabled":false}, "x" :1})";
    setDocument(noList);
    EXPECT_EQ(json(host.viewerLoadMessage())["doc"], noList) << "sent byte for byte";
}

TEST_F(HostMessages, PageMessagesThatCannotBeUsedChangeNothing) {
    run();
    // The rows run in order on one simulator, so each expected value is also the starting point of
    // the next row. The value begins at 0 and three rows really write: true becomes 1, -12.6 is
    // rounded to -13 (cutting off the fraction would give -12), and 1e300 is limited to 32767, the
    // largest 16-bit value. A row that repeats the number above it is one that must be ignored.
    const struct {
        const char* message;
        std::int16_t shown;
    } writes[] = {
        {R"({"t":"write","key":"1.0","value":true})", 1},
        {R"({"t":"write","key":"1.0","value":"5"})", 1},
        {R"({"t":"write","key":"1.0"})", 1},
        {R"({"t":"write","key":1,"value":7})", 1},
        {R"({"t":"write","key":"1.0.0","value":7})", 1},
        {R"({"t":"write","key":"B:1.0","value":7})", 1},
        {R"({"t":"write","key":"dev:1.0","value":7})", 1},
        {R"({"t":"write","key":"1.0","value":-12.6})", -13},
        {R"({"t":"write","key":"1.0","value":1e300})", 32767},
        {R"(not json)", 32767},
        {R"([{"t":"write","key":"1.0","value":2}])", 32767},
        {R"({"key":"1.0","value":2})", 32767},
        {R"({"t":7,"key":"1.0","value":2})", 32767},
    };
    for (const auto& c : writes) {
        // A successful write also returns Kind::none, so only the simulator's value tells it from
        // an ignored message.
        EXPECT_EQ(host.handleMessageText(c.message), OrvaneHostEvent::of(Kind::none)) << c.message;
        EXPECT_EQ(shown(), c.shown) << c.message;
    }
}

TEST_F(HostMessages, EachTypeChecksItsFields) {
    const auto event = [&](const char* text) { return host.handleMessageText(text); };
    EXPECT_EQ(event(R"({"t":"docChanged","doc":"{}"})").document, bytes("{}"));
    // The document must arrive as a string; a JSON object in its place is dropped.
    EXPECT_EQ(event(R"({"t":"docChanged","doc":{}})").kind, Kind::none);
    // Keys that are not an array give an empty list, not an error. In the same way a script error
    // without text gives an empty string.
    EXPECT_EQ(event(R"({"t":"openGraph","keys":"12.0"})").keys, std::vector<std::string>{});
    EXPECT_EQ(event(R"({"t":"openGraph","keys":["1.0","dev:a"]})").keys,
              (std::vector<std::string>{"1.0", "dev:a"}));
    EXPECT_EQ(event(R"({"t":"scriptError"})").text, "");
    EXPECT_EQ(event(R"({"t":"exit"})").kind, Kind::exit);
    EXPECT_EQ(event(R"({"t":"addStation"})").kind, Kind::addStation);
    EXPECT_EQ(event(R"({"t":"boardUpload"})").kind, Kind::boardUpload);
    EXPECT_EQ(event(R"({"t":"ready"})").kind, Kind::none);

    const auto mail = event(R"({"t":"alarmMail","alarm":"a1","text":"Tlak","cleared":"yes"})");
    EXPECT_EQ(mail.kind, Kind::alarmMail);
    // The text "yes" is not a boolean, so the flag stays false. The fields the message leaves out
    // get their defaults, "alarm" and nullopt. Only the missing text in the next message makes the
    // host drop the mail.
    EXPECT_EQ(mail.mail, (OrvaneAlarmMail{"a1", "Tlak", "alarm", false, std::nullopt}));
    EXPECT_EQ(event(R"({"t":"alarmMail","alarm":"a1"})").kind, Kind::none);

    // Unlike a written value, these numbers are cut towards zero: 3.9 gives 3 and -1.9 gives -1.
    // True counts as 1, and 1e300 stops at the largest 64-bit integer instead of overflowing. A
    // nullopt row expects the whole message to be dropped, either for a number sent as a string or
    // for a missing element or pin.
    const struct {
        const char* text;
        std::optional<std::pair<std::int64_t, std::int64_t>> modulePin;
    } variables[] = {
        {R"({"t":"addVariable","element":"e","module":3,"pin":1})", std::pair{3, 1}},
        {R"({"t":"addVariable","element":"e","module":3.9,"pin":-1.9})", std::pair{3, -1}},
        {R"({"t":"addVariable","element":"e","module":true,"pin":0})", std::pair{1, 0}},
        {R"({"t":"addVariable","element":"e","module":1e300,"pin":0})",
         std::pair{std::numeric_limits<std::int64_t>::max(), 0}},
        {R"({"t":"addVariable","element":"e","module":"3","pin":1})", std::nullopt},
        {R"({"t":"addVariable","module":3,"pin":1})", std::nullopt},
        {R"({"t":"addVariable","element":"e","module":3})", std::nullopt},
    };
    for (const auto& c : variables) {
        const auto got = event(c.text);
        if (!c.modulePin) {
            EXPECT_EQ(got.kind, Kind::none) << c.text;
            continue;
        }
        EXPECT_EQ(got.kind, Kind::addVariable) << c.text;
        EXPECT_EQ(std::pair(got.module, got.pin), *c.modulePin) << c.text;
        EXPECT_FALSE(got.param);
    }
}

TEST_F(HostMessages, SavedFilesAreCutAtCharactersAndBoundedInSize) {
    std::string name;
    // Each round adds three bytes, one for the letter and two for the accent, which makes 600
    // bytes for 200 characters.
    for (int i = 0; i < 200; ++i) {
        name += "e\u0301"; // a letter and its combining accent: one character
    }
    const auto saved = host.handleMessage({{"t", "saveFile"}, {"name", name}, {"text", "x"}});
    EXPECT_EQ(saved.kind, Kind::saveFile);
    // The limit is 120 characters as a reader sees them, here 360 bytes. Counting code points
    // would stop after 60 letters, and counting bytes could split an accent.
    EXPECT_EQ(saved.name, name.substr(0, 120 * 3));
    // The longest text still accepted; one more byte makes 50,000,000 and the file is refused.
    const std::string largest(49'999'999, 'a');
    EXPECT_EQ(host.handleMessage({{"t", "saveFile"}, {"name", "n"}, {"text", largest}}).kind,
              Kind::saveFile);
    EXPECT_EQ(host.handleMessage({{"t", "saveFile"}, {"name", "n"}, {"text", largest + "a"}}).kind,
              Kind::none);
    EXPECT_EQ(host.handleMessage({{"t", "saveFile"}, {"text", "x"}}).kind, Kind::none);
}

/// Services that only record what they were asked.
class ServiceCalls : public ::testing::Test {
protected:
    // Each stub stores its arguments in a member of the fixture, so a test can see whether the
    // host called it and with which values after the host's own checks and limits.
    ServiceCalls() {
        OrvaneHost::Services services;
        // The host only hands the opened object back to the calls, which never touch it.
        services.historian = [this](const std::string&) {
            ++opened;
            // This shared_ptr constructor owns the int but points at token. Releasing it frees the
            // int and never runs a historian's destructor on memory that holds none.
            return std::shared_ptr<OrvaneHistorian>(std::make_shared<int>(0),
                                                    reinterpret_cast<OrvaneHistorian*>(&token));
        };
        services.calls.hasLogs = [](const nlohmann::json& logs) { return !logs.empty(); };
        services.calls.setLogs = [this](OrvaneHistorian&, const nlohmann::json& logs,
                                        std::int64_t now) { setLogs.emplace_back(logs, now); };
        services.calls.record = [this](OrvaneHistorian&, const std::map<std::string, double>& v,
                                       std::int64_t at) { recorded.emplace_back(v, at); };
        services.calls.query = [this](OrvaneHistorian&, const std::vector<std::string>& keys,
                                      int most, std::int64_t, std::int64_t) {
            // Keeps the limit on points as the host passes it on, after its default and bounds are
            // applied.
            asked.push_back(most);
            // Needs at least one key, as at(0) throws on an empty list.
            return nlohmann::json{{keys.at(0), nlohmann::json::array()}};
        };
        services.calls.auditAppend = [this](OrvaneAudit&, const nlohmann::json& m) {
            audited.push_back(m);
        };
        services.calls.auditQuery = [](OrvaneAudit&, const nlohmann::json&) {
            return std::optional<std::string>(R"({"t":"auditLog"})");
        };
        services.calls.reportMessage = [this](OrvaneHost&, const std::string& type,
                                              const nlohmann::json&) {
            reports.push_back(type);
            return OrvaneHostEvent::reply("r");
        };
        // A fixed clock makes the time given to setLogs predictable.
        services.calls.now = [] { return std::int64_t{1000}; };
        host = std::make_unique<OrvaneHost>(QvnProject(QvnProject::newProjectRoot(std::nullopt)),
                                            std::move(services));
    }
    OrvaneHostEvent event(const char* text) { return host->handleMessageText(text); }

    char token = 0;
    int opened = 0;
    std::vector<std::pair<nlohmann::json, std::int64_t>> setLogs;
    std::vector<std::pair<std::map<std::string, double>, std::int64_t>> recorded;
    std::vector<int> asked;
    std::vector<nlohmann::json> audited;
    std::vector<std::string> reports;
    // Declared last and so destroyed first, while the members that the service lambdas write to
    // still exist.
    std::unique_ptr<OrvaneHost> host;
};

TEST_F(ServiceCalls, HistoryIsUsedOnlyOnceAPageConfiguredLogs) {
    // Before any log is configured the host answers by itself with an empty series, so the page
    // gets its reply without a historian being opened.
    EXPECT_EQ(event(R"({"t":"historyQuery","id":"q","keys":["1.0"],"from":0,"to":5})").text,
              R"({"id":"q","series":{},"t":"history"})");
    event(R"({"t":"logValues","v":{"1.0":2}})");
    event(R"({"t":"logConfig","logs":[]})");
    EXPECT_EQ(opened, 0) << "an empty list opens nothing while the historian is unused";
    EXPECT_TRUE(recorded.empty());

    event(R"({"t":"logConfig","logs":[{"module":1,"pin":0}]})");
    ASSERT_EQ(setLogs.size(), 1u);
    EXPECT_EQ(setLogs[0].second, 1000);
    event(R"({"t":"logConfig","logs":[]})");
    EXPECT_EQ(setLogs.size(), 2u) << "once used, an empty list is passed on too";
    // The text member is dropped, true is recorded as 1, and the moment 5.5 is cut to 5. The next
    // message carries an array instead of an object and records nothing, so one record remains.
    event(R"({"t":"logValues","v":{"1.0":2,"2.0":"x","3.0":true},"at":5.5})");
    event(R"({"t":"logValues","v":[1]})");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].first, (std::map<std::string, double>{{"1.0", 2}, {"3.0", 1}}));
    EXPECT_EQ(recorded[0].second, 5);

    for (const char* query : {R"({"t":"historyQuery","id":"q","keys":["a"],"from":0,"to":1,"max":10000})",
                              R"({"t":"historyQuery","id":"q","keys":["a"],"from":0,"to":1})",
                              R"({"t":"historyQuery","id":"q","keys":["a"],"from":0,"to":1,"max":-3})"}) {
        EXPECT_EQ(event(query).kind, Kind::reply) << query;
    }
    // A request for 10000 points is cut to 4000, a missing "max" means 500, and -3 is raised to 0.
    EXPECT_EQ(asked, (std::vector<int>{4000, 500, 0}));
    // A query is ignored when its keys are not a list or when it has no id.
    EXPECT_EQ(event(R"({"t":"historyQuery","id":"q","keys":"a","from":0,"to":1})").kind, Kind::none);
    EXPECT_EQ(event(R"({"t":"historyQuery","keys":["a"],"from":0,"to":1})").kind, Kind::none);
    EXPECT_EQ(opened, 1) << "opened once and kept";
}

TEST_F(ServiceCalls, AuditAndReportTypesGoToTheirServices) {
    EXPECT_EQ(event(R"({"t":"auditQuery","id":"a"})").kind, Kind::none) << "no audit log";
    event(R"({"t":"audit","action":"x","at":1})");
    EXPECT_TRUE(audited.empty());
    host->setAudit(std::shared_ptr<OrvaneAudit>(std::make_shared<int>(0),
                                                reinterpret_cast<OrvaneAudit*>(&token)));
    event(R"({"t":"audit","action":"x","at":1})");
    EXPECT_EQ(audited.size(), 1u);
    EXPECT_EQ(event(R"({"t":"auditQuery","id":"a"})").text, R"({"t":"auditLog"})");
    for (const char* type :
         {"reportsList", "reportNow", "reportFile", "openReports", "openReport", "alarmEvents"}) {
        // All these types share one service call, and its event must come back from the host
        // unchanged.
        EXPECT_EQ(host->handleMessage({{"t", type}}), OrvaneHostEvent::reply("r")) << type;
    }
    EXPECT_EQ(reports.size(), 6u);
    // A host without services drops report messages instead of calling an empty function.
    OrvaneHost bare(QvnProject(QvnProject::newProjectRoot(std::nullopt)));
    EXPECT_EQ(bare.handleMessage({{"t", "reportsList"}}).kind, Kind::none);
}

TEST(HostDeviceMessages, DeviceKeysGoToTheDevicesAndTestsAnswerThePage) {
    testing_support::ModbusTestServer server;
    server.setHolding(0, 9);
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    OrvaneHost host(project);
    const std::string device = R"({"id":"k","driver":"modbus-tcp","host":"127.0.0.1","port":)" +
                               std::to_string(server.port()) + "}";
    EXPECT_EQ(host.handleMessageText(R"({"t":"write","key":"dev:k:HR40001:int","value":1})"),
              OrvaneHostEvent::of(Kind::none))
        << "taken as a device command also without devices";
    // False means the message is not for a device, which leaves keys such as "tag:a" and "1.0" to
    // other handling.
    EXPECT_FALSE(host.handleDeviceMessage(nlohmann::json::parse(R"({"t":"write","key":"tag:a"})")));
    EXPECT_FALSE(host.handleDeviceMessage(nlohmann::json::parse(R"({"t":"write","key":"1.0"})")));

    // Works only while no post function is set: until then a device test is answered in the
    // returned event itself.
    const auto reply = [&](const std::string& text) {
        return nlohmann::json::parse(host.handleMessageText(text).text);
    };
    EXPECT_EQ(reply(R"({"t":"deviceTest","id":"1","device":)" + device +
                    R"(,"address":"HR1","type":"int"})"),
              nlohmann::json::parse(R"({"t":"deviceTest","id":"1","ok":true,"value":9})"));
    EXPECT_EQ(reply(R"({"t":"deviceTest","id":"2","device":)" + device + R"(,"address":"HR1"})"),
              nlohmann::json::parse(R"({"t":"deviceTest","id":"2","ok":false,
                  "error":"Zařízení nemá ovladač a adresu IP, nebo chybí typ hodnoty."})"));
    // With neither a device nor a textual id the page still gets an error it can show.
    EXPECT_EQ(reply(R"({"t":"deviceTest","id":3})")["error"],
              "Zařízení nemá ovladač a adresu IP, nebo chybí typ hodnoty.");
    // JSON has no infinity, so the value becomes null while "ok" stays true.
    EXPECT_EQ(OrvaneHost::deviceTestReply("x", std::numeric_limits<double>::infinity()),
              R"({"id":"x","ok":true,"t":"deviceTest","value":null})");

    std::promise<std::string> posted;
    // From here on the answer goes through this function and the message itself returns
    // Kind::none. The future blocks until the text is posted, and the promise accepts one value,
    // so this setup serves a single device test.
    host.setPost([&](std::string text) { posted.set_value(std::move(text)); });
    EXPECT_EQ(host.handleMessageText(R"({"t":"deviceTest","id":"4","device":)" + device +
                                     R"(,"address":"HR1","type":"int"})"),
              OrvaneHostEvent::of(Kind::none));
    EXPECT_EQ(nlohmann::json::parse(posted.get_future().get())["value"], 9);
}

} // namespace
} // namespace tarvik
