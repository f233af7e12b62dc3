/*
 * Drives the report messages of a page through OrvaneHost::handleMessage and checks both the
 * answer and what lands on disk. The fixture gives the host a generator and a callback that hands
 * each message to OrvaneReportMessages::answer with a fixed time. An answer is an event: a reply
 * carrying JSON text, a reveal carrying a path, or none. The generator and the tests share one
 * audit log and one folder, so a test can look up the traces of a message it has sent.
 */
#include "visualisation/OrvaneReportMessages.h"

#include "Base64.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneReports.h"

#include "DocumentBytes.h"
#include "VisualisationTestSupport.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Kind = OrvaneHostEvent::Kind;

constexpr double now = 1740978000; // 2025-03-03 06:00 in Prague

/// A host whose report generator writes into the test's folder; the stored document holds the
/// manual report "r1".
class ReportMessagesTest : public testing::VisualisationTest {
protected:
    void SetUp() override {
        VisualisationTest::SetUp();
        // The same audit object goes to the generator and stays with the test, which later reads
        // the entries written for each report.
        audit = std::make_shared<OrvaneAudit>("p", m_folder);
        generator = pragueReports(audit);
        OrvaneHost::Services services;
        // The project id is ignored, and the member is read at each call through this.
        services.reports = [this](const std::string&) { return generator; };
        // The fixed time replaces the clock, so results do not depend on when the tests run.
        services.calls.reportMessage = [](OrvaneHost& host, const std::string& type,
                                          const json& message) {
            return OrvaneReportMessages::answer(host, type, message, now);
        };
        host = std::make_unique<OrvaneHost>(QvnProject(QvnProject::newProjectRoot(std::nullopt)),
                                            std::move(services));
        // reportNow looks its report up in this stored document, not in anything the page sends
        // along.
        host->project().setOrvaneDocument(testing_support::bytes(
            R"({"reports":[{"id":"r1","name":"Ruční","schedule":"manual","format":"csv",
                "items":[{"key":"1.0","agg":"avg"}]}]})"));
    }
    OrvaneHostEvent send(const json& message) { return host->handleMessage(message); }
    // For messages that must be answered: it checks the kind and parses the event's text.
    json reply(const json& message) {
        const auto event = send(message);
        EXPECT_EQ(event.kind, Kind::reply) << message.dump();
        return json::parse(event.text);
    }

    std::shared_ptr<OrvaneAudit> audit;
    std::shared_ptr<OrvaneReports> generator;
    // Declared last and so destroyed first, while the generator its callback reaches through this
    // still exists.
    std::unique_ptr<OrvaneHost> host;
};

// A successful reply is the usual reports list with the new file's name added under "made"; a
// failure puts a text under "failed" instead.
TEST_F(ReportMessagesTest, ReportNowMakesTheStoredReportOrSaysWhyNot) {
    const json made = reply({{"t", "reportNow"}, {"id", "q1"}, {"report", "r1"}});
    EXPECT_EQ(made["t"], "reports");
    EXPECT_EQ(made["id"], "q1");
    ASSERT_TRUE(made.contains("made"));
    const std::string file = made["made"];
    EXPECT_TRUE(fs::exists(m_folder / "reports" / file));
    ASSERT_EQ(made["files"].size(), 1u) << "the list is made after the report";
    EXPECT_EQ(made["files"][0]["file"], file);
    // "last" maps a report's id to the record of its latest file.
    EXPECT_TRUE(made["last"].contains("r1"));

    // A report the page has but the stored document does not yet.
    for (const json& asked : {json("onlyInPage"), json(7), json()}) {
        // An unknown id, a number and a missing field (null here means the field is left out) all
        // end in the same refusal.
        json message{{"t", "reportNow"}, {"id", "q2"}};
        if (!asked.is_null()) {
            message["report"] = asked;
        }
        const json missing = reply(message);
        EXPECT_EQ(missing["failed"], "Report v dokumentu není.") << asked.dump();
        EXPECT_FALSE(missing.contains("made"));
    }

    // The folder already holds a report, so it is removed with its contents. A plain file of the
    // same name then makes every write into it fail.
    fs::remove_all(m_folder / "reports");
    std::ofstream(m_folder / "reports") << "a file where the folder should be";
    EXPECT_EQ(reply({{"t", "reportNow"}, {"report", "r1"}})["failed"],
              "Report se nepodařilo zapsat.");
    EXPECT_EQ(reply({{"t", "reportsList"}})["id"], "") << "no id echoes as empty";
}

// A missing, empty or non-string name becomes "Obsluha". A longer one is cut to 64 characters as a
// reader sees them, not to 64 bytes or code points.
TEST_F(ReportMessagesTest, TheReportsUserIsThePagesNameCutTo64OrObsluha) {
    const std::string hundred = std::string(50, 'a') + std::string(50, 'b');
    // The 64th character is the e with its combining accent. Counting code points would stop after
    // the bare e and lose the accent; here 66 bytes are kept and only "yz" goes.
    const std::string accented = std::string(63, 'x') + "e\xCC\x81" + "yz"; // é as e + accent
    const struct {
        json user;
        std::string expected;
    } cases[] = {
        {json(), "Obsluha"},
        {json(""), "Obsluha"},
        {json(5), "Obsluha"},
        {json("Jana Nováková"), "Jana Nováková"},
        {json(hundred), hundred.substr(0, 64)},
        {json(accented), std::string(63, 'x') + "e\xCC\x81"},
    };
    for (const auto& c : cases) {
        json message{{"t", "reportNow"}, {"report", "r1"}};
        if (!c.user.is_null()) {
            message["user"] = c.user;
        }
        EXPECT_TRUE(reply(message).contains("made")) << c.user.dump();
        EXPECT_EQ(OrvaneReportMessages::userName(message), c.expected) << c.user.dump();
        // Times in the log are milliseconds, so 1e15 lies far beyond the entry just written.
        const auto entries = audit->entries(1, 0, 1e15);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]["user"], c.expected) << c.user.dump();
        // With the log gone, the entry the next case reads can only be its own.
        fs::remove_all(m_folder / "audit.jsonl");
    }
}

TEST_F(ReportMessagesTest, ReportFilesComeInBase64WithTheirMimeType) {
    fs::create_directories(m_folder / "reports");
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    const std::string binary("%PDF\0\xff\n", 7);
    std::ofstream(m_folder / "reports" / "a.pdf", std::ios::binary) << binary;
    // The MIME type follows the exact ending ".pdf"; the capital ".PDF" and every other ending
    // tried here come back as text/csv.
    std::ofstream(m_folder / "reports" / "b.PDF", std::ios::binary) << "x";
    // The literal is split because a hex escape takes in all hex digits after it, and the "a"
    // would become part of \xBF.
    std::ofstream(m_folder / "reports" / "c.csv", std::ios::binary) << "\xEF\xBB\xBF"
                                                                       "a;b\n";
    std::ofstream(m_folder / "reports" / "state.json", std::ios::binary) << "{}";
    const struct {
        const char* file;
        const char* mime;
        std::string content;
    } cases[] = {
        {"a.pdf", "application/pdf", binary},
        {"b.PDF", "text/csv", "x"},
        {"c.csv", "text/csv",
         "\xEF\xBB\xBF"
         "a;b\n"},
        {"state.json", "text/csv", "{}"},
    };
    for (const auto& c : cases) {
        const json file = reply({{"t", "reportFile"}, {"id", "f"}, {"file", c.file}});
        // Comparing whole objects also rules out extra fields in the reply.
        EXPECT_EQ(file, (json{{"t", "reportFile"},
                              {"id", "f"},
                              {"file", c.file},
                              {"mime", c.mime},
                              {"data", base64Encode(c.content)}}))
            << c.file;
    }
    // A fixed text guards the encoder itself, since the loop above uses base64Encode on the
    // expected side too.
    EXPECT_EQ(base64Encode(binary), "JVBERgD/Cg==");
    // Names that lead out of the folder, start with a dot, are missing, empty or not strings get
    // no answer at all, not an error reply.
    for (const json& name :
         {json("../state.json"), json(".hidden"), json("none.csv"), json(3), json("")}) {
        EXPECT_EQ(send({{"t", "reportFile"}, {"file", name}}).kind, Kind::none) << name.dump();
        EXPECT_EQ(send({{"t", "openReport"}, {"file", name}}).kind, Kind::none) << name.dump();
    }
    const auto shown = send({{"t", "openReport"}, {"file", "c.csv"}});
    EXPECT_EQ(shown.kind, Kind::reveal);
    EXPECT_EQ(shown.location, m_folder / "reports" / "c.csv");
}

// openReports creates the folder before revealing it, so it works before the first report has been
// made.
TEST_F(ReportMessagesTest, OpenReportsMakesTheFolderAndAlarmEventsGoToTheLog) {
    const auto shown = send({{"t", "openReports"}});
    EXPECT_EQ(shown.kind, Kind::reveal);
    EXPECT_EQ(shown.location, m_folder / "reports");
    EXPECT_TRUE(fs::is_directory(m_folder / "reports"));

    // Missing events, or events that are not an array, are ignored without creating the log.
    EXPECT_EQ(send({{"t", "alarmEvents"}}).kind, Kind::none);
    EXPECT_EQ(send({{"t", "alarmEvents"}, {"events", "x"}}).kind, Kind::none);
    EXPECT_FALSE(fs::exists(m_folder / "alarms.jsonl")) << "nothing written without events";
    // The inner braces build an array with one event object.
    EXPECT_EQ(send({{"t", "alarmEvents"},
                    {"events", {{{"id", "a"}, {"text", "Horko"}, {"at", 5}, {"kind", "raised"}}}}})
                  .kind,
              Kind::none);
    EXPECT_TRUE(fs::exists(m_folder / "alarms.jsonl"));
}

// This host is built without services, so no generator can be found for it. The messages go
// straight to answer(), and each type must give none.
TEST(ReportMessagesWithoutGenerator, EveryTypeDoesNothing) {
    OrvaneHost host(QvnProject(QvnProject::newProjectRoot(std::nullopt)));
    for (const char* type :
         {"reportsList", "reportNow", "reportFile", "openReports", "openReport", "alarmEvents"}) {
        EXPECT_EQ(OrvaneReportMessages::answer(host, type, {{"t", type}}, now).kind, Kind::none)
            << type;
    }
}

} // namespace
} // namespace tarvik
