/*
 * Triggers the items of a project window's menus and checks their effect on the document, the open
 * windows and the files on disk. Each test opens a copy of a sample project in its own temporary
 * folder, so moving and renaming touch no shared data. The document controller's dialogs are
 * replaced by callbacks: the save path comes from the test, an empty one standing for a cancelled
 * panel, and titles and errors are collected for checking.
 */
#include "window/ProjectCommands.h"

#include "app/MenuTestSupport.h"
#include "app/ProjectWindowsSupport.h"
#include "app/ShellTestSupport.h"

#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "window/ProjectWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using test::menuItem;

/// Project windows of a program whose dialogs answer from the test.
class ProjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application keeps using these settings, so they are created first; as the member
        // declared earlier they are also destroyed later.
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        auto& dialogs = application->documents().dialogs();
        // Reads savePath at each request, so a test can change the answer between two commands.
        dialogs.chooseSavePath = [this](QWidget*, const QString& title, const QString&) {
            panelTitles.append(title);
            return savePath;
        };
        // Without this answer, closing a modified window at the end of a test would stop at a
        // question nobody answers.
        dialogs.askToSave = [](QWidget*, const QString&) {
            return DocumentController::SaveChoice::discard;
        };
        dialogs.showError = [this](QWidget*, const QString& title, const QString&) {
            errors.append(title);
        };
    }

    void TearDown() override {
        application->documents().closeAll();
        QApplication::processEvents();
        // processEvents() doesn't carry out deleteLater() when no event loop is running, so those
        // deletions are sent explicitly. The closed windows are then gone before the application
        // and its settings are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// A window on a copy of a fixture in the test's folder.
    ProjectWindow* openCopy(const char* fixture, const QString& name) {
        const QString path = dir.filePath(name);
        QFile::copy(test::dataFile(fixture), path);
        // An empty result means the file opened without an error. The window taken below is the
        // last in the list, the one just opened.
        EXPECT_EQ(application->documents().openFile(path), std::nullopt);
        return test::projectWindows(application->documents()).constLast();
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    QString savePath;
    QStringList panelTitles;
    QStringList errors;
};

TEST_F(ProjectCommandsTest, NoKeyIsBoundTwiceInAWindow) {
    ProjectWindow* window = test::projectWindow(application->documents().newDocument());
    // Maps each key to the text of the first action that has it, so a clash can name both actions.
    QMap<QString, QString> owners;
    QList<QAction*> actions = test::allMenuItems(*window);
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        // An action placed in both a menu and a toolbar is visited twice, so its shortcut would be
        // reported as a clash with itself.
        actions.append(toolbar->actions());
    }
    for (QAction* action : actions) {
        for (const QKeySequence& keys : action->shortcuts()) {
            const QString key = keys.toString();
            EXPECT_FALSE(owners.contains(key))
                << key.toStdString() << ": " << owners.value(key).toStdString() << " and "
                << action->text().toStdString();
            owners.insert(key, action->text());
        }
    }
    // Two known keys show that the shortcuts were really collected; with an empty list the loop
    // above would pass without checking anything.
    EXPECT_EQ(owners.value(QStringLiteral("Ctrl+B")), QString::fromUtf8("Kompilovat"));
    EXPECT_EQ(owners.value(QStringLiteral("F11")), QString::fromUtf8("Nahrát"));
}

TEST_F(ProjectCommandsTest, TheWindowCarriesOutItsMenusRequests) {
    ProjectWindow* window = openCopy("shell/semafor.qvn", QStringLiteral("semafor.qvn"));
    EditorState& state = window->state();

    menuItem(*window, {"Projekt", "Přejít na poslední list"})->trigger();
    EXPECT_EQ(state.page(), window->listedPages().constLast());

    // The save dialog proposes the title as the file name; cancelling it writes nothing.
    QString proposed;
    // Has to be queued before the command is triggered, because the dialog keeps trigger() from
    // returning until it closes. The timer fires in the dialog's own event loop, notes the
    // proposed name and rejects the dialog.
    QTimer::singleShot(0, window, [&proposed] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            proposed = dialog->selectedFiles().value(0);
            dialog->reject();
        }
    });
    menuItem(*window, {"Soubor", "Tisk do PDF…"})->trigger();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("semafor.pdf"))) << proposed.toStdString();

    menuItem(*window, {"Projekt", "Historie verzí…"})->trigger();
    auto* history = window->findChild<QDialog*>(QStringLiteral("showHistory"));
    ASSERT_NE(history, nullptr);
    // This dialog doesn't block: trigger() has returned and the history is still open.
    EXPECT_TRUE(history->isVisible());
}

TEST_F(ProjectCommandsTest, DuplicateOpensAnUntitledCopyWithAHistoryOfItsOwn) {
    ProjectWindow* window = openCopy("shell/semafor.qvn", QStringLiteral("semafor.qvn"));
    const std::string id = window->document().project().projectID();
    menuItem(*window, {"Soubor", "Duplikovat"})->trigger();

    ASSERT_EQ(application->documents().windows().size(), 2);
    ProjectWindow* copy = test::projectWindows(application->documents()).constLast();
    EXPECT_EQ(copy->document().filePath(), std::nullopt);
    EXPECT_EQ(copy->listedPages(), window->listedPages());
    // The pages are the same but the project ID is new, which keeps the copy's history apart from
    // the original's.
    EXPECT_NE(copy->document().project().projectID(), id);
}

TEST_F(ProjectCommandsTest, RevertReadsTheFileAgainAsOneUndoStep) {
    ProjectWindow* window = openCopy("shell/semafor.qvn", QStringLiteral("semafor.qvn"));
    QvnDocument& document = window->document();
    // The state before the new page, to which undo would return. It is copied first because
    // addPage() changes the tree in place.
    XmlNodePtr before = document.project().root()->copy();
    const std::string caption = document.project().addPage();
    document.registerUndo(before, QStringLiteral("Nový list"));
    // Reverting an unmodified document would prove nothing, so the test stops here if the change
    // wasn't noticed.
    ASSERT_TRUE(document.isModified());

    menuItem(*window, {"Soubor", "Vrátit na uloženou verzi"})->trigger();
    EXPECT_FALSE(window->listedPages().contains(QString::fromStdString(caption)));
    EXPECT_FALSE(document.isModified());
    // Takes back the revert itself, so the page added after the last save has to reappear.
    document.undoStack()->undo();
    EXPECT_TRUE(window->listedPages().contains(QString::fromStdString(caption)))
        << "what was typed since the save is not lost for good";
}

TEST_F(ProjectCommandsTest, EachSavingCommandAsksUnderItsOwnTitle) {
    ProjectWindow* window = openCopy("shell/semafor.qvn", QStringLiteral("semafor.qvn"));
    for (const char* item : {"Uložit jako…", "Přejmenovat…", "Přesunout do…"}) {
        // savePath is still empty, so each request counts as cancelled and the next command meets
        // the same unchanged project.
        menuItem(*window, {"Soubor", QString::fromUtf8(item)})->trigger();
    }
    EXPECT_EQ(panelTitles,
              (QStringList{QString::fromUtf8("Uložit jako"), QString::fromUtf8("Přejmenovat"),
                           QString::fromUtf8("Přesunout do")}));
}

TEST_F(ProjectCommandsTest, MovingRemovesTheOldNativeFileButKeepsAnOlderEditorsFile) {
    ProjectWindow* older = openCopy("shell/semafor.qvn", QStringLiteral("semafor.qvn"));
    // Given without an extension, so the command has to add .jzt. The file it moves from is a
    // .qvn, and that one stays where it is.
    savePath = dir.filePath(QStringLiteral("presunuty"));
    menuItem(*older, {"Soubor", "Přesunout do…"})->trigger();
    EXPECT_EQ(older->document().filePath(), dir.filePath(QStringLiteral("presunuty.jzt")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("semafor.qvn"))));

    // The project now lives in a .jzt file, so this time the old file has to disappear once the
    // new one is written.
    savePath = dir.filePath(QStringLiteral("prejmenovany.jzt"));
    menuItem(*older, {"Soubor", "Přejmenovat…"})->trigger();
    EXPECT_EQ(older->document().filePath(), savePath);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("presunuty.jzt"))));

    savePath.clear();
    menuItem(*older, {"Soubor", "Přejmenovat…"})->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("prejmenovany.jzt"))))
        << "a cancelled panel changes nothing";
    EXPECT_TRUE(errors.isEmpty());

    // The same file chosen through a linked folder is no move: the file stays.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("odkaz"))));
    savePath = dir.filePath(QStringLiteral("odkaz/prejmenovany.jzt"));
    menuItem(*older, {"Soubor", "Přesunout do…"})->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("prejmenovany.jzt"))));
}

} // namespace
} // namespace tarvik
