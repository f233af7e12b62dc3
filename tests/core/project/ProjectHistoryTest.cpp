/*
 * Exercises ProjectHistory in a fresh temporary root and compares what it reports with the files
 * in the project's folder. The storage tests pass dates and the merge interval by hand, so results
 * do not depend on the time of the run. A save takes the bytes to store apart from the project
 * that gives the identity, which lets short made-up snapshots stand in for real ones. The change
 * tests need no files: base() builds the same small project twice, one copy is edited, and
 * changes() has to name the differences in a fixed order.
 */
#include "project/ProjectHistory.h"

#include "TestCatalog.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = ProjectHistory::Clock;

constexpr const char* kProjectID = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

// 2026-12-21 12:00:00.000 UTC
const Clock::time_point kStart = Clock::time_point(1'797'854'400s);

// Gives a minimal project text whose root carries the name, so two names give two different byte
// strings and a loaded version can be recognised by its NAME. The name goes in unescaped and must
// not hold quotes or backslashes.
std::string snapshot(const std::string& name) {
    return R"({"format":"tarvik-project","version":1,"root":{"name":"QVN_PROJ","attrs":[["NAME",")" +
           name +
           R"("]]}})"
           "\n";
}

// TARVIK_ID is the identity that picks the project's folder in the history.
QvnProject project(const std::string& id = kProjectID) {
    return QvnProject(XmlNode::make("QVN_PROJ", {{"NAME", "Semafor"}, {"TARVIK_ID", id}}));
}

// Replaces an existing file and closes it on return, so the history can read it at once. The
// parent folder has to exist.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ProjectHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_root = fs::temp_directory_path() / ("tarvik-history-" + std::to_string(random()));
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // This holds because kProjectID is a UUID and names its folder itself; for other identities
    // the name comes from ProjectHistory::folderName().
    fs::path folder() const { return m_root / kProjectID; }

    // The project is built anew with the same identity, so the bytes, note and date are what tells
    // saves apart. By default un-noted saves less than 60 s apart merge; tests that need separate
    // versions add notes or leave a larger gap.
    ProjectHistory::SaveResult save(ProjectHistory& history, const std::string& bytes,
                                    const std::string& note, Clock::time_point date,
                                    std::chrono::milliseconds interval = 60s) {
        QvnProject p = project();
        return history.save(bytes, p, note, date, interval);
    }

    // Gives the notes newest first, the order of versions(), as a compact way to see which
    // versions survived.
    std::vector<std::string> notes(const ProjectHistory& history) const {
        std::vector<std::string> found;
        for (const auto& v : history.versions(kProjectID)) {
            found.push_back(v.note);
        }
        return found;
    }

    fs::path m_root;
};

TEST_F(ProjectHistoryTest, StoresAVersionWithItsSummaryAndLoadsItBack) {
    ProjectHistory history(m_root);
    QvnProject p(XmlNode::make("QVN_PROJ", {{"NAME", "Semafor"}, {"TARVIK_ID", kProjectID}}));
    auto pages = XmlNode::make("PAGES");
    for (const char* caption : {"List 1", "*Makro", "List 2"}) {
        pages->append(XmlNode::make("PAGE", {{"CAPTION", caption}}));
    }
    auto modules = XmlNode::make("MODULES");
    // Four blocks go in, one of them on "*Makro" and one with an empty PAGE. The summary expected
    // below holds the counts 3 and 2, so not all blocks are counted.
    for (const char* page : {"List 1", "List 2", "*Makro", ""}) {
        modules->append(XmlNode::make("MODULE", {{"PAGE", page}}));
    }
    p.root()->append(pages);
    p.root()->append(modules);
    // The stored bytes are the project's own output, which makes the byte comparison after loading
    // meaningful.
    const std::string bytes = p.data(QvnProject::FileFormat::tarvik);
    // The 123 ms have to show up twice: as "-123" in the file name and as ".123Z" in the index.
    const auto date = kStart + 123ms;

    const auto result = history.save(bytes, p, "ručně", date, 0s);
    ASSERT_EQ(result.outcome, ProjectHistory::SaveOutcome::stored);
    const ProjectHistory::Version expected{"20261221-120000-123.qvn",
                                           date,
                                           "ručně",
                                           "Semafor",
                                           3,
                                           2,
                                           static_cast<std::int64_t>(bytes.size())};
    EXPECT_EQ(result.version, expected);
    EXPECT_EQ(history.versions(kProjectID), std::vector<ProjectHistory::Version>{expected});

    const auto loaded = history.load(expected, kProjectID);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->data(QvnProject::FileFormat::tarvik), bytes);

    // The index is plain JSON with ISO 8601 dates.
    std::ifstream index(folder() / "index.json");
    const std::string text{std::istreambuf_iterator<char>(index), {}};
    EXPECT_NE(text.find("\"2026-12-21T12:00:00.123Z\""), std::string::npos) << text;
}

TEST_F(ProjectHistoryTest, SavingTheSameBytesTwiceStoresOneVersion) {
    ProjectHistory history(m_root);
    EXPECT_EQ(save(history, snapshot("A"), "", kStart).outcome,
              ProjectHistory::SaveOutcome::stored);
    // The bytes alone decide: neither the new note nor ten minutes' distance makes this a version,
    // and the note is dropped along with the save.
    const auto again = save(history, snapshot("A"), "poznámka", kStart + 10min);
    EXPECT_EQ(again.outcome, ProjectHistory::SaveOutcome::unchanged);
    EXPECT_EQ(again.version, std::nullopt);
    EXPECT_EQ(notes(history), std::vector<std::string>{""});
}

TEST_F(ProjectHistoryTest, UnnotedVersionsWithinTheMergeWindowAreReplaced) {
    struct Case {
        const char* label;
        const char* firstNote;
        const char* secondNote;
        Clock::duration gap;
        std::chrono::milliseconds interval;
        std::vector<std::string> expectedNotes; // newest first
    };
    // Two versions merge when both lack a note and the gap is smaller than the interval: 59 s
    // merges, exactly 60 s does not. An interval of zero switches merging off.
    const Case cases[] = {
        {"both un-noted, inside", "", "", 59s, 60s, {""}},
        {"both un-noted, at the edge", "", "", 60s, 60s, {"", ""}},
        {"both un-noted, outside", "", "", 61s, 60s, {"", ""}},
        {"older one noted", "ručně", "", 1s, 60s, {"", "ručně"}},
        {"newer one noted", "", "ručně", 1s, 60s, {"ručně", ""}},
        {"no window", "", "", 1s, 0s, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The root goes too, so each case starts without an index and the history has to make its
        // folders itself.
        fs::remove_all(m_root);
        ProjectHistory history(m_root);
        const auto first = save(history, snapshot("A"), c.firstNote, kStart, c.interval);
        const auto second = save(history, snapshot("B"), c.secondNote, kStart + c.gap, c.interval);
        ASSERT_EQ(second.outcome, ProjectHistory::SaveOutcome::stored);
        EXPECT_EQ(notes(history), c.expectedNotes);
        EXPECT_EQ(history.versions(kProjectID).front(), *second.version);
        // A replaced version leaves no file behind.
        EXPECT_EQ(fs::exists(folder() / first.version->id), c.expectedNotes.size() == 2);
    }
}

TEST_F(ProjectHistoryTest, PruningPrefersUnnotedVersionsAndKeepsTheNewOne) {
    struct Case {
        const char* label;
        std::vector<std::string> notes; // saved oldest first
        std::vector<std::string> kept;  // newest first
    };
    // Each case saves five versions against a limit of 4, so one has to go. In the first, the
    // un-noted ones are the second and the fourth, and the older of them goes. In the last, the
    // new version is the sole un-noted one but is spared, so the noted "a" goes instead.
    const Case cases[] = {
        {"oldest un-noted goes", {"a", "", "b", "", "c"}, {"c", "", "b", "a"}},
        {"all noted: oldest goes", {"a", "b", "c", "d", "e"}, {"e", "d", "c", "b"}},
        {"only the new one un-noted", {"a", "b", "c", "d", ""}, {"", "d", "c", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(m_root);
        ProjectHistory history(m_root, 4);
        std::vector<ProjectHistory::Version> stored;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            // The saves are one minute apart, exactly the default interval, where merging no
            // longer applies. Closer together, un-noted neighbours could merge and upset the
            // count.
            const auto result = save(history, snapshot("v" + std::to_string(i)), c.notes[i],
                                     kStart + std::chrono::minutes(i));
            ASSERT_EQ(result.outcome, ProjectHistory::SaveOutcome::stored);
            stored.push_back(*result.version);
        }
        EXPECT_EQ(notes(history), c.kept);
        std::size_t files = 0;
        for (const auto& v : stored) {
            files += fs::exists(folder() / v.id) ? 1 : 0;
        }
        EXPECT_EQ(files, c.kept.size()) << "pruned versions leave no file";
    }
}

TEST_F(ProjectHistoryTest, AFailedWriteIsReportedAndRemovesNothing) {
    // With a limit of 2 and a third save 10 s after the second, a successful save would have old
    // versions to remove, both by merging and by pruning. That is what makes the failure below a
    // test of the order: write first, remove after.
    ProjectHistory history(m_root, 2);
    save(history, snapshot("A"), "", kStart);
    save(history, snapshot("B"), "", kStart + 5min);
    const auto before = history.versions(kProjectID);
    // A folder where the new snapshot should go makes the write fail, even for root.
    const auto date = kStart + 5min + 10s;
    // The name has to match the date exactly: 12:00:00 plus 5 min 10 s gives "120510". The inner
    // "x" keeps the folder from being empty.
    fs::create_directories(folder() / "20261221-120510-000.qvn" / "x");

    const auto result = save(history, snapshot("C"), "", date);
    EXPECT_EQ(result.outcome, ProjectHistory::SaveOutcome::failed);
    EXPECT_EQ(result.version, std::nullopt);
    // Neither the version inside the merge window nor the oldest one (over the limit) was lost.
    EXPECT_EQ(history.versions(kProjectID), before);
    // Being listed is not enough; the snapshot files have to load as well.
    for (const auto& v : before) {
        EXPECT_TRUE(history.load(v, kProjectID)) << v.id;
    }
}

TEST_F(ProjectHistoryTest, AFolderThatCannotBeMadeIsAFailure) {
    // A plain file stands where the history's root should be, so no folder can be made there or
    // below.
    writeText(m_root / "file", "");
    ProjectHistory history(m_root / "file");
    EXPECT_EQ(save(history, snapshot("A"), "", kStart).outcome,
              ProjectHistory::SaveOutcome::failed);
}

TEST_F(ProjectHistoryTest, SavesWithinOneMillisecondGetTheirOwnFiles) {
    ProjectHistory history(m_root);
    // Both saves have the same date and would get the same file name. The notes keep the second
    // from merging with the first.
    const auto a = save(history, snapshot("A"), "první", kStart);
    const auto b = save(history, snapshot("B"), "druhá", kStart);
    ASSERT_TRUE(a.version && b.version);
    EXPECT_NE(a.version->id, b.version->id);
    EXPECT_EQ(history.load(*a.version, kProjectID)->root()->attribute("NAME"), "A");
    EXPECT_EQ(history.load(*b.version, kProjectID)->root()->attribute("NAME"), "B");
}

TEST_F(ProjectHistoryTest, UnreadableIndexGivesAnEmptyList) {
    // The texts fail at different depths: no JSON at all, a wrong top-level type, entries that are
    // no objects, a missing date, a date that does not parse and an id that is no string.
    const char* indexes[] = {"",
                             "not json",
                             "{}",
                             "[1, \"x\"]",
                             R"([{"id": "20261221-120000-000.qvn"}])",
                             R"([{"id": "20261221-120000-000.qvn", "date": "yesterday"}])",
                             R"([{"id": 5, "date": "2026-12-21T12:00:00Z"}])"};
    ProjectHistory history(m_root);
    // At this point not even the project's folder exists.
    EXPECT_TRUE(history.versions(kProjectID).empty()) << "missing";
    fs::create_directories(folder());
    for (const char* index : indexes) {
        writeText(folder() / "index.json", index);
        EXPECT_TRUE(history.versions(kProjectID).empty()) << index;
    }
    // A broken index does not block new versions.
    EXPECT_EQ(save(history, snapshot("A"), "", kStart).outcome,
              ProjectHistory::SaveOutcome::stored);
    EXPECT_EQ(history.versions(kProjectID).size(), 1u);
}

TEST_F(ProjectHistoryTest, IndexDatesInOtherIsoFormsAreRead) {
    fs::create_directories(folder());
    // 14:30:00.5 at +01:30 is 13:00:00.5 UTC, hence one hour and 500 ms after kStart. The index
    // lists the older entry first, yet versions() returns the newer one first. No snapshot files
    // exist here, so listing does not depend on them.
    writeText(folder() / "index.json",
              R"([{"id": "20261221-120000-000.qvn", "date": "2026-12-21T12:00:00Z"},
                  {"id": "20261221-130000-000.qvn", "date": "2026-12-21T14:30:00.5+01:30"}])");
    ProjectHistory history(m_root);
    const auto versions = history.versions(kProjectID);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].date, kStart + 1h + 500ms);
    EXPECT_EQ(versions[1].date, kStart);
}

TEST_F(ProjectHistoryTest, IndexEntriesWithPathLikeIDsAreIgnoredAndDeleteNothing) {
    const fs::path victim = m_root / "victim.qvn";
    writeText(victim, "keep me");
    fs::create_directories(folder());
    writeText(folder() / "x", "keep me too");
    // An id becomes part of a path, so one that strays from the date pattern has to be ignored.
    // The last two stay inside the folder but still miss the pattern, by a letter among the digits
    // and by a character after the extension.
    const std::string hostile[] = {"../victim.qvn",
                                   "../x",
                                   "/etc/passwd",
                                   "20261221-120000-000.qvn/../../victim.qvn",
                                   "2026122a-120000-000.qvn",
                                   "20261221-120000-000.qvnx"};
    std::string index = "[";
    for (const auto& id : hostile) {
        // The comma after each entry is valid JSON because the well-formed entry follows the loop.
        index += R"({"id": ")" + id + R"(", "date": "2026-12-21T12:00:00Z", "note": "n"},)";
    }
    index += R"({"id": "20261221-120000-000.qvn", "date": "2026-12-21T12:00:00Z"}])";
    writeText(folder() / "index.json", index);
    writeText(folder() / "20261221-120000-000.qvn", snapshot("ok"));

    ProjectHistory history(m_root);
    const auto versions = history.versions(kProjectID);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].id, "20261221-120000-000.qvn");
    for (const auto& id : hostile) {
        // The id is set directly, past the filtering of the index, so load() and remove() have to
        // check it themselves.
        ProjectHistory::Version v;
        v.id = id;
        EXPECT_EQ(history.load(v, kProjectID), std::nullopt) << id;
        history.remove(v, kProjectID);
    }
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(folder() / "x"));
    // The refused removals must not have cost the valid version its entry.
    EXPECT_EQ(history.versions(kProjectID).size(), 1u);
}

TEST_F(ProjectHistoryTest, ProjectIdentitiesThatAreNoUuidNameAHashedFolder) {
    struct Case {
        std::string id;
        std::string folder;
    };
    // Both letter cases count as a UUID, and the folder keeps the case of the identity. A single
    // wrong character, such as the slash in place of the last digit, leads to a hashed name.
    const Case cases[] = {
        {kProjectID, kProjectID},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"3F2504E0-4F89-41D3-9A0C-0305E82C330/", ""},
        {"../3F2504E0-4F89-41D3-9A0C-0305E82C33", ""},
    };
    for (const auto& c : cases) {
        const auto name = ProjectHistory::folderName(c.id);
        // An empty folder in the table means that just the shape is checked: 64 lower-case
        // hexadecimal digits.
        if (!c.folder.empty()) {
            EXPECT_EQ(name, c.folder) << c.id;
        } else {
            EXPECT_EQ(name.size(), 64u) << c.id;
            EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        }
    }
    ProjectHistory history(m_root / "History");
    QvnProject hostile = project("../../escaped");
    ASSERT_EQ(history.save(snapshot("A"), hostile, "", kStart, 0s).outcome,
              ProjectHistory::SaveOutcome::stored);
    EXPECT_FALSE(fs::exists(m_root / "escaped"));
    EXPECT_TRUE(fs::exists(m_root / "History" / ProjectHistory::folderName("../../escaped")));
    // versions() takes the raw identity and has to map it to the same folder as save() did, or the
    // list would be empty.
    EXPECT_EQ(history.versions("../../escaped").size(), 1u);
}

TEST_F(ProjectHistoryTest, SnapshotsTheIndexDoesNotListGoWithTheNextSave) {
    ProjectHistory history(m_root);
    save(history, snapshot("A"), "a", kStart);
    save(history, snapshot("B"), "b", kStart + 1h);
    // What a save cut off between its snapshot and its index leaves behind.
    const fs::path unlisted = folder() / "20261221-123000-000.qvn";
    const fs::path otherProject =
        m_root / ProjectHistory::folderName("other") / unlisted.filename();
    for (const fs::path& path : {unlisted, otherProject, folder() / "notes.txt"}) {
        // Needed for the other project, whose folder no save has made.
        fs::create_directories(path.parent_path());
        writeText(path, snapshot("lost"));
    }
    ASSERT_EQ(save(history, snapshot("C"), "c", kStart + 2h).outcome,
              ProjectHistory::SaveOutcome::stored);
    EXPECT_FALSE(fs::exists(unlisted));
    const auto versions = history.versions(kProjectID);
    // Two earlier versions and the new one: the sweep has to spare what the index lists.
    EXPECT_EQ(versions.size(), 3u);
    for (const auto& v : versions) {
        EXPECT_TRUE(history.load(v, kProjectID)) << v.id;
    }
    EXPECT_TRUE(fs::exists(otherProject)) << "only that project's folder is swept";
    EXPECT_TRUE(fs::exists(folder() / "notes.txt")) << "nothing but snapshots goes";
}

TEST_F(ProjectHistoryTest, ADamagedIndexLeavesTheSnapshotsBesideItInPlace) {
    ProjectHistory history(m_root);
    save(history, snapshot("A"), "a", kStart);
    // Taken before the index is damaged, because the id is needed afterwards to find the file.
    const auto versions = history.versions(kProjectID);
    ASSERT_EQ(versions.size(), 1u);
    // The text breaks off inside an entry and does not parse. Without a readable index a listed
    // snapshot cannot be told from an unlisted one, so the next save must not sweep.
    writeText(folder() / "index.json", "[{\"id\": ");
    ASSERT_EQ(save(history, snapshot("B"), "b", kStart + 1h).outcome,
              ProjectHistory::SaveOutcome::stored);
    EXPECT_TRUE(fs::exists(folder() / versions.front().id))
        << "the only trace of a version the damaged index listed";
}

TEST_F(ProjectHistoryTest, RemoveDeletesTheFileAndEveryEntryOfThatID) {
    ProjectHistory history(m_root);
    const auto a = save(history, snapshot("A"), "a", kStart);
    const auto b = save(history, snapshot("B"), "b", kStart + 1h);
    history.remove(*a.version, kProjectID);
    EXPECT_EQ(notes(history), std::vector<std::string>{"b"});
    EXPECT_FALSE(fs::exists(folder() / a.version->id));
    EXPECT_TRUE(history.load(*b.version, kProjectID));
    // A Version the caller still holds outlives its file; loading it then gives nothing instead of
    // an error.
    EXPECT_EQ(history.load(*a.version, kProjectID), std::nullopt);
}

TEST_F(ProjectHistoryTest, LoadReadsEitherFormatAndRefusesGarbage) {
    ProjectHistory history(m_root);
    const auto xml = save(history, "<QVN_PROJ NAME=\"X\"/>", "x", kStart);
    // Saving does not judge the bytes: "nic" becomes a version like any other, and load() is what
    // refuses it.
    const auto garbage = save(history, "nic", "g", kStart + 1s);
    EXPECT_EQ(history.load(*xml.version, kProjectID)->root()->attribute("NAME"), "X");
    EXPECT_EQ(history.load(*garbage.version, kProjectID), std::nullopt);
}

// ----- change lines -----

XmlNodePtr module(int id, const char* guid, const char* name, const char* page,
                  std::vector<std::string> inputs = {}, std::vector<XmlAttribute> extra = {}) {
    // Attributes shared by the fixture's blocks come first and `extra` is added behind them.
    std::vector<XmlAttribute> attributes = {{"ID", std::to_string(id)},
                                            {"GUID", guid},
                                            {"NAME", name},
                                            {"PAGE", page},
                                            {"X", "70"},
                                            {"Y", "70"}};
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    auto node = XmlNode::make("MODULE", attributes);
    // append() returns the node it added, so the pins can go straight into it.
    auto in = node->append(XmlNode::make("IN_PINS"));
    for (const auto& value : inputs) {
        in->append(XmlNode::make("IN_PIN", {{"VALUE", value}}));
    }
    // A block gets a single output, so the wires built below leave from output 0.
    node->append(XmlNode::make("OUT_PINS", {}, {XmlNode::make("OUT_PIN")}));
    return node;
}

// The parameters run from source to target, while the attributes put the input side first. For
// example, wire(1, 0, 2, 2) leads from output 0 of block 1 to input 2 of block 2, with pins
// counted from zero.
XmlNodePtr wire(int fromID, int fromPin, int toID, int toPin, const char* color = "$0") {
    return XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(toID)},
                                        {"IN_PIN_ID", std::to_string(toPin)},
                                        {"OUT_MODULE_ID", std::to_string(fromID)},
                                        {"OUT_PIN_ID", std::to_string(fromPin)},
                                        {"COLOR", color}});
}

// Two blocks on one page, a wire between them, a constant and a drawing.
QvnProject base() {
    // A new tree is built on each call, so an edit to one project cannot reach another.
    auto root = XmlNode::make("QVN_PROJ", {{"NAME", "P"}, {"PROFILE", "Braxo-P"}});
    root->append(XmlNode::make("PAGES", {}, {XmlNode::make("PAGE", {{"CAPTION", "List 1"}})}));
    auto modules = root->append(XmlNode::make("MODULES"));
    modules->append(module(1, TestCatalog::yesGuid, "Yes1", "List 1", {"0"}));
    // The inputs are En, I1 and I2 in this order, as the expected lines below name them, so the
    // wire to input 2 ends at I2.
    modules->append(module(2, TestCatalog::andGuid, "And1", "List 1", {"1", "0", "0"}));
    root->append(XmlNode::make("CONNECTIONS", {},
                               {XmlNode::make("IN_CONNECTIONS", {}, {wire(1, 0, 2, 2)}),
                                XmlNode::make("PARAM_CONNECTIONS")}));
    root->append(XmlNode::make(
        "CONSTANTS", {},
        {XmlNode::make("CONSTANT",
                       {{"ID", "1"}, {"NAME", "Mez"}, {"VALUE", "5"}, {"DESCRIPTION", ""}})}));
    root->append(XmlNode::make("PROJECT_GRAPHICS", {},
                               {XmlNode::make("GRAPHICS", {{"TYPE", "1"}, {"PAGE", "List 1"}})}));
    return QvnProject(root);
}

// Walks from the root through the named containers and returns a child of the last one: find(p,
// {"CONSTANTS"}) is the first constant, not the section. The path has to exist; an index past the
// end throws.
XmlNodePtr find(const QvnProject& p, std::initializer_list<const char*> path,
                std::size_t index = 0) {
    XmlNodePtr node = p.root();
    for (const char* step : path) {
        node = node->child(step);
    }
    return node->children.at(index);
}

TEST(ProjectHistoryChangesTest, LinesNameEveryProgramDifference) {
    struct Case {
        const char* label;
        std::function<void(QvnProject&)> edit;
        std::vector<std::string> lines;
    };
    // The single line given when no difference concerns the program.
    const std::string same = "Beze změn v programu (jen grafika nebo nastavení).";
    const Case cases[] = {
        {"nothing", [](QvnProject&) {}, {same}},
        {"graphics and settings only",
         [](QvnProject& p) {
             // setAttribute() takes the value first and the attribute's name second: here X
             // becomes "400".
             p.module(1)->node->setAttribute("400", "X");
             p.module(2)->node->setAttribute("12", "Y");
             find(p, {"PROJECT_GRAPHICS"})->setAttribute("3", "TYPE");
             p.root()->child("PROJECT_GRAPHICS")->append(XmlNode::make("GRAPHICS"));
             find(p, {"CONNECTIONS", "IN_CONNECTIONS"})->setAttribute("$FF", "COLOR");
             find(p, {"CONNECTIONS", "IN_CONNECTIONS"})->append(XmlNode::make("POINTS"));
             // A constant's description does not count as a program difference, while its VALUE
             // does, as the "constants" case shows.
             find(p, {"CONSTANTS"})->setAttribute("popis", "DESCRIPTION");
             p.root()->setAttribute("Jiný název", "NAME");
             p.root()->append(XmlNode::make("APP_OPTIONS", {{"CYCLE_DELAY", "20"}}));
             find(p, {"PAGES"})->setAttribute("True", "READONLY");
         },
         {same}},
        {"block added",
         [](QvnProject& p) {
             p.root()->child("MODULES")->append(
                 module(3, TestCatalog::timerGuid, "Timer1", "List 1"));
         },
         {"+ blok Timer1 [Timer] na listu List 1"}},
        {"block removed with its wire",
         [](QvnProject& p) { p.removeModule(1); },
         {"\u2212 blok Yes1 [Yes] na listu List 1", "\u2212 spoj Yes1.Q → And1.I2"}},
        {"pin value and block setting",
         [](QvnProject& p) {
             // Inputs [1] and [0] are I1 and En. The expected lines do not follow the order of the
             // edits, and "(není)" stands for an attribute that was absent before.
             p.module(2)->inputPins()[1].node->setAttribute("1", "VALUE");
             p.module(2)->inputPins()[0].node->setAttribute("True", "INVERTED");
             p.module(1)->node->setAttribute("20", "ORDER");
         },
         {"~ blok Yes1: ORDER (není) → 20", "~ pin And1.En: INVERTED (není) → True",
          "~ hodnota And1.I1: 0 → 1"}},
        {"block of an unknown type added",
         [](QvnProject& p) {
             // With an empty name the block is shown by its ID, "#7", and a GUID the catalog does
             // not know gives "[?]" as its type.
             p.root()->child("MODULES")->append(
                 module(7, "{FFFFFFFF-0000-0000-0000-000000000000}", "", "List 1"));
         },
         {"+ blok #7 [?] na listu List 1"}},
        {"pin removed with its wire, wire into a pin the block lacks",
         [](QvnProject& p) {
             // Removes the last input, I2. The removed wire can still be shown with that name,
             // since the earlier project has the pin.
             p.module(2)->node->child("IN_PINS")->children.pop_back();
             // Input index 9 does not exist on the block, so the line shows its position counted
             // from one, "#10".
             p.root()->child("CONNECTIONS")->child("IN_CONNECTIONS")->children = {wire(1, 0, 2, 9)};
         },
         {"\u2212 pin And1.I2", "\u2212 spoj Yes1.Q → And1.I2", "+ spoj Yes1.Q → And1.#10"}},
        {"pin added",
         [](QvnProject& p) {
             // The fourth input has index 3 and is named I3, because En takes index 0.
             p.module(2)->node->child("IN_PINS")->append(XmlNode::make("IN_PIN", {{"VALUE", "0"}}));
         },
         {"+ pin And1.I3"}},
        {"wire moved to another source",
         [](QvnProject& p) {
             // A wire has no identity of its own: changing its source reads as one wire removed
             // and another added.
             find(p, {"CONNECTIONS", "IN_CONNECTIONS"})->setAttribute("2", "OUT_MODULE_ID");
         },
         {"\u2212 spoj Yes1.Q → And1.I2", "+ spoj And1.Q → And1.I2"}},
        {"constants",
         [](QvnProject& p) {
             // A changed constant is reported with the attribute and both values, a new one with
             // its name and value.
             find(p, {"CONSTANTS"})->setAttribute("6", "VALUE");
             p.root()
                 ->child("CONSTANTS")
                 ->append(
                     XmlNode::make("CONSTANT", {{"ID", "2"}, {"NAME", "Max"}, {"VALUE", "9"}}));
         },
         {"~ konstanta Mez: VALUE 5 → 6", "+ konstanta Max = 9"}},
        {"profile and pages",
         [](QvnProject& p) {
             // PROFILE sits on the root like NAME, yet it yields a line while a new NAME does not.
             p.root()->setAttribute("Tarvik ESP8266", "PROFILE");
             p.root()->child("PAGES")->append(XmlNode::make("PAGE", {{"CAPTION", "*Makro"}}));
         },
         {"~ profil: Braxo-P → Tarvik ESP8266", "+ list *Makro"}},
        {"a Case block's value list",
         [](QvnProject& p) { p.module(1)->node->append(XmlNode::make("VALUE", {}, {}, "1;2")); },
         {"~ blok Yes1: změněn obsah"}},
    };
    const TestCatalog catalog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QvnProject before = base();
        QvnProject after = base();
        c.edit(after);
        // changes() has to leave the projects alone, so these bytes are compared again after the
        // call.
        const std::string beforeBytes = before.data(QvnProject::FileFormat::tarvik);
        EXPECT_EQ(ProjectHistory::changes(before, after, catalog), c.lines);
        EXPECT_EQ(before.data(QvnProject::FileFormat::tarvik), beforeBytes);
    }
}

TEST(ProjectHistoryChangesTest, ComparingDoesNotAddMissingSections) {
    // The roots have no sections at all, so a lookup that created the missing ones would leave
    // children behind for the last check to find.
    const QvnProject empty(XmlNode::make("QVN_PROJ"));
    const QvnProject other(XmlNode::make("QVN_PROJ"));
    const TestCatalog catalog;
    EXPECT_EQ(ProjectHistory::changes(empty, other, catalog),
              std::vector<std::string>{"Beze změn v programu (jen grafika nebo nastavení)."});
    EXPECT_TRUE(empty.root()->children.empty());
}

} // namespace
} // namespace tarvik
