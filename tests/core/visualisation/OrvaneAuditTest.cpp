/*
 * Exercises the audit trail of a project, a file with one JSON object per line. Entries pass
 * through append, which checks, trims and writes them; entries reads a period back newest first,
 * and queryReply wraps such a reading in a JSON answer for a page. Tests that need damaged or very
 * many lines bypass append and write raw bytes with appendBytes. Nearly all tests take a fresh
 * project ID, so they start without a file.
 */
#include "visualisation/OrvaneAudit.h"

#include "visualisation/OrvaneHistorian.h"

#include "core/visualisation/VisualisationTestSupport.h"

#include <limits>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class OrvaneAuditTest : public testing::VisualisationTest {};

TEST_F(OrvaneAuditTest, CutsCountUserPerceivedCharacters) {
    const struct {
        const char* text;
        std::size_t count;
        const char* cut;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"ab", 5, "ab"},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDxyz", 2, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx"},
        {"c\xCC\x8C" "e\xCC\x81" "x", 2, "c\xCC\x8C" "e\xCC\x81"}, // letters with combining accents
        {"\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
        {"\xF0\x9F\x98\x80!", 1, "\xF0\x9F\x98\x80"},
        {"žluťoučký", 4, "žluť"},
        {"abc", 0, ""},
    };
    // A base character and the marks that follow it count as one: the eight bytes before "xyz" are
    // a single character, so a count of 2 reaches the x. A text shorter than the count comes back
    // whole.
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneAudit::firstCharacters(c.text, c.count), c.cut) << c.text;
    }
}

TEST_F(OrvaneAuditTest, WritesOnlyTheSevenMembersInSortedCompactLines) {
    const std::string id = freshProjectID();
    OrvaneAudit audit(id);
    EXPECT_EQ(audit.file(), OrvaneHistorian::directory(id) / "audit.jsonl");
    EXPECT_FALSE(fs::exists(audit.file()));

    const std::string longAction(70, 'a');
    // 499 letters plus one four-byte character make exactly the 500 characters a key may have, so
    // "tail" goes and the last character stays whole.
    const std::string longKey = std::string(499, 'k') + "\xF0\x9F\x98\x80" + "tail";
    EXPECT_TRUE(audit.append(json{{"t", "audit"}, {"at", 1000.5}, {"action", longAction},
                                  {"key", longKey}, {"from", 5}, {"to", "včera"},
                                  {"reason", "Ruční zásah"}, {"extra", 1}}));
    // A user that is no string is written as an empty one, as is a missing user in the entry
    // above. An infinite "from" is left out, since JSON has no number for it.
    EXPECT_TRUE(audit.append(json{{"at", 2000}, {"action", "login"}, {"user", 7},
                                  {"from", std::numeric_limits<double>::infinity()}}));
    EXPECT_EQ(contents(audit.file()),
              R"({"action":")" + std::string(64, 'a') + R"(","at":1000.5,"from":5,"key":")" +
                  std::string(499, 'k') + "\xF0\x9F\x98\x80" +
                  R"(","reason":"Ruční zásah","to":"včera","user":""})" "\n"
                  R"({"action":"login","at":2000,"user":""})" "\n");
}

TEST_F(OrvaneAuditTest, RefusedEntriesWriteNothing) {
    OrvaneAudit audit(freshProjectID());
    // An entry must be an object with a finite numeric time and a non-empty string as its action;
    // each case breaks one of these.
    const json refused[] = {
        json{{"action", "x"}},
        json{{"at", "1000"}, {"action", "x"}},
        json{{"at", 1000}, {"action", ""}},
        json{{"at", 1000}, {"action", 5}},
        json{{"at", std::numeric_limits<double>::quiet_NaN()}, {"action", "x"}},
        json::array({1, 2}),
    };
    for (const json& entry : refused) {
        EXPECT_FALSE(audit.append(entry)) << entry;
    }
    EXPECT_FALSE(fs::exists(audit.file()));
    // Refusal comes before any folder is made, so a bad entry leaves no trace on disk.
    EXPECT_FALSE(fs::exists(audit.file().parent_path()));

    // A folder where the file should be is a failure, reported as one.
    fs::create_directories(audit.file());
    EXPECT_FALSE(audit.append(json{{"at", 1}, {"action", "x"}}));
}

TEST_F(OrvaneAuditTest, EntriesComeNewestFirstInAStableOrder) {
    OrvaneAudit audit(freshProjectID(), m_folder / "given");
    EXPECT_EQ(audit.file(), m_folder / "given" / "audit.jsonl");
    // Three entries share the time 30, written as b, d, f with others between them, to show how
    // ties are ordered.
    for (const auto& [at, action] : std::vector<std::pair<double, std::string>>{
             {10, "a"}, {30, "b"}, {20, "c"}, {30, "d"}, {40, "e"}, {30, "f"}}) {
        ASSERT_TRUE(audit.append(json{{"at", at}, {"action", action}}));
    }
    // Lines another writer damaged are skipped without disturbing the rest.
    ASSERT_TRUE(OrvaneAudit::appendBytes(audit.file(),
                                         "not json\n[1]\n{\"action\":\"n\"}\n\n{\"at\":\"35\"}\n"));
    std::string order;
    for (const json& entry : audit.entries(10, 20, 40)) {
        order += entry.at("action").get<std::string>();
    }
    // Both ends of the period count, so e at 40 and c at 20 are in and a at 10 is out. Entries of
    // the same moment keep the order they were written in.
    EXPECT_EQ(order, "ebdfc");
    EXPECT_EQ(audit.entries(2, 0, 100).size(), 2u);
    EXPECT_TRUE(audit.entries(10, 40, 20).empty());
    EXPECT_TRUE(OrvaneAudit(freshProjectID()).entries(10, 0, 100).empty());
}

TEST_F(OrvaneAuditTest, QueryReplyGivesPagesTheNewest5000) {
    OrvaneAudit audit(freshProjectID());
    std::string lines;
    for (int i = 0; i < 6000; ++i) {
        lines += json{{"action", "a"}, {"at", i}, {"user", ""}}.dump() + "\n";
    }
    // One write for all 6000 lines; only reading is under test.
    ASSERT_TRUE(OrvaneAudit::appendBytes(audit.file(), lines));

    // Without a string id there is no reply at all, as the page could not match it to its
    // question.
    EXPECT_FALSE(audit.queryReply(json{{"from", 0}}, 1e13));
    EXPECT_FALSE(audit.queryReply(json{{"id", 4}}, 1e13));
    // An unusable "from" leaves the start open instead of failing the query. Of the times 0 to
    // 5999 the newest 5000 are 5999 down to 1000.
    const json reply = json::parse(*audit.queryReply(json{{"id", "q1"}, {"from", "x"}}, 1e13));
    EXPECT_EQ(reply.at("t"), "auditLog");
    EXPECT_EQ(reply.at("id"), "q1");
    ASSERT_EQ(reply.at("entries").size(), 5000u);
    EXPECT_EQ(reply.at("entries").front().at("at"), 5999);
    EXPECT_EQ(reply.at("entries").back().at("at"), 1000);

    // "to" defaults to the caller's now.
    const json early = json::parse(*audit.queryReply(json{{"id", "q2"}}, 9.5));
    // With now at 9.5 the times 0 to 9 qualify, which makes ten.
    EXPECT_EQ(early.at("entries").size(), 10u);
}

TEST_F(OrvaneAuditTest, ProjectIDOfOnlySeparatorsGoesToUnknown) {
    OrvaneAudit audit("/../.");
    // Nothing usable is left of the ID, and the fixed name keeps the file from landing outside the
    // Orvane folder.
    EXPECT_EQ(audit.file(), m_folder / "data" / "Tarvik" / "Orvane" / "unknown" / "audit.jsonl");
}

} // namespace
} // namespace tarvik
