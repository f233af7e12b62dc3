/*
 * Exercises the local copies of cloud projects: the file in the project's folder, the index entry
 * that describes it, and the sync state, open document and owner tied to them. A test writes
 * copies through writeLocalCopy with a made-up record, then compares the file on disk with the
 * index entry of the same id. Where the index file itself matters, the test rebuilds the library
 * or looks for the file. The last tests need no file contents and check how paths, project lists
 * and an unsupported version map to library state.
 */
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tarvik {
namespace {

using test::CloudFixture;
using SyncState = CloudLibrary::SyncState;

const std::string kID = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

CloudLibrary::Project record(const std::string& name, std::int64_t revision,
                             const std::string& id = kID) {
    CloudLibrary::Project project;
    project.id = id;
    project.name = name;
    project.revision = revision;
    return project;
}

/// The bytes of a small project in the older editor's XML.
std::vector<std::uint8_t> projectXML() {
    return test::bytesOf(
        QvnProject(QvnProject::newProjectRoot("Tarvik")).data(QvnProject::FileFormat::tarvikXML));
}

TEST(CloudLocalCopiesTest, ProjectsAreStoredAsNativeJSONAndOtherBytesUnchanged) {
    CloudFixture f;
    f.library->writeLocalCopy(record("Semafor", 3), projectXML());
    const std::string stored = test::readFile(f.localPath(kID));
    // The input was XML, so a leading brace shows that it was converted before it was stored.
    EXPECT_EQ(stored.front(), '{');
    const auto& entry = f.library->index().at(kID);
    EXPECT_EQ(entry.file, QString::fromStdString(kID) + QStringLiteral("/Semafor.jzt"));
    EXPECT_EQ(entry.revision, 3);
    // The hash covers the bytes as stored, not the XML passed in, so it can be compared with the
    // file directly.
    EXPECT_EQ(entry.hash, SHA256Digest::hex(stored));
    EXPECT_EQ(entry.modified,
              std::chrono::file_clock::to_sys(std::filesystem::last_write_time(f.localPath(kID))));

    // Same id, so this replaces the first copy. Bytes that are no project skip the conversion, and
    // the hash is then that of the input itself.
    f.library->writeLocalCopy(record("Semafor", 4), test::bytesOf("poznámky"));
    EXPECT_EQ(test::readFile(f.localPath(kID)), "poznámky");
    // The index on disk says the same as the one in memory.
    f.rebuild();
    EXPECT_EQ(f.library->index().at(kID).revision, 4);
    EXPECT_EQ(f.library->index().at(kID).hash, SHA256Digest::hex("poznámky"));
}

TEST(CloudLocalCopiesTest, ARenamedProjectKeepsItsFileName) {
    CloudFixture f;
    f.library->writeLocalCopy(record("Semafor", 1), test::bytesOf("a"));
    // The first write fixes the file name. The second one carries a new project name, which
    // reaches the entry's name but not its path.
    f.library->writeLocalCopy(record("Křižovatka", 2), test::bytesOf("b"));
    const auto& entry = f.library->index().at(kID);
    EXPECT_EQ(entry.name, QStringLiteral("Křižovatka"));
    EXPECT_TRUE(entry.file.endsWith(QStringLiteral("/Semafor.jzt")));
}

TEST(CloudLocalCopiesTest, AnOpenDocumentReloadsOnlyWithoutEdits) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        CloudFixture f;
        f.library->writeLocalCopy(record("Semafor", 1), test::bytesOf("a"));
        // Indexing by the path also creates the open document, so the round with edited set to
        // false has a document that can be reloaded.
        f.documents.open[f.localFile(kID)].edited = edited;
        f.library->writeLocalCopy(record("Semafor", 2), test::bytesOf("b"));
        EXPECT_EQ(test::readFile(f.localPath(kID)), "b");
        // The file is replaced in both rounds; the flag decides the reload alone, one without
        // edits and none with them.
        EXPECT_EQ(f.documents.reloaded.size(), edited ? 0u : 1u);
    }
}

TEST(CloudLocalCopiesTest, AFailedWriteThrowsAndLeavesTheIndex) {
    CloudFixture f;
    f.library->writeLocalCopy(record("Semafor", 1), test::bytesOf("a"));
    // Set after the first write, so that there is an entry at revision 1 and a file to preserve.
    f.failingWrites.insert(f.localPath(kID));
    EXPECT_THROW(f.library->writeLocalCopy(record("Semafor", 2), test::bytesOf("b")), Error);
    // The entry may move on only after the file is written. Revision 2 beside the bytes of
    // revision 1 would pass an old copy off as current.
    EXPECT_EQ(f.library->index().at(kID).revision, 1);
    EXPECT_EQ(test::readFile(f.localPath(kID)), "a");
}

TEST(CloudLocalCopiesTest, RemovingACopyDeletesOnlyItsOwnFolder) {
    CloudFixture f;
    f.signIn();
    const std::string other = "11111111-2222-4333-8444-555555555555";
    f.library->writeLocalCopy(record("Semafor", 1), test::bytesOf("a"));
    f.library->writeLocalCopy(record("Světla", 1, other), test::bytesOf("b"));
    f.library->setState(kID, SyncState::of(SyncState::Kind::offline));
    f.documents.open[f.localFile(kID)].edited = true;
    const auto folder = f.localPath(kID).parent_path();

    f.library->removeLocalCopy(kID);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(CloudLibrary::indexURL()));
    EXPECT_TRUE(std::filesystem::exists(f.localPath(other)));
    EXPECT_EQ(f.documents.closed.size(), 1u);
    EXPECT_FALSE(f.library->states().contains(kID));
    // One copy is left, so the owner stays; it is cleared further down, when the last copy goes.
    EXPECT_EQ(f.library->owner(), f.profileID());

    // No entry: nothing changes, the index file is not even written.
    std::filesystem::remove(CloudLibrary::indexURL());
    // The index file was deleted just before, so a save during this call would bring it back.
    f.library->removeLocalCopy(kID);
    EXPECT_FALSE(std::filesystem::exists(CloudLibrary::indexURL()));

    f.library->removeLocalCopy(other);
    EXPECT_FALSE(f.library->owner());
    EXPECT_TRUE(f.library->index().empty());
}

TEST(CloudLocalCopiesTest, SyncStateOfAFile) {
    CloudFixture f;
    f.library->setState(kID, SyncState::of(SyncState::Kind::uploading));
    const QString folder = QString::fromStdString(CloudLibrary::cloudFolder().string());
    // The first three rows have no state: a path outside the cloud folder, a folder that is no
    // project id, and a file directly in the cloud folder. An id without a recorded state counts
    // as synced, and the lower-case id still finds the state set for kID.
    struct Case {
        std::optional<QString> path;
        std::optional<SyncState> state;
    } cases[] = {
        {QStringLiteral("/tmp/") + QString::fromStdString(kID) + QStringLiteral("/S.jzt"),
         std::nullopt},
        {folder + QStringLiteral("/Semafor/S.jzt"), std::nullopt},
        {folder + QStringLiteral("/S.jzt"), std::nullopt},
        {folder + QStringLiteral("/11111111-2222-4333-8444-555555555555/S.jzt"),
         SyncState::of(SyncState::Kind::synced)},
        {folder + QStringLiteral("/") + QString::fromStdString(kID).toLower() +
             QStringLiteral("/S.jzt"),
         SyncState::of(SyncState::Kind::uploading)},
    };
    for (const Case& c : cases) {
        // Each row must have a path, because the trace dereferences it.
        SCOPED_TRACE(c.path->toStdString());
        EXPECT_EQ(f.library->syncState(c.path), c.state);
    }
}

TEST(CloudLocalCopiesTest, UpsertReplacesOrAppendsOwnProjectsAndOnlyReplacesShared) {
    CloudFixture f;
    auto shared = record("Cizí", 1, "11111111-2222-4333-8444-555555555555");
    shared.role = "edit";
    // The role marks the project as shared. A shared project that is not listed yet is ignored, so
    // both lists stay empty.
    f.library->upsert(shared);
    EXPECT_TRUE(f.library->sharedProjects().empty());
    EXPECT_TRUE(f.library->projects().empty());
    f.library->setSharedProjects({shared});
    shared.revision = 2;
    f.library->upsert(shared);
    EXPECT_EQ(f.library->sharedProjects().front().revision, 2);

    f.library->setProjects({record("A", 1, "22222222-2222-4333-8444-555555555555")});
    f.library->upsert(record("Semafor", 1));
    // The first upsert appended kID after project A; this one finds the id and replaces it,
    // leaving two projects with revision 5 at the back.
    f.library->upsert(record("Semafor", 5));
    ASSERT_EQ(f.library->projects().size(), 2u);
    EXPECT_EQ(f.library->projects().back().revision, 5);
}

TEST(CloudLocalCopiesTest, MarkUnsupportedPutsEveryIndexedProjectIntoProblem) {
    CloudFixture f;
    f.library->writeLocalCopy(record("Semafor", 1), test::bytesOf("a"));
    const QString message = QStringLiteral("Tato verze Tarviku už není podporovaná.");
    f.library->markUnsupported(message);
    EXPECT_EQ(f.library->states().at(kID), SyncState::problem(message));
    EXPECT_EQ(f.library->error(), message);
    // The time comes from the fixture's clock, so it can be compared exactly.
    EXPECT_EQ(f.library->unsupportedAt(), f.steps->clock);
}

} // namespace
} // namespace tarvik
