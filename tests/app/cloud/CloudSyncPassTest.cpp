/*
 * Runs the library's synchronisation pass against a test service and checks which local copies it
 * replaces, removes or leaves alone. A typical test creates projects through a second sign-in,
 * writes local copies with copyLocally, puts the file, document or transport in some condition,
 * and then calls sync(), which returns once the pass has called back. The results are read from
 * the index, the states, the files on disk and the requests the service recorded. The order of the
 * setup matters: localPath and localFile look the project up in the index, so they work only after
 * copyLocally, and requests are cleared after the setup so that only those of the pass count.
 */
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::CloudFixture;
using SyncState = CloudLibrary::SyncState;
using Kind = SyncState::Kind;

const QString kOffline =
    QStringLiteral("Server Tarvik ID je nedostupný. Zkontroluj připojení k internetu.");
// Expected as the problem state of a copy that is kept although its project was permanently
// deleted on the service.
const QString kVanished = QStringLiteral(
    "Projekt už v Tarvik Cloudu není. Změny z tohoto počítače ulož příkazem Soubor ▸ Uložit do "
    "Tarvik Cloudu.");

/// A project at revision 5 on the service ("service 5"), made on another device.
CloudLibrary::Project atRevisionFive(CloudFixture& f, const std::string& name = "Semafor") {
    // Creation gives revision 1 and each save adds one, so the text "service N" is always the
    // content of revision N. The four saves below end at revision 5 with "service 5".
    auto project = f.createElsewhere(name, "service 1");
    for (int revision = 2; revision <= 5; ++revision) {
        project = f.saveElsewhere(project.id, "service " + std::to_string(revision));
    }
    return project;
}

// Goes through each combination of index revision, file condition and document flag. A download
// needs an entry behind the service, no edits in the file and none in the open document: an entry
// at 4 with an unchanged file becomes 5 and "service 5", while the same entry with an edited
// document stays at 4.
TEST(CloudSyncPassTest, NewerRevisionsReplaceOnlyCopiesWithoutUnsentChanges) {
    // The condition of the file on disk compared with what copyLocally wrote; a deleted file still
    // has its index entry.
    enum class Copy { unchanged, edited, deleted };
    struct Case {
        std::int64_t entryRevision;
        Copy copy;
        bool documentEdited;
        bool downloads;
    } cases[] = {
        {4, Copy::unchanged, false, true},  {4, Copy::unchanged, true, false},
        {4, Copy::edited, false, false},    {4, Copy::edited, true, false},
        {4, Copy::deleted, false, true},    {4, Copy::deleted, true, false},
        {5, Copy::unchanged, false, false}, {5, Copy::unchanged, true, false},
        {5, Copy::edited, false, false},    {5, Copy::edited, true, false},
        {5, Copy::deleted, false, false},   {5, Copy::deleted, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entryRevision << ", copy " << int(c.copy)
                                        << ", document edited " << c.documentEdited);
        CloudFixture f;
        f.signIn();
        auto project = atRevisionFive(f);
        // Changes only the value handed to copyLocally, so the index entry says 4 while the
        // service stays at 5.
        project.revision = c.entryRevision;
        f.copyLocally(project, "local");
        // A state that differs from synced, so that the check at the end would notice a pass that
        // set it.
        f.library->setState(project.id, SyncState::of(Kind::pending));
        if (c.copy == Copy::edited) {
            test::writeFile(f.localPath(project.id), "edited here");
        } else if (c.copy == Copy::deleted) {
            // A missing file has no edits to lose, so it is fetched again when a newer revision
            // exists. At revision 5 it stays missing, because the pass compares revisions here and
            // does not repair files.
            std::filesystem::remove(f.localPath(project.id));
        }
        // The index operator also opens the document, so it is open in every case and only its
        // edited flag varies.
        f.documents.open[f.localFile(project.id)].edited = c.documentEdited;
        // saveElsewhere downloads the project before each save, and those requests would be
        // counted below as downloads of the pass.
        f.service.clearRequests();

        f.sync();
        EXPECT_EQ(f.requestCount("GET", "/v1/cloud/projects/" + project.id), c.downloads ? 1u : 0u);
        const auto& entry = f.library->index().at(project.id);
        EXPECT_EQ(entry.revision, c.downloads ? 5 : c.entryRevision);
        if (c.downloads) {
            EXPECT_EQ(test::readFile(f.localPath(project.id)), "service 5");
            EXPECT_EQ(entry.hash, SHA256Digest::hex("service 5"));
        }
        // A download does not change the state.
        EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::pending));
        EXPECT_FALSE(f.library->error());
        EXPECT_FALSE(f.library->loading());
    }
}

// The pass must still call back when nobody is signed in, or sync() would time out. It makes no
// request and records no listing time.
TEST(CloudSyncPassTest, SignedOutThePassChangesNothing) {
    CloudFixture f;
    f.sync();
    EXPECT_FALSE(f.library->lastListing());
    EXPECT_TRUE(f.service.requests().empty());
}

TEST(CloudSyncPassTest, ARefreshAskedForWhileSignedOutSaysWhyAndSignedInLists) {
    CloudFixture f;
    f.library->refresh();
    // refresh() takes no callback, so the test polls for its visible result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.library->error().has_value(); }, 60'000));
    EXPECT_EQ(*f.library->error(), QString::fromUtf8("Přihlas se k Tarvik ID."));
    EXPECT_TRUE(f.service.requests().empty());

    f.signIn();
    // Cleared by hand, so the last check shows that the listing raised no new error, not that it
    // removed the old one.
    f.library->setError(std::nullopt);
    f.createElsewhere("Semafor", "a");
    f.library->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.library->projects().size() == 1; }, 60'000));
    EXPECT_FALSE(f.library->error());
}

TEST(CloudSyncPassTest, ListsAreStoredAndTheListingTimeIsTheStart) {
    CloudFixture f;
    f.signIn();
    const auto kept = f.createElsewhere("Semafor", "a");
    const auto trashed = f.createElsewhere("Koš", "b");
    // False moves the project to the trash; true would delete it permanently and leave it in
    // neither list.
    f.deleteElsewhere(trashed.id, false);
    f.sync();
    ASSERT_EQ(f.library->projects().size(), 1u);
    EXPECT_EQ(f.library->projects().front().id, kept.id);
    ASSERT_EQ(f.library->trash().size(), 1u);
    EXPECT_EQ(f.library->trash().front().id, trashed.id);
    EXPECT_TRUE(f.library->sharedProjects().empty());
    EXPECT_EQ(f.library->quota()->trashDays, 30);
    // The stepped clock moves only when a test moves it, so the time can be compared exactly.
    EXPECT_EQ(f.library->lastListing(), f.steps->clock);
}

// An upload under way protects its project from the rest of the pass. One project is behind the
// service (entry 4, service 5) and the other is permanently deleted, so each would otherwise be
// touched.
TEST(CloudSyncPassTest, ABusyProjectIsNeitherDownloadedNorRemoved) {
    CloudFixture f;
    f.signIn();
    auto newer = atRevisionFive(f);
    newer.revision = 4;
    f.copyLocally(newer, "local");
    auto gone = f.createElsewhere("Pryč", "x");
    f.copyLocally(gone, "x");
    f.deleteElsewhere(gone.id, true);
    // Both uploads wait at the service while the pass runs; the copies are unchanged, so the
    // pass would otherwise download one and remove the other.
    f.transport->hold("PUT", newer.id);
    f.transport->hold("PUT", gone.id);
    bool uploaded = false;
    int uploads = 0;
    for (const auto* project : {&newer, &gone}) {
        // The flag turns true only at the second callback, so the upload of the deleted project
        // has to call back as well.
        f.library->upload(project->id, test::bytesOf("x"), SHA256Digest::hex("x"), std::nullopt,
                          [&] { uploaded = ++uploads == 2; });
    }
    f.service.clearRequests();
    f.sync();
    EXPECT_EQ(f.requestCount("GET", "/v1/cloud/projects/" + newer.id), 0u);
    EXPECT_TRUE(f.library->index().contains(gone.id));
    f.transport->release();
    // Both callbacks write to locals of this test, so it must not end before they have run.
    EXPECT_TRUE(test::waitFor(uploaded));
}

// Trashing is not deletion: the entry stays at 4 and the file keeps "local", although the service
// had reached revision 5 before the project was trashed.
TEST(CloudSyncPassTest, ATrashedProjectKeepsItsCopyAndIsNotDownloaded) {
    CloudFixture f;
    f.signIn();
    auto project = atRevisionFive(f);
    project.revision = 4;
    f.copyLocally(project, "local");
    f.deleteElsewhere(project.id, false);
    f.service.clearRequests();
    f.sync();
    EXPECT_EQ(f.requestCount("GET", "/v1/cloud/projects/" + project.id), 0u);
    EXPECT_EQ(f.library->index().at(project.id).revision, 4);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "local");
}

// Permanent deletion removes the copy, its index entry and its state and closes the document,
// unless the file or the open document holds changes that were never sent.
TEST(CloudSyncPassTest, AProjectDeletedElsewhereLosesItsCopyOnlyWithoutUnsentChanges) {
    enum class Local { unchanged, fileEdited, documentEdited, unreadable };
    struct Case {
        Local local;
        bool kept;
    } cases[] = {
        {Local::unchanged, false},
        {Local::fileEdited, true},
        // Closing a document with edits not yet written would drop them.
        {Local::documentEdited, true},
        {Local::unreadable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.local));
        CloudFixture f;
        f.signIn();
        const auto project = f.createElsewhere("Semafor", "a");
        f.copyLocally(project, "a");
        f.documents.open[f.localFile(project.id)].edited = c.local == Local::documentEdited;
        // Taken before the pass, because localFile throws once the entry has left the index.
        const QString file = f.localFile(project.id);
        if (c.local == Local::fileEdited) {
            test::writeFile(f.localPath(project.id), "b");
        } else if (c.local == Local::unreadable) {
            // Unreadable here means that the file is gone, so there is no content left worth
            // keeping.
            std::filesystem::remove(f.localPath(project.id));
        }
        f.deleteElsewhere(project.id, true);
        f.sync();
        EXPECT_EQ(f.library->index().contains(project.id), c.kept);
        EXPECT_EQ(f.documents.isOpen(file), c.kept);
        if (c.kept) {
            EXPECT_EQ(f.library->states().at(project.id), SyncState::problem(kVanished));
            EXPECT_TRUE(std::filesystem::exists(file.toStdString()) ||
                        c.local == Local::documentEdited);
        } else {
            // The folder that held the file must go too, not just the file.
            EXPECT_FALSE(
                std::filesystem::exists(std::filesystem::path(file.toStdString()).parent_path()));
            EXPECT_FALSE(f.library->states().contains(project.id));
        }
    }
}

TEST(CloudSyncPassTest, OfflineEveryIndexedProjectIsOfflineUntilAListingSucceeds) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "a");
    // Fills the project list while online, so that the later check can show it survives a failed
    // listing.
    f.sync();
    f.copyLocally(project, "a");
    f.transport->offline = true;
    f.sync();
    EXPECT_EQ(f.library->error(), kOffline);
    EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::offline));
    EXPECT_FALSE(f.library->loading());
    EXPECT_EQ(f.library->projects().size(), 1u);

    f.transport->offline = false;
    f.sync();
    EXPECT_FALSE(f.library->error());
    // The copy is unchanged and its revision current, so it recovers to synced rather than to
    // pending.
    EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::synced));
}

// The pass makes separate requests for own projects and for the trash. The new own list is kept
// even though the trash request then fails, and the trash still shows what the first pass found.
TEST(CloudSyncPassTest, AFailedTrashListingKeepsTheNewOwnListAndTheOldRest) {
    CloudFixture f;
    f.signIn();
    const auto trashed = f.createElsewhere("Koš", "b");
    f.deleteElsewhere(trashed.id, false);
    f.sync();
    f.copyLocally(trashed, "b");
    f.library->setState(trashed.id, SyncState::of(Kind::pending));
    const auto added = f.createElsewhere("Nový", "a");
    f.transport->fail("GET", "trash=1", 0, 500, "server_error", "Služba spí.");
    f.sync();
    ASSERT_EQ(f.library->projects().size(), 1u);
    EXPECT_EQ(f.library->projects().front().id, added.id);
    EXPECT_EQ(f.library->trash().size(), 1u);
    EXPECT_EQ(f.library->error(), QStringLiteral("Služba spí."));
    // An error answer means the service was reached, so the state must not turn to offline.
    EXPECT_EQ(f.library->states().at(trashed.id), SyncState::of(Kind::pending));
}

TEST(CloudSyncPassTest, TheSecondOfThreeDownloadsFailingEndsThePass) {
    CloudFixture f;
    f.signIn();
    std::vector<CloudLibrary::Project> projects;
    for (const char* name : {"A", "B", "C"}) {
        // The copy is written at revision 1 before the save raises the service to 2, so each of
        // the three projects is due for a download.
        auto project = f.createElsewhere(name, "old");
        f.copyLocally(project, "old");
        projects.push_back(f.saveElsewhere(project.id, std::string("new ") + name));
    }
    // A gone project would be removed and an offline state recovered by the later steps.
    const auto gone = f.createElsewhere("Pryč", "x");
    f.copyLocally(gone, "x");
    f.deleteElsewhere(gone.id, true);
    f.library->setState(projects[0].id, SyncState::of(Kind::offline));
    // The slash at the end keeps the rule off the listing requests. With a skip of 1 the first
    // download passes and the second fails, whichever projects the pass takes first.
    f.transport->fail("GET", "/v1/cloud/projects/", 1);
    f.service.clearRequests();
    f.sync();
    std::size_t downloads = 0;
    for (const auto& project : projects) {
        downloads += f.requestCount("GET", "/v1/cloud/projects/" + project.id);
    }
    EXPECT_EQ(downloads, 1u); // the failed one never reached the service
    std::size_t replaced = 0;
    for (const auto& project : projects) {
        // Only a replaced copy has revision 2; the failed one and the one never tried stay at 1.
        replaced += f.library->index().at(project.id).revision == 2 ? 1 : 0;
    }
    EXPECT_EQ(replaced, 1u);
    EXPECT_EQ(f.library->error(), QStringLiteral("Chyba serveru."));
    EXPECT_TRUE(f.library->index().contains(gone.id));
    EXPECT_EQ(f.library->states().at(projects[0].id), SyncState::of(Kind::offline));
    EXPECT_FALSE(f.library->loading());
}

TEST(CloudSyncPassTest, ARefusedVersionMarksEveryProjectUntilAListingSucceeds) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "a");
    f.copyLocally(project, "a");
    // The rule answers one request and is then used up, so the second pass reaches the service
    // normally.
    f.transport->fail("GET", "/v1/cloud/projects", 0, 426, "version_unsupported",
                      "Aktualizuj Tarvik.");
    f.sync();
    const SyncState refused = SyncState::problem(QStringLiteral("Aktualizuj Tarvik."));
    EXPECT_EQ(f.library->states().at(project.id), refused);
    EXPECT_EQ(f.library->unsupportedAt(), f.steps->clock);
    f.sync();
    // The clock has not moved between the passes, so it is the successful listing that clears the
    // time, not its age.
    EXPECT_FALSE(f.library->unsupportedAt());
    EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::synced));
}

TEST(CloudSyncPassTest, ASharedProjectWithACopyIsDownloadedLikeAnOwnOne) {
    CloudFixture f;
    f.signIn();
    const std::string id = f.service.addProject("ucitel@skola.cz", "Společný", test::bytesOf("v1"));
    f.service.shareFromElsewhere(id, "zak@skola.cz", "edit");
    // The first pass supplies the shared project's record at revision 1, which copyLocally needs
    // for the index entry.
    f.sync();
    ASSERT_EQ(f.library->sharedProjects().size(), 1u);
    f.copyLocally(f.library->sharedProjects().front(), "v1");
    f.service.saveFromElsewhere(id, test::bytesOf("v2"));
    f.sync();
    EXPECT_EQ(test::readFile(f.localPath(id)), "v2");
    // Shared projects never get a preview from here.
    EXPECT_FALSE(f.library->previewDue().contains(id));
}

TEST(CloudSyncPassTest, OwnProjectsWithoutAPreviewAreQueuedForOne) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "a");
    // This project has no local copy, so there is nothing to make a preview from and it must not
    // be queued.
    f.createElsewhere("Jinde", "b");
    f.copyLocally(project, "a");
    f.sync();
    ASSERT_EQ(f.library->previewDue().size(), 1u);
    // The queue holds the bytes of the local copy themselves.
    EXPECT_EQ(f.library->previewDue().at(project.id), test::bytesOf("a"));
}

} // namespace
} // namespace tarvik
