/*
 * Restores old project versions through CloudLibrary and checks the outcome on both sides: the
 * revisions held by the test service, and the index, local copy and windows on this computer. A
 * restore is a new save on top of the listed revision, so history grows rather than rewinds. It is
 * refused over unsaved edits or when the listed revision is stale, and the busy set must be empty
 * again afterwards. Calls answer through callbacks, which the fixture waits for.
 */
#include "cloud/CloudLibrary.h"

#include "CloudOperationsSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::bytesOf;
using test::OperationsFixture;
using test::projects;

constexpr const char* kEdited =
    "Projekt je otevřený a má neuložené změny. Ulož ho nebo zavři a zkus to znovu.";

struct HistoryFixture : OperationsFixture {
    // Turns the callback into a return value: std::nullopt means the restore succeeded, a text is
    // the message explaining why it did not.
    std::optional<QString> restore(const CloudLibrary::Project& project, std::string_view content) {
        return awaitValue<std::optional<QString>>(
            [&](auto done) { library->restoreVersion(project, bytesOf(content), done); });
    }
};

TEST(CloudHistoryTest, RestoringStoresTheOldContentAsTheNewestRevision) {
    HistoryFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", "v1");
    f.await([&](auto done) { f.library->open(project, done); });
    const QString file = f.localFile(project.id);
    f.service.saveFromElsewhere(project.id, bytesOf("v2"));
    f.service.saveFromElsewhere(project.id, bytesOf("v3"));
    // Without this pass the library would still list revision 1, and the restore below would be
    // refused as based on a stale revision.
    f.sync();
    ASSERT_EQ(f.library->index().at(project.id).revision, 3);

    const auto versions = f.awaitValue<Outcome<std::vector<CloudLibrary::Version>>>(
        [&](auto done) { f.library->versions(project.id, done); });
    ASSERT_TRUE(versions.ok());
    ASSERT_EQ(versions.value->size(), 3u);
    EXPECT_EQ(versions.value->front().revision, 3);
    const auto first = f.awaitValue<Outcome<std::vector<std::uint8_t>>>(
        [&](auto done) { f.library->versionData(project.id, 1, done); });
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first.value, bytesOf("v1"));
    // A content text ending in a line break is reported as corrupt, even though the answer itself
    // has status 200.
    f.service.scriptNext({.status = 200, .body = test::contentAnswer(project.id, "djE=\n")});
    const auto corrupt = f.awaitValue<Outcome<std::vector<std::uint8_t>>>(
        [&](auto done) { f.library->versionData(project.id, 1, done); });
    EXPECT_EQ(TarvikAccount::errorMessage(corrupt.error),
              QString::fromUtf8(CloudLibrary::corruptContent));

    // Forgets reloads caused by the earlier steps, so the check below sees just the one made by
    // the restore.
    f.windows.reloaded.clear();
    // The project is looked up again because the local variable still describes revision 1, while
    // the listing is at 3.
    EXPECT_EQ(f.restore(f.listed(project.id), "v1"), std::nullopt);
    EXPECT_EQ(f.service.project(project.id)->revisions, (std::vector<std::int64_t>{4, 3, 2, 1}));
    EXPECT_EQ(f.serviceContent(project.id), "v1");
    EXPECT_EQ(f.library->index().at(project.id).revision, 4);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v1");
    EXPECT_EQ(f.windows.reloaded, std::vector{file});
    EXPECT_EQ(f.listed(project.id).revision, 4);
    EXPECT_EQ(f.library->syncState(file),
              CloudLibrary::SyncState::of(CloudLibrary::SyncState::Kind::synced));
    EXPECT_TRUE(f.library->busy().empty());
}

TEST(CloudHistoryTest, RestoringIsRefusedOverUnsavedEditsAndAfterAChangeElsewhere) {
    HistoryFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", "v1");
    f.await([&](auto done) { f.library->open(project, done); });
    f.windows.open[f.localFile(project.id)].edited = true;
    f.service.clearRequests();
    bool busyMeanwhile = false;
    std::optional<QString> refused;
    // Called directly instead of through restore(), which waits: the refusal has to arrive before
    // this call returns, as the next checks read it without waiting.
    f.library->restoreVersion(project, bytesOf("v0"), [&](std::optional<QString> message) {
        busyMeanwhile = !f.library->busy().empty();
        refused = message;
    });
    EXPECT_EQ(refused, QString::fromUtf8(kEdited)); // at once, before any request
    EXPECT_TRUE(f.service.requests().empty());
    EXPECT_FALSE(busyMeanwhile);

    // Another device saved since this computer last listed: the base is stale.
    f.windows.open[f.localFile(project.id)].edited = false;
    // No sync follows, so the project passed below still carries revision 1 while the service is
    // at 2.
    f.service.saveFromElsewhere(project.id, bytesOf("v2"));
    EXPECT_EQ(f.restore(project, "v0"),
              QStringLiteral("Projekt se mezitím změnil na jiném zařízení. Zkus to znovu."));
    EXPECT_EQ(f.service.project(project.id)->revisions, (std::vector<std::int64_t>{2, 1}));
    // The sync pass that followed lists the other device's revision.
    EXPECT_EQ(f.listed(project.id).revision, 2);
    EXPECT_TRUE(f.library->busy().empty());
}

TEST(CloudHistoryTest, AProjectNeverOpenedHereGetsItsCopyFromTheRestore) {
    HistoryFixture f;
    const std::string id = f.service.addProject("ucitel@skola.cz", "Semafor", bytesOf("v1"));
    f.service.shareFromElsewhere(id, "zak@skola.cz", "edit");
    f.service.saveFromElsewhere(id, bytesOf("v2"));
    f.sync();
    const CloudLibrary::Project shared = f.listed(id);
    // The bytes need not match a stored revision: what is passed in becomes revision 3, after the
    // 1 and 2 made above.
    EXPECT_EQ(f.restore(shared, "jen text"), std::nullopt);
    EXPECT_EQ(f.serviceContent(id), "jen text");
    EXPECT_EQ(test::readFile(f.localPath(id)), "jen text");
    EXPECT_EQ(f.library->index().at(id).revision, 3);
    // The shared record is replaced in its own list, not added to the own projects.
    EXPECT_TRUE(f.library->projects().empty());
    EXPECT_EQ(f.library->sharedProjects().at(0).revision, 3);
}

TEST(CloudHistoryTest, SignedOutTheRestoreGivesTheAccountsMessage) {
    HistoryFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", "v1");
    f.signOut();
    EXPECT_EQ(f.restore(project, "v0"), QStringLiteral("Přihlas se k Tarvik ID."));
    // A restore that fails for lack of an account must not leave the project marked as busy.
    EXPECT_TRUE(f.library->busy().empty());
}

} // namespace
} // namespace tarvik
