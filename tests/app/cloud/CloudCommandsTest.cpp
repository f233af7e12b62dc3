/*
 * Runs the cloud commands of the editor menu from end to end: real project windows, a real library
 * and a test service that stores what was sent. A test opens a document, triggers a menu action,
 * waits until the library has created the project and opened its local copy, and then compares the
 * service's record with the windows left open. Failures are provoked by signing out or by making
 * one request fail. The windows and the library share one set of documents, so a project the
 * library opens appears beside those the test opened.
 */
#include "cloud/CloudCommands.h"

#include "CloudTestSupport.h"
#include "app/ProjectWindowsSupport.h"

#include "cloud/CloudStatusBadge.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/QvnDocument.h"
#include "window/EditorCommands.h"
#include "window/ProjectToolbar.h"
#include "window/ProjectWindow.h"
#include "window/ShellCloudDocuments.h"
#include "window/SingleWindows.h"

#include <QAction>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

/// A signed-in library whose projects open in real project windows.
struct CommandsFixture : test::CloudFixture {
    // Has to stay above the settings, whose file lies in this folder: members are built in this
    // order and destroyed in reverse. The application needs the settings and the shell needs the
    // application's documents for the same reason.
    QTemporaryDir settingsFolder;
    SettingsStore settings{settingsFolder.filePath("settings.json").toStdString()};
    Application application{settings};
    ShellCloudDocuments shell{application.documents()};
    int questions = 0;

    // The library opens its projects through the application's own documents. The save question is
    // replaced by a counter that answers discard, so closing a modified document neither waits for
    // a user nor goes unnoticed.
    CommandsFixture() {
        signIn();
        library->setDocuments(shell);
        application.documents().dialogs().askToSave = [this](QWidget*, const QString&) {
            ++questions;
            return DocumentController::SaveChoice::discard;
        };
    }
    // Closes the windows while the library is still alive: their commands hold a plain pointer to
    // it, and it belongs to the base class, which is destroyed after this body. Deletions put off
    // with deleteLater() need the explicit flush, as no event loop runs here to carry them out.
    ~CommandsFixture() {
        application.documents().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// A shown window of the document whose cloud commands use the test's library.
    ProjectWindow* show(ProjectWindow* window) {
        window->findChild<EditorCommands*>()->cloudLibrary = library.get();
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    // Searches the menu bar's whole object tree for an exact match of the text, so a title has to
    // include its ellipsis character where the menu has one. A missing item is recorded as a
    // failure of the running test.
    static QAction* menuItem(const ProjectWindow* window, const char* title) {
        for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
            if (action->text() == QString::fromUtf8(title)) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu item " << title;
        return nullptr;
    }
    static CloudStatusBadge* badge(const ProjectWindow* window) {
        return window->findChild<ProjectToolbar*>()->cloudBadge();
    }
    bool cloudWindowShown() const {
        // No cloud window at all counts as not shown, the same as a hidden one.
        const QWidget* cloud = application.singleWindows().existing(SingleWindows::tarvikCloud);
        return cloud != nullptr && cloud->isVisible();
    }
    /// The window of a cloud project's local copy, once one is open.
    ProjectWindow* cloudWindow() const {
        for (ProjectWindow* window : test::projectWindows(application.documents())) {
            if (CloudLibrary::isInCloudFolder(window->document().filePath())) {
                return window;
            }
        }
        return nullptr;
    }
    /// The one project of the account on the service, once it is there and opened.
    std::optional<test::TarvikIDTestService::CloudState> createdAndOpened() {
        // Processes events for up to 60 seconds until a window on a file in the cloud folder
        // exists. Waiting for the window rather than for the service's record covers the whole
        // path, from the upload to the opened copy. The checks here do not stop the test, so an
        // empty result is left for the caller to assert.
        EXPECT_TRUE(QTest::qWaitFor([&] { return cloudWindow() != nullptr; }, 60'000));
        const auto ids = service.projectsOf("zak@skola.cz");
        EXPECT_EQ(ids.size(), 1U);
        return ids.empty() ? std::nullopt : service.project(ids.front());
    }
};

TEST(CloudCommandsTest, TheNameIsTheFileNameElseTheProjectNameElseUntitled) {
    // Separates a NAME that is empty from one that is absent, since a new project root may already
    // carry the attribute.
    const auto named = [](std::optional<std::string> name) {
        QvnProject project(QvnProject::newProjectRoot("Tarvik"));
        if (name) {
            project.root()->setAttribute(*name, "NAME");
        } else {
            project.root()->removeAttribute("NAME");
        }
        return project;
    };
    // The file name wins over the project's name, and just the last suffix is removed:
    // "Semafor.v2.jzt" gives "Semafor.v2". An empty name and a missing one both end as "Bez
    // názvu".
    const struct Case {
        std::optional<QString> file;
        std::optional<std::string> name;
        QString expected;
    } cases[] = {
        {QStringLiteral("/home/zak/Semafor.v2.jzt"), "Jiný název", QStringLiteral("Semafor.v2")},
        {QString::fromUtf8("/home/zak/Křižovatka.qvn"), std::nullopt,
         QString::fromUtf8("Křižovatka")},
        {std::nullopt, "Pračka", QString::fromUtf8("Pračka")},
        {std::nullopt, "", QString::fromUtf8("Bez názvu")},
        {std::nullopt, std::nullopt, QString::fromUtf8("Bez názvu")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudCommands::cloudName(c.file, named(c.name)), c.expected)
            << c.file.value_or("none").toStdString();
    }
}

TEST(CloudCommandsTest, SavingToTheCloudReplacesTheDocumentByItsCloudCopyWithItsEdits) {
    CommandsFixture f;
    QTemporaryDir folder;
    const QString file = folder.filePath("Semafor.jzt");
    ProjectWindow* original = f.show(test::projectWindow(f.application.documents().newDocument()));
    ASSERT_FALSE(original->document().saveAs(file));
    // An edit that is not saved goes to the cloud too.
    XmlNodePtr before = original->document().project().root()->copy();
    original->document().project().root()->setAttribute(std::string("Upravený"), "NAME");
    original->document().registerUndo(std::move(before), "x");
    ASSERT_TRUE(original->document().isModified());
    EXPECT_FALSE(f.badge(original)->isVisible());
    QAction* save = f.menuItem(original, "Uložit do Tarvik Cloudu");
    ASSERT_TRUE(save->isEnabled());

    // A QPointer becomes null when its window is deleted, so the check after closing holds whether
    // the window is already gone or just hidden.
    const QPointer<ProjectWindow> watched = original;
    save->trigger();
    const auto created = f.createdAndOpened();
    ASSERT_TRUE(created);
    // The cloud project is named after the file, "Semafor", although the content sent carries the
    // unsaved NAME "Upravený". The two checks together tell the name's source from the content's.
    EXPECT_EQ(created->name, "Semafor");
    const std::string sent(created->content.begin(), created->content.end());
    EXPECT_EQ(QvnProject::read(sent).root()->attribute("NAME"), "Upravený");

    // The original closes without a question; the copy's window shows the badge and cannot be
    // saved to the cloud again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
    // The document was modified, so an ordinary close would have raised the counter.
    EXPECT_EQ(f.questions, 0);
    ASSERT_EQ(f.application.documents().windows().size(), 1);
    // The library opened this window itself, so it goes through show() to give its commands the
    // test's library before the badge and menu are read.
    ProjectWindow* copy = f.show(f.cloudWindow());
    EXPECT_TRUE(f.badge(copy)->isVisible());
    EXPECT_EQ(f.badge(copy)->button()->text(), QString::fromUtf8("Uloženo v Tarvik Cloudu"));
    EXPECT_FALSE(f.menuItem(copy, "Uložit do Tarvik Cloudu")->isEnabled());
    EXPECT_FALSE(f.cloudWindowShown());
}

TEST(CloudCommandsTest, ANewCloudProjectIsCreatedEmptyAndOpened) {
    CommandsFixture f;
    ProjectWindow* window = f.show(test::projectWindow(f.application.documents().newDocument()));
    f.menuItem(window, "Nový projekt v Tarvik Cloudu")->trigger();
    const auto created = f.createdAndOpened();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Nový projekt");
    const std::string sent(created->content.begin(), created->content.end());
    EXPECT_NO_THROW(QvnProject::read(sent));
    // Unlike saving to the cloud, this command leaves the first window open: the untouched
    // document and the new project make two.
    EXPECT_EQ(f.application.documents().windows().size(), 2);

    QAction* open = f.menuItem(window, "Otevřít z Tarvik Cloudu…");
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    open->trigger();
    EXPECT_TRUE(f.cloudWindowShown());
}

TEST(CloudCommandsTest, AFailedCreationKeepsTheDocumentAndOpensTheCloudWindow) {
    const struct Case {
        const char* command;
        bool signedOut;
        const char* message;
    } cases[] = {
        {"Uložit do Tarvik Cloudu", false, "Chyba serveru."},
        {"Uložit do Tarvik Cloudu", true, "Přihlas se k Tarvik ID."},
        {"Nový projekt v Tarvik Cloudu", false, "Chyba serveru."},
    };
    // Each case gets a fresh fixture, so an error, a sign-out or a forced failure cannot carry
    // over into the next one.
    for (const Case& c : cases) {
        CommandsFixture f;
        if (c.signedOut) {
            f.signOut();
        } else {
            // Makes the request that creates a project fail. The signed-out case needs no such
            // help and is told apart by its own message.
            f.transport->fail("POST", "/v1/cloud/projects");
        }
        ProjectWindow* window = f.show(test::projectWindow(f.application.documents().newDocument()));
        f.menuItem(window, c.command)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.cloudWindowShown(); }, 60'000)) << c.command;
        EXPECT_EQ(f.library->error(), QString::fromUtf8(c.message)) << c.command;
        // Comparing the whole list proves two things at once: the original window was kept and no
        // cloud copy was opened.
        EXPECT_EQ(test::projectWindows(f.application.documents()), QList<ProjectWindow*>{window});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(f.service.projectsOf("zak@skola.cz").empty());
    }
}

} // namespace
} // namespace tarvik
