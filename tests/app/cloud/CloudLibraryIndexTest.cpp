/*
 * Covers what CloudLibrary keeps on disk and the small rules around it. The index is JSON whose
 * entries array alternates a project id with its record; encodeIndex writes it, decodeIndex reads
 * it, and rebuilding the library in the fixture loads it from the file again. Loading is all or
 * nothing, since the file paths in it decide which folders get deleted. The remaining tests pin
 * the naming of local copies, the test for lying inside the cloud folder, the equality of sync
 * states and the signals sent on real changes.
 */
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tarvik {
namespace {

using test::CloudFixture;
using Entry = CloudLibrary::Entry;
using SyncState = CloudLibrary::SyncState;

const std::string kID = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// The file is relative to the cloud folder and starts with the entry's own id, as loading demands.
// A different id must therefore go into the path as well as the key, which is why both derive from
// the argument.
Entry entry(const std::string& id = kID) {
    return {QStringLiteral("Semafor"), 4, std::string(64, 'a'),
            QString::fromStdString(id + "/Semafor.jzt"), std::nullopt};
}

TEST(CloudLibraryIndexTest, OwnerIsRecordedByTheFirstSaveOfEntriesWhileSignedIn) {
    CloudFixture f;
    EXPECT_TRUE(f.library->index().empty());
    EXPECT_FALSE(f.library->owner());

    // Signed out, with no owner: the file carries no owner key.
    test::writeFile(CloudLibrary::indexURL(),
                    CloudLibrary::encodeIndex({std::nullopt, {{kID, entry()}}}));
    // The library holds its index in memory, so a file written behind its back counts only after a
    // rebuild.
    f.rebuild();
    ASSERT_EQ(f.library->index().size(), 1u);
    f.library->saveIndex();
    EXPECT_FALSE(nlohmann::json::parse(test::readFile(CloudLibrary::indexURL())).contains("owner"));

    f.signIn();
    // Signing in is followed by a save because it is the save that claims the loaded entries for
    // the profile.
    f.library->saveIndex();
    EXPECT_EQ(f.library->owner(), f.profileID());
    // Reading everything back from disk shows that the owner was written and not merely
    // remembered.
    f.rebuild();
    EXPECT_EQ(f.library->owner(), f.profileID());
    EXPECT_EQ(f.library->index().at(kID), entry());
}

// Being signed in is not enough to become the owner: with no entries there is nothing to claim,
// and the owner key is left out of the file.
TEST(CloudLibraryIndexTest, EmptyIndexSavedSignedInRecordsNoOwner) {
    CloudFixture f;
    f.signIn();
    f.library->saveIndex();
    EXPECT_FALSE(f.library->owner());
    EXPECT_EQ(nlohmann::json::parse(test::readFile(CloudLibrary::indexURL())),
              nlohmann::json::parse(R"({"entries":[]})"));
}

TEST(CloudLibraryIndexTest, AnInvalidIndexLoadsAsEmptyAndStaysOnDiskUntilTheNextSave) {
    // Ends in a comma so that the entries key can follow directly; the case without entries cuts
    // that comma off to remain valid JSON.
    const std::string owner = R"("owner":"11111111-2222-4333-8444-555555555555",)";
    // A valid record, so that in the case using it the key is the only thing wrong.
    const std::string good =
        R"({"name":"S","revision":4,"hash":"ab","file":")" + kID + R"(/S.jzt"})";
    // Varies the file path alone, under a valid key and with valid other fields, so a rejection
    // can come only from the path.
    const auto withFile = [&](const std::string& file) {
        return "{" + owner + R"("entries":[")" + kID +
               R"(",{"name":"S","revision":4,"hash":"ab","file":")" + file + R"("}]})";
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not JSON", "{"},
        {"no entries", "{" + owner.substr(0, owner.size() - 1) + "}"},
        {"an entry without file",
         "{" + owner + R"("entries":[")" + kID + R"(",{"name":"S","revision":4,"hash":"ab"}]})"},
        {"a revision as text", "{" + owner + R"("entries":[")" + kID +
                                   R"(",{"name":"S","revision":"4","hash":"ab","file":")" + kID +
                                   R"(/S.jzt"}]})"},
        {"an id without entry", "{" + owner + R"("entries":[")" + kID + R"("]})"},
        {"a key that is no UUID", "{" + owner + R"("entries":["x",)" + good + "]}"},
        {"a modified that is no date", "{" + owner + R"("entries":[")" + kID +
                                           R"(",{"name":"S","revision":4,"hash":"ab","file":")" +
                                           kID + R"(/S.jzt","modified":"gestern"}]})"},
        // Removing a copy deletes the folder of its file: only the project's own folder may
        // be named.
        {"a file in the cloud folder itself", withFile("S.jzt")},
        {"a file outside the cloud folder", withFile("../../Documents/S.jzt")},
        {"a file in another project's folder",
         withFile("11111111-2222-4333-8444-555555555555/S.jzt")},
        {"a file below the project's folder", withFile(kID + "/a/S.jzt")},
        {"the project's folder itself", withFile(kID + "/..")},
        {"an empty file name", withFile(kID + "/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloudFixture f;
        test::writeFile(CloudLibrary::indexURL(), c.bytes);
        f.rebuild();
        // One bad record discards the whole index, including an owner that was readable by itself.
        EXPECT_TRUE(f.library->index().empty());
        EXPECT_FALSE(f.library->owner());
        // Loading must not write: the bytes stay as they were, so a file that cannot be read is
        // not replaced by an empty one just by starting.
        EXPECT_EQ(test::readFile(CloudLibrary::indexURL()), c.bytes);
    }
}

TEST(CloudLibraryIndexTest, ModificationDatesKeepWholeSecondsOnDisk) {
    using namespace std::chrono;
    Entry dated = entry();
    const sys_seconds whole = sys_days{year{2026} / 3 / 1} + 10h + 15min + 30s;
    // The fraction is lost on the way: 10:15:30.750 is written as 10:15:30Z and read back as
    // 10:15:30. A date with a fraction therefore does not equal its stored form.
    dated.modified = whole + 750ms;
    const std::string bytes = CloudLibrary::encodeIndex({std::nullopt, {{kID, dated}}});
    EXPECT_NE(bytes.find(R"("modified":"2026-03-01T10:15:30Z")"), std::string::npos) << bytes;
    const auto back = CloudLibrary::decodeIndex(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entries.at(kID).modified, whole);
}

TEST(CloudLibraryIndexTest, ReadersAcceptAnyKeyOrderAndUnknownKeys) {
    // The entries come before the owner, the record's keys are in another order, and "extra" and
    // "v" are unknown; none of this may make the index invalid.
    const std::string bytes = R"({"entries":[")" + kID + R"(",{"file":")" + kID +
                              R"(/S.jzt","extra":1,"hash":"ab","revision":4,"name":"S"}],)"
                              R"("owner":"11111111-2222-4333-8444-555555555555","v":2})";
    const auto stored = CloudLibrary::decodeIndex(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->owner, "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(stored->entries.at(kID).revision, 4);
}

// Unsuitable characters become one dash each, outer white space is trimmed, and a blank name falls
// back to a fixed one. Two limits then apply, 80 characters and 255 bytes with the extension. For
// the four-byte symbol the bytes decide: 62 * 4 + 4 = 252 fits, while 63 would give 256. An
// accented pair takes three bytes, so 80 * 3 + 4 = 244 and the character limit decides.
TEST(CloudLibraryIndexTest, FileNameOfALocalCopy) {
    struct Case {
        QString name;
        QString file;
    } cases[] = {
        {QStringLiteral("Semafor: A/B"), QStringLiteral("Semafor- A-B.jzt")},
        {QStringLiteral("///"), QStringLiteral("---.jzt")},
        {QStringLiteral("a\\b\nc\rd") + QChar(0) + QStringLiteral("e") + QChar(0x2028) +
             QStringLiteral("f"),
         QStringLiteral("a-b-c-d-e-f.jzt")},
        {QStringLiteral("   "), QStringLiteral("Projekt.jzt")},
        {QStringLiteral("\t Světla \t"), QStringLiteral("Světla.jzt")},
        {QString(100, QLatin1Char('x')), QString(80, QLatin1Char('x')) + QStringLiteral(".jzt")},
        // Eighty letters with a combining accent each are eighty characters, not 160.
        {QStringLiteral("e\u0301").repeated(100),
         QStringLiteral("e\u0301").repeated(80) + QStringLiteral(".jzt")},
        // 80 characters of four bytes would not fit one file name: it stops before 255 bytes.
        {QStringLiteral("\U0001F6A6").repeated(80),
         QStringLiteral("\U0001F6A6").repeated(62) + QStringLiteral(".jzt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CloudLibrary::fileName(c.name), c.file);
        EXPECT_LE(c.file.toUtf8().size(), 255);
    }
}

// The answer comes from the path's text, with ".." folded first, so the files need not exist.
// Leaving the folder and coming back counts as inside, climbing above it does not. A sibling whose
// name merely begins with the folder's name is outside too, which a bare prefix comparison would
// get wrong.
TEST(CloudLibraryIndexTest, MembershipOfTheCloudFolderIsLexical) {
    test::TemporaryDataHome home;
    const QString folder = QString::fromStdString(CloudLibrary::cloudFolder().string());
    struct Case {
        std::optional<QString> path;
        bool inside;
    } cases[] = {
        {std::nullopt, false},
        {folder, false},
        {folder + QStringLiteral("/"), false},
        {folder + QStringLiteral("/") + QString::fromStdString(kID) + QStringLiteral("/S.jzt"),
         true},
        {folder + QStringLiteral("/../Cloud/X/S.jzt"), true},
        {folder + QStringLiteral("/X/../../S.jzt"), false},
        {folder + QStringLiteral("Other/S.jzt"), false},
        {QStringLiteral("/tmp/S.jzt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(CloudLibrary::isInCloudFolder(c.path), c.inside);
    }
}

// The text takes part in the comparison, so a problem with a new message is a different state from
// the one before.
TEST(CloudLibraryIndexTest, SyncStatesCompareByCaseAndProblemText) {
    EXPECT_NE(SyncState::problem(QStringLiteral("a")), SyncState::problem(QStringLiteral("b")));
    EXPECT_EQ(SyncState::problem(QStringLiteral("a")), SyncState::problem(QStringLiteral("a")));
    EXPECT_EQ(SyncState::of(SyncState::Kind::synced), SyncState::of(SyncState::Kind::synced));
    EXPECT_NE(SyncState::of(SyncState::Kind::synced), SyncState::of(SyncState::Kind::pending));
}

TEST(CloudLibraryIndexTest, EqualWritesNotifyNobody) {
    CloudFixture f;
    QSignalSpy projects(f.library.get(), &CloudLibrary::projectsChanged);
    QSignalSpy states(f.library.get(), &CloudLibrary::statesChanged);
    CloudLibrary::Project project;
    project.id = kID;
    project.name = "Semafor";
    f.library->setProjects({project});
    // Setting an equal list or state again is silent, which is why each spy counts one signal
    // after two calls.
    f.library->setProjects({project});
    f.library->setState(kID, SyncState::of(SyncState::Kind::offline));
    f.library->setState(kID, SyncState::of(SyncState::Kind::offline));
    EXPECT_EQ(projects.count(), 1);
    EXPECT_EQ(states.count(), 1);
    // A change of revision alone makes the project unequal, so the list counts as changed and is
    // announced again.
    project.revision = 2;
    f.library->setProjects({project});
    EXPECT_EQ(projects.count(), 2);
}

} // namespace
} // namespace tarvik
