/*
 * Covers the report generator from single values to finished files. Static helpers such as
 * aggregate, formatValue and csvField are checked alone, then the text and file name of a report,
 * then writing, scheduling, listing and fetching. Writing a report leaves three traces that the
 * tests compare: the file, the report's record in state.json and an audit entry. The last two
 * tests go the whole way from recorded samples to the finished rows. Definitions and samples
 * passed in use seconds or milliseconds as the called method expects; the state and the logs hold
 * milliseconds.
 */
#include "visualisation/OrvaneReports.h"

#include "visualisation/OrvaneReportPeriod.h"
#include "visualisation/OrvaneSampleReaders.h"

#include "core/visualisation/MixedHistory.h"
#include "core/visualisation/VisualisationTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Agg = OrvaneReportDef::Agg;
using Def = OrvaneReportDef;
using Sample = OrvaneHistorian::Sample;

constexpr const char* prague = "Europe/Prague";
constexpr double march3At6 = 1740978000; // 2025-03-03 06:00 in Prague (05:00 UTC)

class OrvaneReportsTest : public testing::VisualisationTest {
protected:
    // One average of a single variable with the boundary at 06:00, for the tests of scheduling and
    // writing.
    static Def daily(const std::string& id, Def::Format format = Def::Format::Csv) {
        return Def::make(id, "Denní " + id, Def::Schedule::Daily, "06:00", {},
                         {Def::Item{"1.0", "Teplota", Agg::Avg}}, format, false);
    }
    // A finished result that needs no history: an eight-hour shift from 06:00 to 14:00, created 65
    // seconds after its end. Row n has the value 11.5 + n and 9 + n samples.
    static OrvaneReportResult result(const std::string& name, int rowCount = 2) {
        OrvaneReportResult report;
        report.def = Def::make("r1", name, Def::Schedule::Shift, "00:00", {"06:00"}, {},
                               Def::Format::Pdf, false);
        report.from = march3At6;
        report.to = march3At6 + 8 * 3600;
        report.created = march3At6 + 8 * 3600 + 65;
        for (int i = 0; i < rowCount; ++i) {
            report.rows.push_back({"Řádek " + std::to_string(i + 1), Agg::Max, 12.5 + i, 10 + i});
        }
        report.alarms = 3;
        report.auditEntries = 7;
        return report;
    }
    // Every call builds a new audit log object over the same folder.
    std::shared_ptr<OrvaneReports> reports() {
        return pragueReports(std::make_shared<OrvaneAudit>("p", m_folder));
    }
    // Reads the file on disk, so it shows what a restarted generator would find.
    json state() { return json::parse(contents(m_folder / "reports" / "state.json")); }
};

// The period is 0 to 20. A value holds until the next sample, and the average weighs each by the
// time it held: with 5 from before and 7 at 10 it is (5 * 10 + 7 * 10) / 20 = 6. With no earlier
// value the time before the first sample does not count, which gives 7.
TEST_F(OrvaneReportsTest, AggregatesCarryTheEarlierValueIntoThePeriod) {
    const std::optional<double> none;
    const std::vector<Sample> one{{10, 7}};
    // The first sample lies exactly on the start, so the earlier value never holds inside the
    // period and must not affect the minimum or maximum.
    const std::vector<Sample> atStart{{0, 3}, {5, 4}};
    const std::vector<Sample> empty;
    const struct {
        const char* label;
        Agg agg;
        // The value in force before the period began, if there is one.
        std::optional<double> previous;
        const std::vector<Sample>& samples;
        std::optional<double> expected;
    } cases[] = {
        {"avg held from the start", Agg::Avg, 5, one, 6},
        {"avg from the first sample", Agg::Avg, none, one, 7},
        {"avg of the earlier value alone", Agg::Avg, 5, empty, 5},
        {"avg of nothing", Agg::Avg, none, empty, none},
        {"min with the earlier value", Agg::Min, 5, one, 5},
        {"min without it at the start", Agg::Min, 100, atStart, 3},
        {"max without it at the start", Agg::Max, 100, atStart, 4},
        {"min of the earlier value alone", Agg::Min, 5, empty, 5},
        {"max of nothing", Agg::Max, none, empty, none},
        {"last sample", Agg::Last, 5, atStart, 4},
        {"last earlier value", Agg::Last, 5, empty, 5},
        {"last of nothing", Agg::Last, none, empty, none},
        {"sum of samples only", Agg::Sum, 100, atStart, 7},
        {"sum of nothing", Agg::Sum, 5, empty, 0},
        {"count", Agg::Count, 5, atStart, 2},
        {"count of nothing", Agg::Count, none, empty, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneReports::aggregate(c.agg, c.previous, c.samples, 0, 20), c.expected)
            << c.label;
    }
    // A single sample at the very end has no span to weigh: its own value.
    EXPECT_EQ(OrvaneReports::aggregate(Agg::Avg, none, {{20, 9}}, 0, 20), 9);
}

// Numbers get a decimal comma and at most three decimals without trailing zeros. A value that
// rounds to zero loses its minus sign, large ones are written without an exponent, and missing or
// non-finite ones become a dash.
TEST_F(OrvaneReportsTest, ValuesAndFieldsAsTheReportsWriteThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<double> value;
        const char* text;
    } values[] = {
        {12.5, "12,5"},
        {3, "3"},
        {1234.5678, "1234,568"},
        {1234.56789, "1234,568"},
        {-0.0004, "0"},
        {-0.00001, "0"},
        {-2.5, "-2,5"},
        {0, "0"},
        {1e20, "100000000000000000000"},
        {nan, "–"},
        {std::numeric_limits<double>::infinity(), "–"},
        {std::nullopt, "–"},
    };
    for (const auto& c : values) {
        EXPECT_EQ(OrvaneReports::formatValue(c.value), c.text);
    }
    // A field is quoted when it holds a semicolon, a quote or a line feed, and quotes inside are
    // doubled. A lone carriage return does not cause quoting.
    const struct {
        const char* text;
        const char* field;
    } fields[] = {
        {"Teplota", "Teplota"},           {"a;b", "\"a;b\""},
        {"palec 2\"", "\"palec 2\"\"\""}, {"dva\nřádky", "\"dva\nřádky\""},
        {"bez\rnového", "bez\rnového"},
    };
    for (const auto& c : fields) {
        EXPECT_EQ(OrvaneReports::csvField(c.text), c.field);
    }
    EXPECT_EQ(OrvaneReports::czechDate(march3At6, prague), "03.03.2025 06:00");
    // Keys come out sorted, and an invalid byte is replaced by U+FFFD; by default the JSON library
    // throws when asked to write one.
    EXPECT_EQ(OrvaneReports::jsonText(json{{"b", 1}, {"a", "\xff"}}),
              "{\"a\":\"\xEF\xBF\xBD\",\"b\":1}");
}

TEST_F(OrvaneReportsTest, CsvTextLinesEndInCrLf) {
    OrvaneReportResult report = result("Směna; A", 2);
    // A row without a value keeps its sample count and shows a dash in the value column.
    report.rows[1].value.reset();
    report.rows[1].label = "1.0";
    // The name is quoted for its semicolon, an empty line separates the three blocks, and the last
    // line ends in CR LF as well. The creation time of 14:01:05 is cut to the minute.
    EXPECT_EQ(report.csvText(prague), "Report;\"Směna; A\"\r\n"
                                      "Od;03.03.2025 06:00\r\n"
                                      "Do;03.03.2025 14:00\r\n"
                                      "Vytvořeno;03.03.2025 14:01\r\n"
                                      "\r\n"
                                      "Proměnná;Funkce;Hodnota;Vzorků\r\n"
                                      "Řádek 1;Maximum;12,5;10\r\n"
                                      "1.0;Maximum;–;11\r\n"
                                      "\r\n"
                                      "Alarmy v období;3\r\n"
                                      "Záznamy auditu v období;7\r\n");
}

// Blanks around the name and dots at its start are dropped, and characters that are special in
// paths become dashes. If nothing is left, the id goes through the same steps, so "../x" ends as
// "-x"; if that is empty as well, the name is "report". The start of the period follows, with a
// dash in place of the colon.
TEST_F(OrvaneReportsTest, FileNamesAreSafeAndFetchable) {
    const struct {
        const char* name;
        const char* id;
        const char* file;
    } cases[] = {
        {"Směna A", "r1", "Směna A 2025-03-03 06-00.pdf"},
        {"a/b:c", "r1", "a-b-c 2025-03-03 06-00.pdf"},
        {" \t*?\"<>|\\ ", "r1", "------- 2025-03-03 06-00.pdf"},
        {" \t ", "r1", "r1 2025-03-03 06-00.pdf"},
        {".hidden", "r1", "hidden 2025-03-03 06-00.pdf"},
        {" . .. x ", "r1", "x 2025-03-03 06-00.pdf"},
        {"...", "../x", "-x 2025-03-03 06-00.pdf"},
        {"...", "..", "report 2025-03-03 06-00.pdf"},
    };
    for (const auto& c : cases) {
        OrvaneReportResult report = result(c.name);
        report.def.id = c.id;
        EXPECT_EQ(report.fileName("pdf", prague), c.file) << c.name;
    }
    // A name too long for a file is cut between two characters, and the file can be written.
    std::string longName;
    // 200 letters of two bytes each make 400 bytes, well over the 255 that common file systems
    // allow for one name.
    for (int i = 0; i < 200; ++i) {
        longName += "ž";
    }
    const std::string name = result(longName).fileName("csv", prague);
    EXPECT_LE(name.size(), 255u);
    // The lower bound makes sure the name is not cut much shorter than needed.
    EXPECT_GT(name.size(), 240u);
    EXPECT_EQ(name.substr(0, 4), "žž");
    // The time and the ending survive the cut; only the report's own name is shortened.
    EXPECT_EQ(name.substr(name.size() - 21), " 2025-03-03 06-00.csv");
    EXPECT_EQ(name.size() % 2, 1u) << "whole two-byte letters and the 21-byte tail";
    // Creating the file shows that the file system really accepts the name.
    std::ofstream(m_folder / name) << "x";
    EXPECT_TRUE(fs::exists(m_folder / name));
}

// runDue compares the end of the latest complete period with the "to" stored for each report id
// and writes a file when a newer period has ended. The calls share one generator and build on the
// state left by the previous ones, so their order matters.
TEST_F(OrvaneReportsTest, DueSequenceWritesOneFilePerEndedPeriod) {
    const auto generator = reports();
    const Def def = daily("d");
    const Def manual = Def::make("m", std::nullopt, Def::Schedule::Manual, "06:00", {}, {},
                                 Def::Format::Csv, false);
    const double day = 86400;
    // 08:00 on Monday 3 March, two hours after the daily boundary.
    const double monday8 = march3At6 + 2 * 3600;

    // First sight: only the end of the period that has just ended is kept.
    EXPECT_TRUE(generator->runDue({manual, def}, monday8).empty());
    // The manual report leaves no entry. The stored end is in milliseconds, while runDue takes
    // seconds.
    EXPECT_EQ(state(), (json{{"d", {{"to", march3At6 * 1000}}}}));
    // An hour later the latest boundary is still the stored one, so nothing is written.
    EXPECT_TRUE(generator->runDue({manual, def}, monday8 + 3600).empty());

    // The next boundary writes one file, and the id's value becomes the report record.
    const auto written = generator->runDue({manual, def}, monday8 + day);
    ASSERT_EQ(written.size(), 1u);
    // The file is named after the start of its period, not after the day on which it is written.
    EXPECT_EQ(written[0], m_folder / "reports" / "Denní d 2025-03-03 06-00.csv");
    const json record = state().at("d");
    EXPECT_EQ(record.at("from"), march3At6 * 1000);
    EXPECT_EQ(record.at("to"), (march3At6 + day) * 1000);
    EXPECT_EQ(record.at("file"), "Denní d 2025-03-03 06-00.csv");
    EXPECT_EQ(record.at("at"), (monday8 + day) * 1000);
    // Nothing was recorded for the variable, so the average is null with 0 samples, yet the report
    // is still made.
    EXPECT_EQ(record.at("rows"), json::parse(R"([{"agg":"avg","label":"Teplota","samples":0,
                                                  "value":null}])"));
    EXPECT_FALSE(state().contains("m"));
    // A new audit object over the same folder reads the entry back from disk.
    const auto audited = OrvaneAudit("p", m_folder).entries(10, 0, 1e15);
    ASSERT_EQ(audited.size(), 1u);
    // Scheduled reports are entered under the planner's name; "to" is the file and "key" the
    // report's id.
    EXPECT_EQ(audited[0], (json{{"action", "report_vytvoren"},
                                {"at", (monday8 + day) * 1000},
                                {"key", "d"},
                                {"to", "Denní d 2025-03-03 06-00.csv"},
                                {"user", "Plánovač"}}));

    // A stale end several periods old writes one file, for the latest complete period.
    generator->saveState(json{{"d", {{"to", 0}, {"keep", true}}}, {"x", "odd"}});
    // Now is 8 March 08:00, so the latest complete period began on 7 March at 06:00. The periods
    // missed in between get no files of their own.
    const auto caughtUp = generator->runDue({def}, monday8 + 5 * day);
    ASSERT_EQ(caughtUp.size(), 1u);
    EXPECT_EQ(caughtUp[0].filename(), "Denní d 2025-03-07 06-00.csv");
    // Writing moved the stored end forward, so the same period does not fall due again.
    EXPECT_TRUE(generator->runDue({def}, monday8 + 5 * day + 60).empty());
    EXPECT_EQ(state().at("x"), "odd") << "entries of other reports stay";

    // Manual reports never fall due.
    EXPECT_TRUE(generator->runDue({manual}, monday8 + 30 * day).empty());
    EXPECT_FALSE(state().contains("m"));
}

// The mark is added when the file is written; csvText itself does not contain it.
TEST_F(OrvaneReportsTest, CsvFilesStartWithTheByteOrderMark) {
    const auto generator = reports();
    // This first report asks for PDF; the copy below differs only in its format.
    const auto file = generator->write(result("Směna A"), "Operátor");
    ASSERT_TRUE(file);
    const OrvaneReportResult report = result("Směna A");
    OrvaneReportResult csv = report;
    csv.def.format = Def::Format::Csv;
    const auto csvFile = generator->write(csv, "Operátor");
    ASSERT_TRUE(csvFile);
    EXPECT_EQ(csvFile->filename(), "Směna A 2025-03-03 06-00.csv");
    // The expected text comes from the PDF variant, so the format has no effect on csvText.
    EXPECT_EQ(contents(*csvFile), "\xEF\xBB\xBF" + report.csvText(prague));
}

// When the PDF cannot be written, write() falls back to CSV under the same name, and the caller
// learns of it only from the returned path.
TEST_F(OrvaneReportsTest, FolderAtThePdfPathYieldsCsv) {
    const auto generator = reports();
    const OrvaneReportResult report = result("Směna A");
    // The folder has something inside, so it cannot simply be replaced by a file.
    fs::create_directories(m_folder / "reports" / "Směna A 2025-03-03 06-00.pdf" / "inside");
    const auto file = generator->write(report, "Operátor");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), "Směna A 2025-03-03 06-00.csv");
    // The state names the file actually written, not the one asked for.
    EXPECT_EQ(state().at("r1").at("file"), "Směna A 2025-03-03 06-00.csv");

    // A report that cannot be written at all changes neither the state nor the audit log.
    fs::create_directories(m_folder / "reports" / "Jiný 2025-03-03 06-00.csv");
    OrvaneReportResult blocked = result("Jiný");
    blocked.def.id = "r2";
    // With CSV asked for from the start there is no further format to fall back to.
    blocked.def.format = Def::Format::Csv;
    EXPECT_FALSE(generator->write(blocked, "Operátor"));
    EXPECT_FALSE(state().contains("r2"));
    // The single entry belongs to the first report, which did get written.
    EXPECT_EQ(OrvaneAudit("p", m_folder).entries(10, 0, 1e15).size(), 1u);
}

// Only regular files ending in .pdf or .csv, in either case, are listed; a folder named like a
// report, other files and the state are left out.
TEST_F(OrvaneReportsTest, ListsReportFilesNewestFirst) {
    const auto generator = reports();
    const fs::path folder = m_folder / "reports";
    // The folder does not exist yet, which gives an empty list and no error.
    EXPECT_TRUE(generator->files().empty());
    fs::create_directories(folder / "dir.pdf");
    const auto now = fs::file_time_type::clock::now();
    int age = 0;
    for (const char* name : {"b.pdf", "A.CSV", "notes.txt", "state.json"}) {
        std::ofstream(folder / name) << "12345";
        // Setting the times by hand makes b.pdf one hour old and A.CSV two, so the order does not
        // depend on how fast the files were created.
        fs::last_write_time(folder / name, now - std::chrono::hours(++age));
    }
    const json files = generator->files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].at("file"), "b.pdf");
    EXPECT_EQ(files[1].at("file"), "A.CSV");
    EXPECT_EQ(files[1].at("size"), 5);
    // Times are in milliseconds, so one hour is 3,600,000; the tolerance of 1 absorbs rounding.
    EXPECT_NEAR(files[0].at("at").get<double>() - files[1].at("at").get<double>(), 3'600'000, 1);

    generator->saveState(json{{"a", {{"to", 1}}}, {"b", {{"to", 2}, {"file", "b.pdf"}}}});
    // The extra fields are merged over the message, so an id among them wins over the first
    // argument.
    const json message = generator->listMessage("q", json{{"id", "replaced"}, {"ok", true}});
    EXPECT_EQ(message.at("t"), "reports");
    EXPECT_EQ(message.at("id"), "replaced");
    EXPECT_EQ(message.at("ok"), true);
    EXPECT_EQ(message.at("files"), files);
    // "a" holds only an end, the state runDue leaves at first sight of a report; without a file it
    // is not listed under "last".
    EXPECT_EQ(message.at("last"), (json{{"b", {{"to", 2}, {"file", "b.pdf"}}}}));
}

// A name must be a plain file name of an existing regular file in the folder. Separators of both
// kinds, a leading dot and a zero byte are refused.
TEST_F(OrvaneReportsTest, FileUrlRefusesNamesLeadingElsewhere) {
    const auto generator = reports();
    fs::create_directories(m_folder / "reports" / "sub");
    std::ofstream(m_folder / "reports" / "a.csv") << "x";
    // This file and x.csv outside the folder really exist, so their refusal comes from the name
    // and not from a missing file.
    std::ofstream(m_folder / "reports" / ".hidden.csv") << "x";
    std::ofstream(m_folder / "x.csv") << "x";
    for (const std::string& name :
         std::vector<std::string>{"", "../x.csv", "a/b.csv", "a\\b.csv", ".hidden.csv",
                                  "missing.csv", "sub", std::string("a.csv\0x", 7)}) {
        EXPECT_FALSE(generator->fileURL(name)) << name;
    }
    EXPECT_EQ(generator->fileURL("a.csv"), m_folder / "reports" / "a.csv");
}

TEST_F(OrvaneReportsTest, GeneratesFromHistoryAlarmsAndAudit) {
    const std::string id = freshProjectID();
    // The shared generator belongs to the project id for the whole process, so a fresh id keeps
    // other tests' instances and files out.
    const auto generator = OrvaneReports::shared(id);
    EXPECT_EQ(OrvaneReports::shared(id), generator);
    EXPECT_EQ(generator->directory(), OrvaneHistorian::directory(id) / "reports");
    generator->setTimeZone(prague);
    const double from = march3At6;
    const double to = march3At6 + 86400;

    const auto historian = OrvaneHistorian::forProject(id);
    ASSERT_TRUE(historian);
    // The log that covers "1.0" is set up before the first value is recorded.
    historian->setLogs({OrvaneLog::make("log", "", {"1.0"}, OrvaneLog::Mode::Change, 1, 0, 3650)},
                       from - 3600);
    // Recorded an hour before the period, so it is no sample of it but the value in force at its
    // start. It holds for the first 12 hours and 7 for the other 12, hence an average of 6 from
    // one sample.
    historian->record({{"1.0", 5}}, from - 3600);
    historian->record({{"1.0", 7}}, from + 43200);
    // Lies after the end; if it were read, the maximum would be 9 instead of 7.
    historian->record({{"1.0", 9}}, to + 60);

    // One alarm falls inside the period and one ten seconds after it, so the report counts 1.
    OrvaneAlarmLog(OrvaneHistorian::directory(id) / "alarms.jsonl")
        .append({json{{"kind", "raised"}, {"at", (from + 10) * 1000}, {"id", "a"}},
                 json{{"kind", "raised"}, {"at", (to + 10) * 1000}, {"id", "b"}}});
    OrvaneAudit audit(id);
    // An entry exactly on the start counts, one a second earlier does not.
    audit.append(json{{"at", from * 1000}, {"action", "login"}});
    audit.append(json{{"at", (from - 1) * 1000}, {"action", "login"}});

    const Def def =
        Def::make("den", "Den", Def::Schedule::Daily, "06:00", {},
                  {Def::Item{"1.0", std::nullopt, Agg::Avg}, Def::Item{"1.0", "Max", Agg::Max},
                   Def::Item{"2.0", "Nic", Agg::Sum}},
                  Def::Format::Csv, false);
    // One hour after the boundary, so generate() works out 3 March 06:00 to 4 March 06:00 by
    // itself.
    const auto file = generator->generate(def, to + 3600, "Operátor");
    ASSERT_TRUE(file);
    EXPECT_EQ(contents(*file), "\xEF\xBB\xBF"
                               "Report;Den\r\n"
                               "Od;03.03.2025 06:00\r\n"
                               "Do;04.03.2025 06:00\r\n"
                               "Vytvořeno;04.03.2025 07:00\r\n"
                               "\r\n"
                               "Proměnná;Funkce;Hodnota;Vzorků\r\n"
                               "1.0;Průměr;6;1\r\n"
                               "Max;Maximum;7;1\r\n"
                               "Nic;Součet;0;0\r\n"
                               "\r\n"
                               "Alarmy v období;1\r\n"
                               "Záznamy auditu v období;1\r\n");
}

TEST_F(OrvaneReportsTest, RowsAreThoseOfEachKeyReadAlone) {
    // Keys read side by side, here in one pass over the table, must give every summary exactly
    // what the samples of each key read alone give: rows written out of time order, a key of
    // two logs, gaps, two values at one moment, samples on the period's ends, keys with an
    // earlier sample only or with nothing.
    std::shared_ptr<OrvaneHistorian> historian = OrvaneHistorian::open(m_folder / "h.sqlite");
    ASSERT_TRUE(historian);
    const double from = march3At6;
    const double to = march3At6 + 86400;
    const std::vector<std::string> keys = testing::recordMixedHistory(*historian, from);
    std::vector<Def::Item> items;
    // The keys are deliberately out of order, and each is asked for with all six aggregates, so
    // several rows must draw on the same samples.
    for (const char* key : {"k3", "dup", "early", "none", "k0", "k1", "k2", "k4", "k5"}) {
        for (const Agg agg : {Agg::Avg, Agg::Min, Agg::Max, Agg::Last, Agg::Sum, Agg::Count}) {
            items.push_back({key, std::nullopt, agg});
        }
    }
    // These keys repeat with another label, which must not change their values.
    for (const std::string& key : keys) {
        items.push_back({key, "Průměr " + key, Agg::Avg});
    }
    // Built directly on the historian opened above, with no audit log.
    OrvaneReports generator(m_folder / "reports", historian, nullptr,
                            std::make_shared<OrvaneAlarmLog>(m_folder / "alarms.jsonl"));
    generator.setTimeZone(prague);
    const Def def =
        Def::make("r", "R", Def::Schedule::Manual, "00:00", {}, items, Def::Format::Csv, false);
    // The distinct keys in order of first appearance.
    std::vector<std::string> reportKeys;
    for (const Def::Item& item : items) {
        if (std::find(reportKeys.begin(), reportKeys.end(), item.key) == reportKeys.end()) {
            reportKeys.push_back(item.key);
        }
    }
    // A condition of the test: if a scan did not pay for these keys, generate() might read them
    // one by one and the single pass would go untested.
    ASSERT_TRUE(OrvaneSampleReaders(historian->url(), OrvaneHistorian::readerLimit)
                    .scanPays(reportKeys, from * 1000, to * 1000));
    // A manual report covers the 86400 seconds up to now. With to passed as now, that is exactly
    // from to to.
    ASSERT_TRUE(generator.generate(def, to, "Operátor"));

    const json rows = state()["r"]["rows"];
    ASSERT_EQ(rows.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Def::Item& item = items[i];
        // The reference is read for one key at a time. The range is in milliseconds, as are the
        // times in the samples.
        const auto alone = historian->samples(item.key, from * 1000, to * 1000);
        std::optional<double> earlier;
        if (alone.earlier) {
            earlier = alone.earlier->v;
        }
        const auto expected =
            OrvaneReports::aggregate(item.agg, earlier, alone.samples, from * 1000, to * 1000);
        const std::string name = item.key + " " + std::string(Def::rawValue(item.agg));
        EXPECT_EQ(rows[i]["label"], item.label.value_or(item.key)) << name;
        EXPECT_EQ(rows[i]["samples"], alone.samples.size()) << name;
        if (expected) {
            // Compared exactly: both ways must add the same numbers in the same order, and the
            // JSON library writes doubles so that they read back unchanged.
            EXPECT_EQ(rows[i]["value"].get<double>(), *expected) << name;
        } else {
            EXPECT_TRUE(rows[i]["value"].is_null()) << name;
        }
    }
    // The fixture holds what it is meant to.
    EXPECT_EQ(historian->samples("dup", from * 1000, to * 1000).samples.size(), 301u);
    EXPECT_EQ(historian->samples("k2", from * 1000, (from + 500) * 1000).samples.size(), 4u);
    // A range whose two ends coincide still finds the samples at that moment, so both ends are
    // inclusive, and the two values keep their order.
    EXPECT_EQ(historian->samples("k5", (from + 3600) * 1000, (from + 3600) * 1000).samples,
              (std::vector<Sample>{{(from + 3600) * 1000, 1}, {(from + 3600) * 1000, 1.5}}));
    EXPECT_EQ(historian->samples("early", from * 1000, to * 1000).earlier,
              (Sample{(from - 3600) * 1000, 4}));
}

} // namespace
} // namespace tarvik
