/*
 * Follows projects between the test service and files the user can work in: opening, creating,
 * importing, copying a shared project and leaving one. The revision handed to open stands for what
 * the listing knows, while the index entry's revision and hash stand for what the copy holds.
 * Tests set these apart by saving on the service from elsewhere and by writing to the local file.
 * The recorded windows tell a copy that was merely stored from one that was also shown. Recorded
 * requests and windows are cleared where a later check must see only new ones.
 */
#include "cloud/CloudLibrary.h"

#include "CloudOperationsSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::bytesOf;
using test::OperationsFixture;
using test::projects;

std::string projectXML() {
    return QvnProject(QvnProject::newProjectRoot("Tarvik")).data(QvnProject::FileFormat::tarvikXML);
}

struct OpeningFixture : OperationsFixture {
    void open(const CloudLibrary::Project& project) {
        await([&](auto done) { library->open(project, done); });
    }
    // The result is the success reported by the library; the last argument decides whether the new
    // project is also shown.
    bool create(const QString& name, std::string_view data, bool open) {
        return awaitValue<bool>(
            [&](auto done) { library->create(name, bytesOf(data), open, done); });
    }
};

TEST(CloudOpeningTest, OpenDownloadsOnlyANewerRevisionIntoACopyWithoutUnsentEdits) {
    OpeningFixture f;
    CloudLibrary::Project project = f.addListed("Semafor", "v1");
    f.open(project);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v1");
    EXPECT_EQ(f.library->index().at(project.id).revision, 1);
    EXPECT_EQ(f.windows.shown, std::vector{f.localFile(project.id)});

    // As new as the listing: the copy opens without asking the service.
    f.service.clearRequests();
    f.open(project);
    EXPECT_TRUE(f.service.requests().empty());

    // Newer on the service, copy unchanged: the new revision is stored and opened.
    f.service.saveFromElsewhere(project.id, bytesOf("v2"));
    // Raised by hand in place of a new listing. Open compares it with the index entry, here 2
    // against 1, and so downloads.
    project.revision = 2;
    f.open(project);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v2");
    EXPECT_EQ(f.library->index().at(project.id).revision, 2);
    EXPECT_EQ(f.library->index().at(project.id).hash, SHA256Digest::hex("v2"));

    // Unsent edits in the file: the download is dropped and the file opens as it is.
    test::writeFile(f.localPath(project.id), "v2 a moje úprava");
    f.service.saveFromElsewhere(project.id, bytesOf("v3"));
    project.revision = 3;
    f.open(project);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v2 a moje úprava");
    // The entry stays at 2, the revision the edits are based on. With 3 it would claim that the
    // change from elsewhere is already in the file.
    EXPECT_EQ(f.library->index().at(project.id).revision, 2);

    // A copy deleted by the user is downloaded again.
    std::filesystem::remove(f.localPath(project.id));
    // Without a file there are no edits to protect, so revision 3, dropped a moment ago, is stored
    // now.
    f.open(project);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v3");
    EXPECT_EQ(f.library->error(), std::nullopt);
}

TEST(CloudOpeningTest, AnEditedOpenDocumentIsBroughtForwardAndNothingIsStoredUnderIt) {
    OpeningFixture f;
    CloudLibrary::Project project = f.addListed("Semafor", "v1");
    f.open(project);
    const QString file = f.localFile(project.id);
    // The edits exist only in the open document. The file still matches its hash, so this flag is
    // the sole sign that the copy must not be replaced.
    f.windows.open[file].edited = true;
    // Forgets the first opening, so the check at the end counts only the second one.
    f.windows.shown.clear();

    f.service.saveFromElsewhere(project.id, bytesOf("v2"));
    project.revision = 2;
    f.open(project);
    // The edits would otherwise go out on revision 2, over the other device's change.
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v1");
    EXPECT_EQ(f.library->index().at(project.id).revision, 1);
    EXPECT_TRUE(f.windows.reloaded.empty());
    EXPECT_TRUE(f.windows.open.at(file).edited);
    EXPECT_EQ(f.windows.shown, std::vector{file});
}

TEST(CloudOpeningTest, OpenFailuresAreReportedAndStoreNothing) {
    OpeningFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", "v1");
    f.service.failRequests({.method = "GET", .path = test::TarvikIDTestService::anyProject}, 500,
                           "server_error", "Server má potíže.");
    f.open(project);
    EXPECT_EQ(f.library->error(), QStringLiteral("Server má potíže."));

    // The request itself succeeds here; the content text, which ends in a line break, is what gets
    // refused.
    f.service.scriptNext({.status = 200, .body = test::contentAnswer(project.id, "djE=\n")});
    f.open(project);
    EXPECT_EQ(f.library->error(), QString::fromUtf8(CloudLibrary::corruptContent));
    EXPECT_FALSE(f.library->index().contains(project.id));
    // Covers both attempts: neither the refused download nor the corrupt one brought a window
    // forward.
    EXPECT_TRUE(f.windows.shown.empty());
}

TEST(CloudOpeningTest, AReadOnlyProjectOpensAsAnUnindexedCopy) {
    OpeningFixture f;
    const std::string id = f.service.addProject("ucitel@skola.cz", "Semafor: A/B", bytesOf("v1"));
    f.service.shareFromElsewhere(id, "zak@skola.cz", "read");
    // The project and its sharing were set up behind the library's back, so it has to fetch the
    // listing before the project can be found.
    f.sync();
    const CloudLibrary::Project project = f.listed(id);
    ASSERT_EQ(project.role, "read");

    f.open(project);
    // The colon and the slash each become a hyphen. A slash left in place would turn the rest of
    // the name into a path below another folder.
    const std::filesystem::path copy = CloudLibrary::readOnlyFolder() / id / "Semafor- A-B.jzt";
    EXPECT_EQ(test::readFile(copy), "v1");
    // Without an index entry the copy is not one of those whose edits are sent.
    EXPECT_TRUE(f.library->index().empty());
    EXPECT_EQ(f.library->notice(),
              QStringLiteral("„Semafor: A/B“ je sdílený jen ke čtení – změny se do Tarvik Cloudu "
                             "neuloží. Vlastní kopii uložíš v okně Tarvik Cloud ▸ Uložit kopii do "
                             "mého cloudu."));

    // An open, unedited copy shows the new content; the notice waits for a successful opening.
    f.service.saveFromElsewhere(id, bytesOf("v2"));
    f.library->setNotice(std::nullopt);
    // The refusal hits only the showing. The new content is stored and the open copy reloaded all
    // the same, but the notice cleared above does not come back.
    f.windows.refusal = QStringLiteral("Soubor nejde otevřít.");
    f.open(project);
    EXPECT_EQ(test::readFile(copy), "v2");
    EXPECT_EQ(f.windows.reloaded, std::vector{QString::fromStdString(copy.string())});
    EXPECT_EQ(f.library->error(), QStringLiteral("Soubor nejde otevřít."));
    EXPECT_EQ(f.library->notice(), std::nullopt);
}

TEST(CloudOpeningTest, CreateStoresTheNativeFormHereAndSendsTheXMLForm) {
    OpeningFixture f;
    ASSERT_TRUE(f.create(QStringLiteral("Semafor"), projectXML(), true));
    ASSERT_EQ(f.library->projects().size(), 1u);
    const CloudLibrary::Project created = f.library->projects().front();
    EXPECT_EQ(created.name, "Semafor");
    // One project in two forms: the local file starts with the brace of the native JSON, the
    // service's content with the angle bracket of the XML.
    EXPECT_EQ(test::readFile(f.localPath(created.id)).front(), '{');
    EXPECT_EQ(f.serviceContent(created.id).front(), '<');
    EXPECT_EQ(f.windows.shown, std::vector{f.localFile(created.id)});
    // The preview pass ran at once.
    EXPECT_FALSE(f.service.project(created.id)->preview.empty());
    EXPECT_TRUE(f.library->previewDue().empty());

    // Bytes that are not a project go both ways unchanged.
    ASSERT_TRUE(f.create(QStringLiteral("Poznámky"), "jen text", false));
    const std::string id = f.library->projects().back().id;
    EXPECT_EQ(test::readFile(f.localPath(id)), "jen text");
    EXPECT_EQ(f.serviceContent(id), "jen text");
    // Still the single window of the first project, because this one was created without asking to
    // open it.
    EXPECT_EQ(f.windows.shown.size(), 1u);

    f.service.failRequests({.method = "POST", .path = projects}, 500, "server_error",
                           "Server má potíže.");
    EXPECT_FALSE(f.create(QStringLiteral("Další"), "x", true));
    EXPECT_EQ(f.library->error(), QStringLiteral("Server má potíže."));
    // Still the two earlier projects: a creation refused by the service leaves no local copy
    // behind.
    EXPECT_EQ(f.library->index().size(), 2u);
}

TEST(CloudOpeningTest, ImportCreatesAProjectOfEachProjectFile) {
    OpeningFixture f;
    QTemporaryDir folder;
    // Writes a file of the given name into the temporary folder and returns its path for the
    // import.
    const auto file = [&](const char* name, const std::string& content) {
        test::writeFile(folder.filePath(name).toStdString(), content);
        return folder.filePath(name);
    };
    const QString first = file("Semafor.jzt", projectXML());
    const QString notes = file("poznamky.txt", "nákup: mléko");
    const QString second = file("Křižovatka.v2.qvn", projectXML());
    f.await([&](auto done) { f.library->importFiles({first, second, notes}, done); });
    std::vector<std::string> names;
    for (const auto& project : f.library->projects()) {
        names.push_back(project.name);
    }
    // Projects are named after their files without the last extension, so "Křižovatka.v2.qvn"
    // keeps its ".v2". The text file gives no project and is named in the error instead.
    EXPECT_EQ(names, (std::vector<std::string>{"Semafor", "Křižovatka.v2"}));
    EXPECT_EQ(f.library->error(), QStringLiteral("poznamky.txt není projekt Tarviku."));
    EXPECT_TRUE(f.windows.shown.empty());

    // A single file is opened after the import, unlike the several above. Importing the same file
    // again adds a third project rather than replacing the first.
    f.await([&](auto done) { f.library->importFiles({first}, done); });
    EXPECT_EQ(f.library->projects().size(), 3u);
    EXPECT_EQ(f.windows.shown.size(), 1u);
}

TEST(CloudOpeningTest, SharedProjectsAreCopiedAndLeft) {
    OpeningFixture f;
    const std::string id = f.service.addProject("ucitel@skola.cz", "Semafor", bytesOf("v1"));
    f.service.shareFromElsewhere(id, "zak@skola.cz", "edit");
    f.sync();
    const CloudLibrary::Project shared = f.listed(id);

    f.await([&](auto done) { f.library->copyToMyCloud(shared, done); });
    // The shared original is kept in a list of its own, so the copy is the only project here.
    ASSERT_EQ(f.library->projects().size(), 1u);
    const CloudLibrary::Project copy = f.library->projects().front();
    EXPECT_EQ(copy.name, "Semafor");
    EXPECT_NE(copy.id, id);
    EXPECT_EQ(f.serviceContent(copy.id), "v1");
    EXPECT_EQ(f.windows.shown, std::vector{f.localFile(copy.id)});

    // Opening with the right to edit makes an indexed copy, which leaving the project then has to
    // remove.
    f.open(shared);
    const QString file = f.localFile(id);
    f.service.failRequests({.method = "DELETE", .path = "/v1/cloud/shared/.*"}, 500, "server_error",
                           "Server má potíže.");
    f.await([&](auto done) { f.library->leaveShared(shared, done); });
    // The service refused, so the copy and the listing both stay; without them the project would
    // vanish here while still being shared.
    EXPECT_TRUE(f.library->index().contains(id));
    EXPECT_EQ(f.library->sharedProjects().size(), 1u);

    // The scripted failure is used up, so the same call now goes through.
    f.await([&](auto done) { f.library->leaveShared(shared, done); });
    EXPECT_FALSE(f.library->index().contains(id));
    EXPECT_TRUE(f.library->sharedProjects().empty());
    // The file appears once, so the refused attempt did not close the document.
    EXPECT_EQ(f.windows.closed, std::vector{file});
}

} // namespace
} // namespace tarvik
