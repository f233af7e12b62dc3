/*
 * Runs the operations that manage listed projects (renaming, changing, deleting, restoring,
 * detaching, searching and saving a copy) against a test service. The results are checked in
 * several places at once: the service, the library's lists, the index and the files on disk. A
 * test lists projects first, opens those that need a local copy, and waits for an operation
 * through await. Failures are scripted on the service just before the call they should hit.
 * Detaching has no callback, so its test polls for the outcome.
 */
#include "cloud/CloudLibrary.h"

#include "CloudOperationsSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::bytesOf;
using test::OperationsFixture;
using test::projects;
using Service = test::TarvikIDTestService;

struct ManagingFixture : OperationsFixture {
    /// A listed project with its local copy.
    CloudLibrary::Project opened(const std::string& name, std::string_view content) {
        const CloudLibrary::Project project = addListed(name, content);
        // Opening also leaves a document open on the copy, so a test that needs the file unshown
        // has to close it first.
        await([&](auto done) { library->open(project, done); });
        return project;
    }
    void rename(const std::string& id, const char* name) {
        await([&](auto done) { library->rename(id, QString::fromUtf8(name), done); });
    }
};

TEST(CloudManagingTest, RenameMovesTheCopyOnlyWhileNoDocumentShowsIt) {
    ManagingFixture f;
    const CloudLibrary::Project project = f.opened("Semafor", "v1");
    const QString shown = f.localFile(project.id);
    f.rename(project.id, "Křižovatka");
    EXPECT_EQ(f.listed(project.id).name, "Křižovatka");
    EXPECT_EQ(f.service.project(project.id)->name, "Křižovatka");
    EXPECT_EQ(f.library->index().at(project.id).name, QStringLiteral("Křižovatka"));
    EXPECT_EQ(f.localFile(project.id), shown); // the open document keeps its file

    f.windows.close(shown);
    f.rename(project.id, "Světla: noc");
    // With the document closed the file moves too. The colon becomes a hyphen in the file name, so
    // "Světla: noc" is stored as "Světla- noc.jzt".
    EXPECT_TRUE(
        f.library->index().at(project.id).file.endsWith(QStringLiteral("/Světla- noc.jzt")));
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v1");
    EXPECT_FALSE(std::filesystem::exists(shown.toStdString()));
    // The rebuilt library takes the name from the index on disk, which must hold the real one with
    // its colon, not the form made for the file.
    f.rebuild();
    EXPECT_EQ(f.library->index().at(project.id).name, QStringLiteral("Světla: noc"));
}

TEST(CloudManagingTest, FoldersListEveryLevelInTheFileBrowsersOrder) {
    ManagingFixture f;
    std::vector<CloudLibrary::Project> listed;
    for (const char* folder :
         {"Škola/3. ročník", "Škola", "Doma", "", "a//b/", "Třída 10", "Třída 9"}) {
        CloudLibrary::Project project;
        project.id = std::to_string(listed.size());
        if (*folder) {
            project.folder = folder;
        }
        listed.push_back(project);
    }
    // A project without a folder, like the one made from the empty string above; neither may add
    // an entry to the list.
    listed.push_back({});
    f.library->setProjects(listed);
    // "Škola/3. ročník" also yields its parent, which appears once although another project is
    // directly in it. "a//b/" loses its empty parts and gives "a" and "a/b". Case does not split
    // the order, and numbers sort by value, so 9 comes before 10.
    EXPECT_EQ(f.library->folders(),
              (QStringList{"a", "a/b", "Doma", "Škola", "Škola/3. ročník", "Třída 9", "Třída 10"}));
}

TEST(CloudManagingTest, ChangeStopsAtTheFirstFailure) {
    ManagingFixture f;
    std::vector<CloudLibrary::Project> three;
    for (const char* name : {"A", "B", "C"}) {
        three.push_back(f.addListed(name, name));
    }
    // Skipping one request lets the change of A through and fails the change of B.
    f.service.failRequests({.method = "PATCH", .path = Service::anyProject, .skip = 1}, 500,
                           "server_error", "Server má potíže.");
    f.await([&](auto done) {
        f.library->change(three, {.folder = std::nullopt, .favorite = true, .color = 3}, done);
    });
    EXPECT_EQ(f.listed(three[0].id).color, 3);
    EXPECT_EQ(f.listed(three[0].id).favorite, true);
    EXPECT_EQ(f.listed(three[1].id).color, std::nullopt);
    EXPECT_EQ(f.listed(three[2].id).color, std::nullopt);
    // A and B were sent; C never was, because the run ended with the refusal of B.
    EXPECT_EQ(f.sent("PATCH", projects), 2u);
    EXPECT_EQ(f.library->error(), QStringLiteral("Server má potíže."));
}

TEST(CloudManagingTest, TrashingSendsUnsentEditsFirstAndDeletingForGoodDoesNot) {
    ManagingFixture f;
    const CloudLibrary::Project trashed = f.opened("Semafor", "v1");
    const CloudLibrary::Project erased = f.opened("Světla", "w1");
    // Both edits go straight to disk, past the library, so the files differ from the bytes it
    // stored and count as unsent.
    test::writeFile(f.localPath(trashed.id), "v1 a úprava");
    test::writeFile(f.localPath(erased.id), "w1 a úprava");
    const QString trashedFile = f.localFile(trashed.id);

    f.await([&](auto done) { f.library->deleteProject(trashed, false, done); });
    for (const auto& seen : f.service.requests())
        std::cerr << seen.method << " " << seen.target << " " << seen.body.substr(0, 120) << "\n";
    EXPECT_EQ(f.serviceContent(trashed.id), "v1 a úprava");
    EXPECT_TRUE(f.service.project(trashed.id)->trashed);
    EXPECT_FALSE(f.library->index().contains(trashed.id));
    EXPECT_EQ(f.windows.closed, std::vector{trashedFile});
    ASSERT_EQ(f.library->trash().size(), 1u);

    // The flush above sent the other project's edit too; a new one stays unsent.
    test::writeFile(f.localPath(erased.id), "w1 a další úprava");
    f.service.clearRequests();
    // The flag selects deletion for good. No upload precedes it, so the new edit is lost together
    // with the copy.
    f.await([&](auto done) { f.library->deleteProject(erased, true, done); });
    EXPECT_EQ(f.sent("PUT", projects), 0u);
    EXPECT_FALSE(f.service.project(erased.id));
    EXPECT_FALSE(f.library->index().contains(erased.id));

    f.await([&](auto done) { f.library->restore(f.library->trash().front(), done); });
    EXPECT_TRUE(f.library->trash().empty());
    // Only the restored project is left, since the other one was erased on the service.
    EXPECT_EQ(f.library->projects().size(), 1u);

    // A refused deletion keeps the local copy.
    const CloudLibrary::Project kept = f.opened("Kept", "k");
    f.service.failRequests({.method = "DELETE", .path = Service::anyProject}, 500, "server_error",
                           "Server má potíže.");
    f.await([&](auto done) { f.library->deleteProject(kept, true, done); });
    EXPECT_TRUE(f.library->index().contains(kept.id));
    EXPECT_EQ(f.library->error(), QStringLiteral("Server má potíže."));
}

TEST(CloudManagingTest, DetachFollowsTheDocumentsFile) {
    ManagingFixture f;
    const CloudLibrary::Project project = f.opened("Semafor", "v1");
    const QString file = f.localFile(project.id);
    const QString renamed = QFileInfo(file).dir().filePath(QStringLiteral("Křižovatka.jzt"));
    // The file is moved first and the library is told afterwards: detach gets the old and the new
    // path and does not move the file itself.
    std::filesystem::rename(file.toStdString(), renamed.toStdString());
    f.library->detach(file, renamed);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return f.service.project(project.id)->name == "Křižovatka"; }, 60'000));
    // The index is waited for separately, because the new name on the service does not mean that
    // the library has handled the answer yet.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.library->index().at(project.id).name == QStringLiteral("Křižovatka"); },
        60'000));
    EXPECT_EQ(f.localFile(project.id), renamed);

    // The file's name already is the project's: nothing goes to the service.
    const QString again = QFileInfo(file).dir().filePath(QStringLiteral("Křižovatka.jzt"));
    f.service.clearRequests();
    f.library->detach(renamed, again);
    // Nothing should happen, so there is no condition to wait for; the pause gives an unwanted
    // request time to show up.
    QTest::qWait(50);
    EXPECT_EQ(f.sent("PATCH", projects), 0u);

    // Moved out of the cloud folder with a change: sent, then an ordinary file.
    QTemporaryDir desktop;
    const QString moved = desktop.filePath(QStringLiteral("Semafor.jzt"));
    // The content differs from the "v1" last stored, so there is a change to send before the
    // project is let go.
    test::writeFile(moved.toStdString(), "v2 z plochy");
    std::filesystem::remove(renamed.toStdString());
    f.library->detach(renamed, moved);
    // The content on the service is checked right after this wait, so the entry may go only once
    // the upload is done. Dropping it earlier could lose the last change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.library->index().contains(project.id); }, 60'000));
    EXPECT_EQ(f.serviceContent(project.id), "v2 z plochy");
    EXPECT_FALSE(std::filesystem::exists(CloudLibrary::cloudFolder() / project.id));
    EXPECT_EQ(test::readFile(moved.toStdString()), "v2 z plochy");
    EXPECT_EQ(
        f.library->notice(),
        QStringLiteral("Projekt „Křižovatka“ je teď obyčejný soubor mimo Tarvik Cloud "
                       "(Semafor.jzt). Jeho poslední změny jsou v cloudu, další úpravy tohoto "
                       "souboru se už nenahrávají."));
}

TEST(CloudManagingTest, SearchAndCopyAsFile) {
    ManagingFixture f;
    const CloudLibrary::Project semafor = f.addListed("Semafor", "<QVN_PROJ/>");
    f.addListed("Světla", "b");
    f.service.clearRequests();
    // A query of blanks is trimmed to nothing. No request goes out, and the result is unset rather
    // than an empty set, which would mean that nothing matched.
    f.await([&](auto done) { f.library->search(QStringLiteral("   "), false, done); });
    EXPECT_EQ(f.library->found(), std::nullopt);
    EXPECT_TRUE(f.service.requests().empty());

    f.await([&](auto done) { f.library->search(QStringLiteral(" Sema\n"), false, done); });
    EXPECT_EQ(f.library->found(), (std::set<std::string>{semafor.id}));
    // The blank before the word and the line break after it are gone from the query.
    EXPECT_EQ(f.service.lastRequest().target, projects + "?q=Sema");

    f.library->setError(QStringLiteral("dřívější"));
    f.service.failRequests({.method = "GET", .path = projects}, 500, "server_error", "Chyba.");
    // With the flag set, the failed search drops the previous result but leaves the earlier error
    // in place instead of reporting "Chyba."
    f.await([&](auto done) { f.library->search(QStringLiteral("Sema"), true, done); });
    EXPECT_EQ(f.library->found(), std::nullopt);
    EXPECT_EQ(f.library->error(), QStringLiteral("dřívější"));

    // The service's bytes exactly, though they are a project in another form.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("kopie.jzt"));
    f.await([&](auto done) { f.library->saveCopyAsFile(semafor, target, done); });
    EXPECT_EQ(test::readFile(target.toStdString()), "<QVN_PROJ/>");
    // Saving a copy goes past the local copies, so the project gets no index entry.
    EXPECT_TRUE(f.library->index().empty());
}

} // namespace
} // namespace tarvik
