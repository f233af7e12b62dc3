/*
 * Checks how a project window is put together on screen and how its parts follow the project and
 * the editor state. The fixture gives a test its own settings file, program and untitled project
 * window, and waits until that window is exposed, because visibility and geometry mean little
 * before then. Project edits follow the order copy the root, change the project, register the copy
 * as an undo step, after which the tabs and the status line are expected to be current. The
 * breadboard test follows a change from the board into the project and back to the board through
 * undo.
 */
#include "window/ProjectWindow.h"

#include "app/ProjectWindowsSupport.h"
#include "breadboard/Breadboard.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"
#include "shell/StatusLine.h"
#include "window/BreadboardAttachment.h"
#include "window/Inspector.h"
#include "window/ProjectToolbar.h"
#include "window/SingleWindows.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

/// A program with one new project window on screen.
struct ProjectWindowLayoutTest : ::testing::Test {
    // The order of these members matters: the settings take their path from the folder and the
    // program refers to the settings, so destruction in reverse order takes the program down
    // first.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
    Application application{settings};
    ProjectWindow* window = nullptr;

    void SetUp() override {
        // The tests change the project and TearDown closes the window, so the save question gets a
        // fixed answer that lets the close go through.
        application.documents().dialogs().askToSave = [](QWidget*, const QString&) {
            return DocumentController::SaveChoice::discard;
        };
        window = test::projectWindow(application.documents().newDocument());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no window yet.
        if (window) {
            window->close();
        }
    }
};

TEST_F(ProjectWindowLayoutTest, ShowsToolbarTabsLibraryAndInspector) {
    auto* toolbar = window->findChild<ProjectToolbar*>();
    auto* library = window->findChild<LibraryPalette*>();
    auto* tabs = window->findChild<PageTabs*>();
    auto* inspector = window->findChild<Inspector*>();
    ASSERT_TRUE(toolbar && library && tabs && inspector);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_LT(library->geometry().right(), tabs->mapTo(window, QPoint(0, 0)).x());
    // A nested widget's own position counts from its parent, so mapTo brings both into window
    // coordinates before they are compared.
    EXPECT_GT(inspector->mapTo(window, QPoint(0, 0)).x(), tabs->mapTo(window, QPoint(0, 0)).x());

    // The tabs list the new project's pages and switch the shown one.
    QvnDocument& document = window->document();
    // The undo step is registered after the edit but needs the state before it, hence the copy
    // taken first.
    XmlNodePtr before = document.project().root()->copy();
    const QString added = QString::fromStdString(document.project().addPage());
    document.registerUndo(std::move(before), "Nový list");
    EXPECT_EQ(tabs->pages(), window->listedPages());
    ASSERT_NE(tabs->tab(added), nullptr);
    EXPECT_TRUE(tabs->tab(added)->isVisible());
    QTest::mouseClick(tabs->tab(added), Qt::LeftButton);
    EXPECT_EQ(window->state().page(), added);

    // The inspector column goes with its toolbar item.
    toolbar->item("inspector")->trigger();
    EXPECT_FALSE(inspector->isVisible());

    // The status line sits at the bottom and follows the project.
    StatusLine& status = window->statusLine();
    EXPECT_TRUE(status.isVisible());
    EXPECT_GT(status.mapTo(window, QPoint(0, 0)).y(), tabs->mapTo(window, QPoint(0, 0)).y());
    EXPECT_EQ(status.text(), StatusLine::idleStatusText(document.project()));

    // Signing in from the library leads to the account window.
    ASSERT_EQ(application.singleWindows().existing(SingleWindows::tarvikID), nullptr);
    emit library->accountWindowRequested();
    QWidget* account = application.singleWindows().existing(SingleWindows::tarvikID);
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->isVisible());
    account->close();
}

TEST_F(ProjectWindowLayoutTest, BindsTheBreadboardWhenShownAndWritesItBack) {
    Breadboard* board = window->breadboard().breadboard();
    ASSERT_NE(board, nullptr);

    board->setScale(2);
    // The board reaches the project with a delay, so the test waits for the pending write; 60
    // seconds is a ceiling, and the wait ends as soon as the write is done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->breadboard().writePending(); }, 60'000));
    QvnDocument& document = window->document();
    EXPECT_EQ(document.undoStack()->undoText(), "Nepájivé pole");
    EXPECT_EQ(BreadboardLayout::read(document.project())->scale, 2);
    // Undo has to travel back to the board as well: its scale goes from 2 to the 0 it had at the
    // start, not just the layout stored in the project.
    document.undoStack()->undo();
    EXPECT_EQ(board->layout().scale, 0);
}

} // namespace
} // namespace tarvik
