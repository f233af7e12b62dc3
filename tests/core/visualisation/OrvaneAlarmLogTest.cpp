/*
 * Exercises a file of raised alarms, one JSON object per line, through its two operations: append,
 * which filters and trims events, and count, which tallies the raises of a period. The append
 * tests compare the exact bytes written, or see that nothing was created. The count test writes
 * its lines with OrvaneAudit::appendBytes instead, so it can also feed lines that append would
 * refuse.
 */
#include "visualisation/OrvaneAlarmLog.h"

#include "visualisation/OrvaneAudit.h"

#include "core/visualisation/VisualisationTestSupport.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class OrvaneAlarmLogTest : public testing::VisualisationTest {};

TEST_F(OrvaneAlarmLogTest, KeepsRaisedEventsWithTheirTextsCut) {
    OrvaneAlarmLog log(m_folder / "project" / "alarms.jsonl");
    // 199 letters and one four-byte character make 200 characters, so the cut drops "more" but
    // must not split the last character's bytes.
    const std::string longID = std::string(199, 'i') + "\xF0\x9F\x94\xA5" + "more";
    // Of the six entries only the first and the fifth stay: an entry needs the kind "raised" and a
    // numeric time. The fifth shows that a missing or non-string text becomes an empty string.
    log.append({json{{"kind", "raised"}, {"at", 1000}, {"id", longID}, {"text", "Teplota"},
                     {"level", "alarm"}, {"mail", true}},
                json{{"kind", "cleared"}, {"at", 2000}, {"id", "a"}},
                json{{"at", 3000}, {"id", "b"}},
                json{{"kind", "raised"}, {"at", "4000"}, {"id", "c"}},
                json{{"kind", "raised"}, {"at", 5000.25}, {"text", 5}},
                json(7)});
    EXPECT_EQ(contents(log.file()),
              R"({"at":1000,"id":")" + std::string(199, 'i') + "\xF0\x9F\x94\xA5" +
                  R"(","level":"alarm","text":"Teplota"})" "\n"
                  R"({"at":5000.25,"id":"","level":"","text":""})" "\n");
}

TEST_F(OrvaneAlarmLogTest, FullyRefusedCallCreatesNoFile) {
    OrvaneAlarmLog log(m_folder / "project" / "alarms.jsonl");
    log.append({json{{"kind", "cleared"}, {"at", 1}}, json{{"at", 1}}});
    log.append({});
    // Not even the folder appears, so it must not be made before an event has been accepted.
    EXPECT_FALSE(fs::exists(log.file().parent_path()));
}

TEST_F(OrvaneAlarmLogTest, CountsDistinctRaisesWithTheFiveSecondRule) {
    const fs::path file = m_folder / "alarms.jsonl";
    const double ten = 36'000'000; // 10:00:00.000 as milliseconds of the day
    std::string lines;
    for (const json& line : {
             json{{"at", ten}, {"id", "a"}},
             json{{"at", ten + 4999}, {"id", "a"}, {"kind", "raised"}}, // the same raise
             json{{"at", ten + 9000}, {"id", "a"}},   // 9 s after the last counted one
             json{{"at", ten + 100}, {"id", "b"}},
             json{{"at", ten + 5100}, {"id", "b"}},   // 5 s after: counts
             json{{"at", ten + 200}, {"text", "T"}},
             json{{"at", ten + 300}, {"text", "T"}},  // the same by its text
             json{{"at", ten + 400}},
             json{{"at", ten + 500}},                 // neither id nor text: never merged
             json{{"at", ten + 600}, {"id", "c"}, {"kind", "cleared"}},
             json{{"at", ten + 700}, {"id", "d"}, {"kind", 3}},
             json{{"at", "x"}, {"id", "e"}},
         }) {
        lines += line.dump() + "\n";
    }
    lines += "garbage\n\n";
    ASSERT_TRUE(OrvaneAudit::appendBytes(file, lines));
    OrvaneAlarmLog log(file);
    // Two for "a", two for "b", one for "T", two without id and text, and "d", whose non-string
    // kind does not exclude it.
    EXPECT_EQ(log.count(ten, ten + 10000), 8);
    // The start belongs to the period, the end does not.
    EXPECT_EQ(log.count(ten + 9000, ten + 9001), 1);
    EXPECT_EQ(log.count(ten + 8000, ten + 9000), 0);
    EXPECT_EQ(OrvaneAlarmLog(m_folder / "missing.jsonl").count(0, 1e15), 0);
}

} // namespace
} // namespace tarvik
