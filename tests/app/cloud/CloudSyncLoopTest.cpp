/*
 * Checks the library's background work: the repeated tick, the watcher of the change feed, the
 * reset and signing out. Scheduled steps run when a test advances the fixture's clock, so an
 * hour's wait costs nothing, while network answers arrive through the Qt event loop and are
 * awaited in real time. The transport can script or fail a request before it reaches the service.
 * The index with its owner links the parts: a tick compares that owner with the signed-in account
 * before the copies are kept or reset.
 */
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::CloudFixture;
using SyncState = CloudLibrary::SyncState;

// Has to differ from the profile that the fixture signs in.
const std::string kOtherOwner = "11111111-2222-4333-8444-555555555555";
const std::string kID = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

/// How many own-project listings the service saw.
std::size_t listings(const CloudFixture& f) {
    std::size_t n = 0;
    for (const auto& seen : f.service.requests()) {
        // The whole target is compared, so requests for a single project, which continue the same
        // path, are not counted.
        n += seen.method == "GET" && seen.target == "/v1/cloud/projects" ? 1 : 0;
    }
    return n;
}

// Targets keep their order and their query, so a test can read the cursor a request was sent with.
std::vector<std::string> feedTargets(const CloudFixture& f) {
    std::vector<std::string> targets;
    for (const auto& seen : f.service.requests()) {
        if (seen.target.starts_with("/v1/cloud/changes")) {
            targets.push_back(seen.target);
        }
    }
    return targets;
}

/// An index of another account with one copy, its file changed or not since it was written.
void indexOfAnotherAccount(CloudFixture& f, bool unsent) {
    test::writeFile(CloudLibrary::cloudFolder() / kID / "Semafor.jzt", unsent ? "changed" : "v1");
    // The hash is that of "v1" in both cases. A file holding "changed" therefore no longer matches
    // its entry and counts as unsent.
    CloudLibrary::Entry entry{QStringLiteral("Semafor"), 1, SHA256Digest::hex("v1"),
                              QString::fromStdString(kID + "/Semafor.jzt"), std::nullopt};
    test::writeFile(CloudLibrary::indexURL(),
                    CloudLibrary::encodeIndex({kOtherOwner, {{kID, entry}}}));
    // The index is read when a library is built, so both files must be on disk before this.
    f.rebuild();
}

TEST(CloudSyncLoopTest, StartSchedulesTheTickAndTheWatcherOnce) {
    CloudFixture f;
    f.library->start();
    f.library->start();
    // Signed out: the first tick in 4 s, the idle watcher's wait of 5 s.
    EXPECT_EQ(f.steps->delays(), (std::vector<std::chrono::milliseconds>{4s, 5s}));
    f.steps->advance(4s);
    // After 4 s the first tick has run and set the next one 4 s ahead; the watcher has 1 s left of
    // its 5.
    EXPECT_EQ(f.steps->delays(), (std::vector<std::chrono::milliseconds>{1s, 4s}));
    f.steps->advance(60s);
    EXPECT_TRUE(f.service.requests().empty());
}

TEST(CloudSyncLoopTest, AnotherAccountSigningInPutsUnsentCopiesAsideAndResets) {
    for (const bool unsent : {true, false}) {
        SCOPED_TRACE(unsent);
        CloudFixture f;
        indexOfAnotherAccount(f, unsent);
        // Both messages are set beforehand to show what the change of account does to them: the
        // old notice is replaced if copies were put aside and removed if none were.
        f.library->setNotice(QStringLiteral("starší"));
        f.library->setError(QStringLiteral("chyba"));
        f.signIn();
        f.tick();
        const QString folder =
            f.documentsFolder.path() + QStringLiteral("/Tarvik – neodeslané z cloudu");
        EXPECT_EQ(f.library->notice(),
                  unsent ? std::optional(QStringLiteral("Neodeslané změny předchozího účtu jsou "
                                                        "ve složce ") +
                                         folder + QStringLiteral("."))
                         : std::nullopt);
        EXPECT_EQ(std::filesystem::exists((folder + QStringLiteral("/Semafor.jzt")).toStdString()),
                  unsent);
        EXPECT_TRUE(f.library->index().empty());
        EXPECT_FALSE(std::filesystem::exists(CloudLibrary::cloudFolder() / kID));
        EXPECT_EQ(f.library->error(), std::nullopt); // the tick's listing cleared it
        // The next save of a copy records the account now signed in.
        f.copyLocally(f.createElsewhere("Nový", "x"), "x");
        EXPECT_EQ(f.library->owner(), f.profileID());
    }
}

TEST(CloudSyncLoopTest, ACopyThatCannotBePutAsideSurvivesTheReset) {
    CloudFixture f;
    indexOfAnotherAccount(f, true);
    // Fails the write of the file put aside, and no other.
    f.failingWrites.insert(std::filesystem::path(f.documentsFolder.path().toStdString()) /
                           "Tarvik – neodeslané z cloudu" / "Semafor.jzt");
    f.signIn();
    f.tick();
    EXPECT_FALSE(f.library->notice());
    // Resetting now would delete the only copy of the unsent change, so the index and its owner
    // stay until the move succeeds.
    EXPECT_TRUE(f.library->index().contains(kID));
    EXPECT_EQ(f.library->owner(), kOtherOwner);
    // The next tick tries again.
    f.failingWrites.clear();
    f.tick();
    EXPECT_TRUE(f.library->notice());
    EXPECT_TRUE(f.library->index().empty());
}

TEST(CloudSyncLoopTest, ExpiredSignInOfTheOwnerKeepsItsCopies) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    f.library->setNotice(QStringLiteral("zůstane"));
    f.signOutWithoutTheLibrary();
    // This tick runs with nobody signed in. It must not take that for another account, or the
    // copies would be gone before their owner returns.
    f.tick();
    f.signIn();
    f.tick();
    EXPECT_TRUE(f.library->index().contains(project.id));
    EXPECT_EQ(f.library->notice(), QStringLiteral("zůstane"));
}

TEST(CloudSyncLoopTest, TheTickListsOnlyWhenTheLastListingIsOverAMinuteOld) {
    CloudFixture f;
    f.signIn();
    f.service.clearRequests();
    f.tick();
    EXPECT_EQ(listings(f), 1u);
    // The listing is now 59 s old and is not repeated; 2 s more make it 61 s old and the next tick
    // lists again.
    f.steps->advance(59s);
    f.tick();
    EXPECT_EQ(listings(f), 1u);
    f.steps->advance(2s);
    f.tick();
    EXPECT_EQ(listings(f), 2u);
}

TEST(CloudSyncLoopTest, TheWatcherSyncsOnAChangeAfterItsFirstAnswer) {
    CloudFixture f;
    f.signIn();
    f.service.clearRequests();
    // Scripted answers stay out of the service's log.
    f.transport->answer("GET", "/v1/cloud/changes", {{"cursor", "0"}, {"changed", true}});
    // The clock is not moved in this test, so the first tick never comes due and the listing
    // counted at the end is the watcher's.
    f.library->start();
    // The first answer says the feed changed, but only sets the cursor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedTargets(f).empty(); }, 60'000));
    EXPECT_EQ(feedTargets(f).front(), "/v1/cloud/changes?since=0");
    EXPECT_EQ(listings(f), 0u);

    f.createElsewhere("Semafor", "v1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.library->projects().size() == 1; }, 60'000));
    // A single listing shows that the change was noticed once.
    EXPECT_EQ(listings(f), 1u);
}

TEST(CloudSyncLoopTest, AFailedFeedRequestIsRepeatedAfterTwentySecondsWithItsCursor) {
    CloudFixture f;
    f.signIn();
    f.service.clearRequests();
    f.transport->answer("GET", "/v1/cloud/changes", {{"cursor", "7"}, {"changed", false}});
    f.transport->fail("GET", "/v1/cloud/changes");
    f.library->start();
    // The failure arrives through the event loop, so the test waits until the 20 s pause is
    // scheduled before it moves the clock.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto delays = f.steps->delays();
            return std::ranges::find(delays, 20s) != delays.end();
        },
        60'000));
    f.steps->advance(19s);
    // Real time for a request sent too early to reach the service's log.
    QTest::qWait(200);
    EXPECT_TRUE(feedTargets(f).empty());
    f.steps->advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedTargets(f).empty(); }, 60'000));
    // The cursor 7 came from the answer before the failure; losing it could miss changes made in
    // between.
    EXPECT_EQ(feedTargets(f).front(), "/v1/cloud/changes?since=7");
}

TEST(CloudSyncLoopTest, AfterARefusedVersionTheWatcherIdlesForAnHour) {
    CloudFixture f;
    f.signIn();
    f.library->markUnsupported(QStringLiteral("Aktualizuj Tarvik."));
    // Puts the start 10 minutes after the refusal, to show that the hour counts from the refusal
    // and not from the start.
    f.steps->advance(10min);
    // Offline, the ticks' listings fail and leave the refusal in place.
    f.transport->offline = true;
    f.library->start();
    // 55 minutes after the refusal, still within the hour.
    f.steps->advance(45min);
    QTest::qWait(200);
    EXPECT_TRUE(f.transport->targetsStartingWith("/v1/cloud/changes").empty());
    // 61 minutes and 5 s after the refusal but just 51 minutes after the start. The 5 s leave room
    // for one more idle wait of the watcher.
    f.steps->advance(6min + 5s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !f.transport->targetsStartingWith("/v1/cloud/changes").empty(); }, 60'000));
    // No answer has come yet, so the first request has no cursor.
    EXPECT_EQ(f.transport->targetsStartingWith("/v1/cloud/changes").front(), "/v1/cloud/changes");
}

TEST(CloudSyncLoopTest, ResetEmptiesTheLibraryButKeepsItsMessagesAndListingTime) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    f.sync();
    f.library->setError(QStringLiteral("chyba"));
    f.library->setNotice(QStringLiteral("zpráva"));
    // Gives the reset a state to remove; otherwise the check for empty states could pass without
    // it.
    f.library->setState(project.id, SyncState::of(SyncState::Kind::pending));
    const auto listed = f.library->lastListing();
    f.library->reset();
    EXPECT_TRUE(f.library->index().empty());
    EXPECT_FALSE(f.library->owner());
    EXPECT_TRUE(f.library->projects().empty());
    EXPECT_FALSE(f.library->quota());
    EXPECT_TRUE(f.library->states().empty());
    EXPECT_TRUE(f.library->previewDue().empty());
    EXPECT_EQ(f.library->error(), QStringLiteral("chyba"));
    EXPECT_EQ(f.library->notice(), QStringLiteral("zpráva"));
    EXPECT_EQ(f.library->lastListing(), listed);
    // A library built anew reads the index from disk, so this proves that the reset was saved and
    // not just done in memory.
    f.rebuild();
    EXPECT_TRUE(f.library->index().empty());
}

TEST(CloudSyncLoopTest, SignOutSendsPendingChangesThenPutsTheRestAsideAndResets) {
    CloudFixture f;
    f.signIn();
    const auto sent = f.createElsewhere("Semafor", "v1");
    const auto trashed = f.createElsewhere("Koš", "v1");
    f.copyLocally(sent, "v1");
    f.copyLocally(trashed, "v1");
    test::writeFile(f.localPath(sent.id), "v2");
    test::writeFile(f.localPath(trashed.id), "v2");
    // The project is in the trash on the service, so its changed copy cannot be sent and is left
    // for the folder.
    f.deleteElsewhere(trashed.id, false);
    // The order matters: sending comes first, then the rest is put aside, and the reset is last
    // because it removes the copies.
    f.signOut();
    EXPECT_EQ(f.service.project(sent.id)->revision, 2);
    EXPECT_TRUE(f.library->index().empty());
    // The notice is on the account here, not on the library as after a change of account.
    EXPECT_EQ(f.account->notice(),
              QStringLiteral("Některé změny cloudových projektů se nestihly odeslat – jsou ve "
                             "složce ") +
                  f.documentsFolder.path() + QStringLiteral("/Tarvik – neodeslané z cloudu."));
}

} // namespace
} // namespace tarvik
