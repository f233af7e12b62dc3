/*
 * Drives project windows through the whole program: opening, undo, keyboard use, saving, closing
 * and launching, with file and save dialogs replaced by functions that record their calls. A test
 * sets the answers it wants in the fixture, acts through a menu, a key or the document controller,
 * then checks the window, the document and the recorded calls. Windows that close are deleted
 * later through posted events, so tests that look at the window list afterwards deliver those
 * events first. Breadboard changes reach the project with a delay, and the later tests check that
 * closing and reverting take the waiting change into account.
 */
#include "window/ProjectWindow.h"

#include "app/MenuTestSupport.h"
#include "app/ProjectWindowsSupport.h"
#include "app/ShellTestSupport.h"

#include "breadboard/Breadboard.h"
#include "canvas/CanvasSurface.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "window/BreadboardAttachment.h"
#include "window/SingleWindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// Matches the menu by its whole shown title but the action by the beginning of its text, because
// some texts grow: undo reads "Zpět Nový list" once there is a step to undo. The first match wins,
// and without one the result is nullptr, which callers assert on.
QAction* menuAction(QMainWindow& window, const QString& menu, const QString& prefix) {
    for (QAction* top : window.menuBar()->actions()) {
        if (test::shownText(top->text()) == menu) {
            for (QAction* action : top->menu()->actions()) {
                if (action->text().startsWith(prefix)) {
                    return action;
                }
            }
        }
    }
    return nullptr;
}

/// Accepts Ctrl+U for the field it watches, as a line edit does under the X11 key scheme.
class ClaimsDeleteLineKey : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends ShortcutOverride to the focused widget before it tries shortcuts; accepting it
        // means the widget wants the key as an ordinary press, so a plain window shortcut would
        // not fire.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->keyCombination() == (Qt::CTRL | Qt::Key_U)) {
            event->accept();
        }
        // Returning false lets the event go on to the field, which can still handle it in its own
        // way.
        return false;
    }
};

/// A program with recorded dialogs instead of real ones.
class ProjectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        auto& dialogs = application->documents().dialogs();
        // The functions read the fixture's members when they are called, not when they are
        // installed, so a test may set or change a path or an answer at any time before the dialog
        // is due.
        dialogs.chooseOpenPath = [this](QWidget*) { return openPath; };
        dialogs.chooseSavePath = [this](QWidget*, const QString&, const QString& suggested) {
            suggestedPaths.append(suggested);
            return savePath;
        };
        dialogs.askToSave = [this](QWidget*, const QString& name) {
            askedFor.append(name);
            return answer;
        };
        dialogs.showError = [this](QWidget*, const QString& title, const QString& message) {
            errors.append(title + ": " + message);
        };
    }

    void TearDown() override {
        // Tests often end with a changed document and the answer still on cancel, which would keep
        // its window open; discarding lets closeAll finish.
        answer = DocumentController::SaveChoice::discard;
        application->documents().closeAll();
        QApplication::processEvents();
        // Deletions asked for with deleteLater are not delivered by processEvents here, outside a
        // running event loop, so they are sent explicitly while the program still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the first window in the list, so it is meant for a program with no other window
    // open. If opening failed, value(0) yields nullptr instead of reading past the end.
    ProjectWindow* openFixture() {
        EXPECT_EQ(application->documents().openFile(test::dataFile("shell/semafor.qvn")),
                  std::nullopt);
        return test::projectWindows(application->documents()).value(0);
    }
    /// The library's search field of the window, or nullptr.
    static QLineEdit* librarySearch(ProjectWindow* window) {
        // The window has other line edits as well, possibly, so the placeholder text tells the
        // library's field apart.
        for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
            if (field->placeholderText() == QString::fromUtf8("Hledat blok")) {
                return field;
            }
        }
        return nullptr;
    }

    // Declared in the order of dependence: the folder holds the settings file and the program
    // refers to the settings, so the program is destroyed before the settings, and the folder
    // last.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    QString openPath;
    QString savePath;
    // Cancel is the starting answer, so a close that asks unexpectedly leaves the window open and
    // the test notices.
    DocumentController::SaveChoice answer = DocumentController::SaveChoice::cancel;
    QStringList suggestedPaths;
    QStringList askedFor;
    QStringList errors;
};

TEST_F(ProjectWindowTest, OpensAFileInAWindowShowingItsFirstListedPage) {
    ProjectWindow* window = openFixture();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(1400, 880));
    EXPECT_TRUE(window->windowTitle().startsWith("semafor.qvn"));
    // The fixture project also has the page "Skrytý", which is missing here because hidden pages
    // are not listed by default.
    EXPECT_EQ(window->listedPages(),
              (QStringList{QString::fromUtf8("Řízení"), QString::fromUtf8("*Blikač")}));
    EXPECT_EQ(window->state().page(), QString::fromUtf8("Řízení"));
    EXPECT_EQ(window->state().currentDocument(), &window->document());
    EXPECT_EQ(window->state().filePath(), window->document().filePath());

    // The same file again only brings its window forward.
    EXPECT_EQ(application->documents().openFile(test::dataFile("shell/semafor.qvn")), std::nullopt);
    EXPECT_EQ(application->documents().windows().size(), 1);
}

TEST_F(ProjectWindowTest, AFileThatCannotBeReadShowsTheReadersErrorAndOpensNothing) {
    QFile wrong(dir.filePath("b.qvn"));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    // Well-formed XML with a foreign root element, so the failure comes from the project reader
    // and its message can name the element.
    wrong.write("<OTHER/>");
    wrong.close();
    openPath = wrong.fileName();

    application->documents().chooseAndOpen(nullptr);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8("Projekt nelze otevřít: ")));
    EXPECT_TRUE(errors[0].contains("OTHER")) << errors[0].toStdString();

    // A missing file takes the same route to showError, bringing the count from one to two.
    application->documents().openFiles({dir.filePath("missing.jzt")});
    EXPECT_EQ(errors.size(), 2);
    EXPECT_TRUE(application->documents().windows().isEmpty());
}

TEST_F(ProjectWindowTest, UndoAndRedoFromTheMenuKeepAShownPageThatExists) {
    ProjectWindow* window = openFixture();
    QvnDocument& document = window->document();
    // registerUndo is given the project as it was, so the copy must be taken before addPage
    // changes the tree in place.
    XmlNodePtr before = document.project().root()->copy();
    const std::string caption = document.project().addPage();
    document.registerUndo(before, QString::fromUtf8("Nový list"));
    window->state().setPage(QString::fromStdString(caption));

    QAction* undo = menuAction(*window, QString::fromUtf8("Úpravy"), QString::fromUtf8("Zpět"));
    QAction* redo = menuAction(*window, QString::fromUtf8("Úpravy"), QString::fromUtf8("Znovu"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->text(), QString::fromUtf8("Zpět Nový list"));
    EXPECT_FALSE(redo->isEnabled());

    // The canvas is on the page this step removes, so the state has to fall back to a listed page.
    // The revision counts changes and does not run backwards: 1 after the edit, 2 after undo, 3
    // after redo.
    undo->trigger();
    EXPECT_EQ(document.revision(), 2);
    EXPECT_EQ(window->state().page(), QString::fromUtf8("Řízení")) << "the undone page is gone";
    EXPECT_EQ(redo->text(), QString::fromUtf8("Znovu Nový list"));
    // Undoing the single step brings the document back to what was opened, so the window's
    // modified mark goes too.
    EXPECT_FALSE(window->isWindowModified());

    redo->trigger();
    EXPECT_EQ(document.revision(), 3);
    EXPECT_TRUE(window->listedPages().contains(QString::fromStdString(caption)));
    EXPECT_TRUE(window->isWindowModified());

    // Hiding hidden pages again also moves the canvas off a page no longer listed.
    application->options().setShowHiddenPages(true);
    window->state().setPage(QString::fromUtf8("Skrytý"));
    application->options().setShowHiddenPages(false);
    EXPECT_EQ(window->state().page(), QString::fromUtf8("Řízení"));
}

TEST_F(ProjectWindowTest, TheUndoKeysActOnTheWindowInFront) {
    ProjectWindow* window = openFixture();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The undo keys are meant for the active window's document, so the controller must already see
    // this window's state as the active one.
    EXPECT_EQ(application->documents().activeState(), &window->state());
    // setPinValue registers its own undo step, unlike the direct project edits elsewhere that need
    // registerUndo. The pin goes from "0" to "9" here, back to "0" with Ctrl+Z and to "9" again
    // with Ctrl+Shift+Z, three revisions in total.
    window->document().setPinValue("9", 7, PinRef::Side::input, 0);

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->document().project().module(7)->inputPins()[0].value(), "0");
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->document().project().module(7)->inputPins()[0].value(), "9");
    EXPECT_EQ(window->document().revision(), 3);
}

TEST_F(ProjectWindowTest, TheWindowsKeysWorkWhileTheLibrarySearchHasTheFocus) {
    ProjectWindow* window = openFixture();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* search = librarySearch(window);
    ASSERT_NE(search, nullptr);
    // Under the X11 key scheme of a desktop a line edit claims Ctrl+U for deleting its line;
    // the offscreen platform has another scheme, so the field claims the key as it would there.
    ClaimsDeleteLineKey claim;
    // Without the filter the shortcut would win anyway on the offscreen platform, and the test
    // would pass without proving anything.
    search->installEventFilter(&claim);
    search->setFocus();
    QTest::keyClicks(search, "tim");
    ASSERT_EQ(search->text(), "tim");

    // The window's upload command must win although the field claims the key, and the typed text
    // must survive, since deleting the line would leave it empty.
    QTest::keyClick(search, Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(window->state().plcAction());
    EXPECT_EQ(window->state().plcAction()->action, PlcAction::upload);
    EXPECT_EQ(search->text(), "tim");
    // Cleared so that the last check of the test can tell whether typing a letter starts another
    // action.
    window->state().setPlcAction(std::nullopt);

    // Typing and the standard editing keys stay with the field.
    window->document().setPinValue("9", 7, PinRef::Side::input, 0);
    search->setFocus();
    // Both the field and the document now have something to undo. The emptied field together with
    // the pin still at "9" shows that the key went to the field alone.
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(search->text(), "") << "the field's own typing is undone";
    EXPECT_EQ(window->document().project().module(7)->inputPins()[0].value(), "9");
    QTest::keyClick(search, Qt::Key_B);
    EXPECT_EQ(search->text(), "b");
    EXPECT_FALSE(window->state().plcAction());
}

TEST_F(ProjectWindowTest, TheMenusOpenFromTheKeyboardEvenFromTheLibrarySearch) {
    ProjectWindow* window = openFixture();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar* bar = window->menuBar();
    QStringList shown;
    QList<QKeyCombination> keys;
    for (QAction* menu : bar->actions()) {
        shown.append(test::shownText(menu->text()));
        // The mnemonic comes from the ampersand in the title: a text such as "&File" gives Alt+F,
        // and a text without one gives an empty sequence with a count of 0.
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        ASSERT_EQ(key.count(), 1) << menu->text().toStdString() << " has an access key";
        // Compared with the keys of the menus before it, since two menus on one key would make the
        // shortcut ambiguous.
        EXPECT_FALSE(keys.contains(key[0])) << menu->text().toStdString() << " shares its key";
        keys.append(key[0]);
    }
    EXPECT_EQ(shown,
              (QStringList{"Soubor", QString::fromUtf8("Úpravy"), QString::fromUtf8("Zobrazení"),
                           "Projekt", QString::fromUtf8("Možnosti"), "Komunikace", "Okno",
                           QString::fromUtf8("Nápověda")}));

    QLineEdit* search = librarySearch(window);
    ASSERT_NE(search, nullptr);
    // Whether the menu is open; then closes it with Escape, the window active again.
    const auto opened = [bar, window](qsizetype index) {
        QMenu* menu = bar->actions().at(index)->menu();
        // Visibility alone is not enough: the menu must also be the one the bar holds active,
        // which ties it to the key just pressed.
        const bool open = menu->isVisible() && bar->activeAction() == menu->menuAction();
        if (open) {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        // Hidden even when Escape was not sent or did not close it, so that one failing menu does
        // not spoil the checks of those after it.
        menu->hide();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return open;
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        search->setFocus();
        // The three lists share one order, so index i names the same menu in the bar, in the shown
        // titles and in the keys.
        QTest::keyClick(search, keys[i].key(), keys[i].keyboardModifiers());
        EXPECT_TRUE(opened(i)) << shown[i].toStdString();
    }
    EXPECT_EQ(search->text(), "") << "the keys open menus instead of typing";
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F10);
    EXPECT_TRUE(opened(0)) << "F10 opens the first menu";
}

TEST_F(ProjectWindowTest, EveryStopOfTheTabKeyShowsTheFocus) {
    ProjectWindow* window = openFixture();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* search = librarySearch(window);
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QStringList unseen;
    // Widgets already reached by Tab. Besides the search field they mark the end of the round, in
    // case the chain loops without passing the field again; the step limit guards against a chain
    // that does neither.
    QSet<QWidget*> visited;
    // Round the window's chain once, from the library's search field.
    for (int step = 0; step < 60; ++step) {
        // The key goes to whatever holds the focus now, so each step starts from the widget
        // reached in the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (focused == search || visited.contains(focused)) {
            break;
        }
        visited.insert(focused);
        // Styles commonly draw a focus mark only when the window knows that the focus moved by
        // keyboard, so without this attribute the pictures below could not differ.
        ASSERT_TRUE(window->testAttribute(Qt::WA_KeyboardFocusChange));
        // The window is pictured twice, with the widget focused and with the focus moved to the
        // window itself. Equal pictures mean that the user gets no sign of where the focus is.
        const QImage shown = window->grab().toImage();
        window->setFocus();
        const QImage without = window->grab().toImage();
        // Gives the focus back so that the next Tab goes on from here; the Tab reason keeps it a
        // keyboard focus change.
        focused->setFocus(Qt::TabFocusReason);
        // The canvas shows where the keys go by its selection.
        if (shown == without && qobject_cast<CanvasSurface*>(focused) == nullptr) {
            // A class name alone would not tell one button from another in the failure message, so
            // a button's text is added.
            const auto* button = qobject_cast<QAbstractButton*>(focused);
            unseen.append(QString::fromLatin1(focused->metaObject()->className()) +
                          (button != nullptr ? QStringLiteral(" ") + button->text() : QString()));
        }
    }
    // Guards against an empty success: if Tab stopped after a few widgets, the list of unseen ones
    // would be empty too.
    EXPECT_GT(visited.size(), 5);
    EXPECT_EQ(unseen.join(", ").toStdString(), "") << "focused without a sign of it";
}

TEST_F(ProjectWindowTest, SavingAnOlderEditorsFileGoesThroughSaveAsAndReopens) {
    ProjectWindow* window = openFixture();
    window->document().setPinValue("9", 7, PinRef::Side::input, 0);
    // Given without an extension on purpose; the document is expected to end up at "kopie.jzt".
    savePath = dir.filePath("kopie");

    QAction* save = menuAction(*window, "Soubor", QString::fromUtf8("Uložit"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    ASSERT_EQ(suggestedPaths.size(), 1);
    // The suggestion stays in the source file's folder and swaps the extension: "semafor.qvn"
    // becomes "semafor.jzt".
    EXPECT_TRUE(suggestedPaths[0].endsWith("shell/semafor.jzt")) << suggestedPaths[0].toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(window->document().filePath(), dir.filePath("kopie.jzt"));
    EXPECT_TRUE(window->windowTitle().startsWith("kopie.jzt"));

    // Saved in place from now on.
    window->document().setPinValue("10", 7, PinRef::Side::input, 0);
    save->trigger();
    // Still one suggestion after the second save, so no dialog was shown and the file chosen
    // before was written again.
    EXPECT_EQ(suggestedPaths.size(), 1);

    window->close();
    // The closed window has to be gone before the file is opened again, otherwise the lookup below
    // could meet the old window, which also holds "10", and prove nothing about the file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(askedFor.isEmpty()) << "a saved document closes without asking";
    ASSERT_EQ(application->documents().openFile(dir.filePath("kopie.jzt")), std::nullopt);
    ProjectWindow* reopened = test::projectWindows(application->documents()).value(0);
    EXPECT_EQ(reopened->document().project().module(7)->inputPins()[0].value(), "10");
}

TEST_F(ProjectWindowTest, ClosingAChangedDocumentAsksFirst) {
    ProjectWindow* window = openFixture();
    window->document().setPinValue("9", 7, PinRef::Side::input, 0);

    answer = DocumentController::SaveChoice::cancel;
    // close() returns false when the window refuses, which is how a cancelled question shows up
    // here.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(askedFor, QStringList{"semafor.qvn"});
    EXPECT_EQ(application->documents().windows().size(), 1);

    // Choosing to save but cancelling the file dialog keeps the window too.
    answer = DocumentController::SaveChoice::save;
    // No save path has been set in this test, which the fixture's file dialog passes on as a
    // cancelled choice, and a save that did not happen must not let the window go.
    EXPECT_FALSE(window->close());

    answer = DocumentController::SaveChoice::discard;
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(application->documents().windows().isEmpty());
}

TEST_F(ProjectWindowTest, AHiddenPageOpenedOnPurposeStaysShownWhileItIsEdited) {
    ProjectWindow* window = openFixture();
    QvnDocument& document = window->document();
    // As the library opens a macro's page that is hidden.
    window->state().setPage(QString::fromUtf8("Skrytý"));
    // The state leaves a page when the page stops being listed, not whenever it is unlisted.
    // "Skrytý" was not listed before this edit either, so the edit must not move the canvas.
    document.setPinValue("9", 7, PinRef::Side::input, 0);
    EXPECT_EQ(window->state().page(), QString::fromUtf8("Skrytý"));

    // Hiding the page shown in the tabs takes the canvas off it with the tab.
    window->state().setPage(QString::fromUtf8("Řízení"));
    XmlNodePtr before = document.project().root()->copy();
    document.project().setPageHidden("Řízení", true);
    document.registerUndo(before, QString::fromUtf8("Skrýt list"));
    // "Řízení" was listed and now is not, so the canvas moves to the first page still listed.
    EXPECT_EQ(window->state().page(), QString::fromUtf8("*Blikač"));
}

TEST_F(ProjectWindowTest, ClosingRightAfterABreadboardChangeKeepsItInTheProject) {
    ProjectWindow* window = openFixture();
    Breadboard* board = window->breadboard().breadboard();
    ASSERT_NE(board, nullptr);
    board->setScale(4);
    // Checked before closing, because the test is about a write that is still waiting at that
    // moment.
    ASSERT_TRUE(window->breadboard().writePending());

    answer = DocumentController::SaveChoice::cancel;
    // The close has to write the waiting change first and then look at whether the document is
    // changed; in the other order the window would go without asking and the scale would be lost.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(askedFor, QStringList{"semafor.qvn"})
        << "the waiting change made the project changed";
    EXPECT_FALSE(window->breadboard().writePending());
    EXPECT_EQ(BreadboardLayout::read(window->document().project())->scale, 4);
    EXPECT_EQ(window->document().undoStack()->undoText(), QString::fromUtf8("Nepájivé pole"));
}

TEST_F(ProjectWindowTest, FileCommandsRightAfterABreadboardChangeSeeIt) {
    ProjectWindow* window = openFixture();
    // Kept as an optional, since a project may have no stored layout, and reverting must bring
    // back that absence as well.
    const std::optional<BreadboardLayout> saved =
        BreadboardLayout::read(window->document().project());
    Breadboard* board = window->breadboard().breadboard();
    ASSERT_NE(board, nullptr);
    board->setScale(4);
    ASSERT_TRUE(window->breadboard().writePending());

    // Reverting takes the waiting change back too, instead of the change landing afterwards.
    QAction* revert = menuAction(*window, "Soubor", "Vrátit na uloženou verzi");
    ASSERT_NE(revert, nullptr);
    revert->trigger();
    // Nothing may be left waiting after the revert, or the scale of 4 would be written into the
    // reverted project a moment later.
    EXPECT_FALSE(window->breadboard().writePending());
    EXPECT_EQ(BreadboardLayout::read(window->document().project()), saved);
    EXPECT_FALSE(window->document().isModified());
}

TEST_F(ProjectWindowTest, ALaunchWithoutFilesOpensAnUntitledProjectOnce) {
    application->openFiles({});
    ASSERT_EQ(application->documents().windows().size(), 1);
    // constFirst needs a list that is not empty, which the assertion before it ensures.
    ProjectWindow* window = test::projectWindows(application->documents()).constFirst();
    EXPECT_TRUE(window->windowTitle().startsWith(QString::fromUtf8("Bez názvu")));
    EXPECT_EQ(window->state().page(), "List 1") << "the new project's own first page";

    // A later launch without files brings the open window forward instead.
    application->openFiles({});
    EXPECT_EQ(application->documents().windows().size(), 1);
}

TEST_F(ProjectWindowTest, ALaunchWhoseFilesCannotBeReadStillOpensAWindow) {
    QFile text(dir.filePath("rozbity.jzt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("obyčejný text, žádný projekt\n");
    text.close();

    application->openFiles({text.fileName(), dir.filePath("missing.jzt")});
    // Both failures are reported separately, one for the unreadable text and one for the missing
    // file, yet they lead to a single untitled window.
    EXPECT_EQ(errors.size(), 2) << "each file says why it did not open";
    ASSERT_EQ(application->documents().windows().size(), 1);
    ProjectWindow* window = test::projectWindows(application->documents()).constFirst();
    EXPECT_TRUE(window->windowTitle().startsWith(QString::fromUtf8("Bez názvu")));
    EXPECT_TRUE(window->isVisible());

    // With a window open, a later launch's unreadable file leaves it as the only one.
    application->openFiles({text.fileName()});
    EXPECT_EQ(errors.size(), 3);
    EXPECT_EQ(application->documents().windows().size(), 1);
}

TEST_F(ProjectWindowTest, AProjectBuiltElsewhereOpensUntitledUnderItsNameAndAsksToBeSaved) {
    QvnProject built(QvnProject::newProjectRoot(QvnProject::creatorName()));
    // setAttribute takes the value first and the name second: this sets PROFILE to "Braxo", as the
    // check further down reads it.
    built.root()->setAttribute("Braxo", "PROFILE");
    ProjectWindow* window = test::projectWindow(application->documents().show(
        QvnDocument::untitled(std::move(built), QString::fromUtf8("Semafor-chodci"))));
    QvnDocument& document = window->document();
    EXPECT_FALSE(document.filePath());
    // An untitled project built elsewhere counts as modified although its undo stack is clean, so
    // the modified state cannot be derived from the stack alone.
    EXPECT_TRUE(document.isModified()) << "nothing of it is in any file yet";
    EXPECT_TRUE(document.undoStack()->isClean()) << "there is nothing to undo";
    EXPECT_EQ(document.project().root()->attribute("PROFILE"), "Braxo");
    EXPECT_TRUE(window->windowTitle().startsWith(QString::fromUtf8("Semafor-chodci")));
    EXPECT_TRUE(window->isWindowModified());

    // Closing asks under the name; saving suggests it and leaves nothing changed.
    answer = DocumentController::SaveChoice::save;
    savePath = dir.filePath("semafor");
    EXPECT_TRUE(window->close());
    EXPECT_EQ(askedFor, QStringList{QString::fromUtf8("Semafor-chodci")});
    // The document's name becomes the suggested file name with the extension added, while the
    // chosen path "semafor" decides the real file, "semafor.jzt".
    ASSERT_EQ(suggestedPaths.size(), 1);
    EXPECT_TRUE(suggestedPaths[0].endsWith(QString::fromUtf8("/Semafor-chodci.jzt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("semafor.jzt")));
}

// A project without a file is proposed where the user keeps projects: in the documents folder
// at first, then in the folder a project was last saved to or opened from.
TEST_F(ProjectWindowTest, AProjectWithoutAFileIsProposedInTheFolderLastUsed) {
    // The standard folders depend on these variables, so they are pointed at a temporary home for
    // the test and the old values kept to be put back at the end.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir user;
    ASSERT_TRUE(QDir(user.path()).mkpath("Documents"));
    ASSERT_TRUE(QDir(user.path()).mkpath("config"));
    qputenv("HOME", user.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", user.filePath("config").toUtf8());
    DocumentController& documents = application->documents();
    // Tells which folder a new project is offered in: the save is cancelled through an empty path,
    // so nothing is written, and the suggestion is taken off the list to leave it as it was.
    const auto proposed = [&] {
        QvnDocument& untitled = documents.newDocument()->document();
        savePath.clear();
        EXPECT_FALSE(documents.saveAs(untitled, nullptr)) << "cancelled";
        return QFileInfo(suggestedPaths.takeLast()).absolutePath();
    };

    EXPECT_EQ(proposed(), user.filePath("Documents"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("projekty"));
    savePath = dir.filePath("projekty/prvni");
    ASSERT_TRUE(documents.saveAs(documents.newDocument()->document(), nullptr));
    EXPECT_EQ(proposed(), dir.filePath("projekty"));
    // Opening a file counts as using its folder just as saving does, so the proposal moves on from
    // "projekty".
    openFixture();
    EXPECT_EQ(proposed(), QFileInfo(test::dataFile("shell/semafor.qvn")).absolutePath());
    // A folder that has gone since is not proposed.
    ASSERT_TRUE(QDir(user.filePath("Documents")).removeRecursively());
    savePath = user.filePath("Documents/druhy");
    // The folder is made again just for the save and removed after it. The last used folder and
    // the documents folder are then the same missing one, so both choices fail and the home folder
    // is left.
    ASSERT_TRUE(QDir(user.path()).mkpath("Documents"));
    ASSERT_TRUE(documents.saveAs(documents.newDocument()->document(), nullptr));
    ASSERT_TRUE(QDir(user.filePath("Documents")).removeRecursively());
    EXPECT_EQ(proposed(), user.path()) << "neither it nor the documents folder: the home folder";

    qputenv("HOME", home);
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is unset again.
    if (config.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", config);
    }
}

TEST_F(ProjectWindowTest, SavingAnUntitledProjectMakesItUnchangedUntilTheNextEdit) {
    auto* document = QvnDocument::untitled(
        QvnProject(QvnProject::newProjectRoot(QvnProject::creatorName())), "AI projekt");
    ProjectWindow* window = test::projectWindow(application->documents().show(document));
    savePath = dir.filePath("ai.jzt");
    // The document has no file yet, so this save goes through the file dialog, which answers with
    // savePath.
    ASSERT_TRUE(application->documents().save(*document, window));
    EXPECT_FALSE(document->isModified());
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(document->displayName(), "ai.jzt");

    XmlNodePtr before = document->project().root()->copy();
    document->project().root()->setAttribute("x", "NOTE");
    document->registerUndo(before, "Poznámka");
    EXPECT_TRUE(window->isWindowModified());
    // After a save the saved state is the reference: one edit marks the window, and undoing that
    // edit returns to the state in the file, so the mark goes.
    document->undoStack()->undo();
    EXPECT_FALSE(window->isWindowModified()) << "undone back to what was saved";
}

TEST_F(ProjectWindowTest, SingleWindowsAreMadeOnceAndRaisedAfterwards) {
    SingleWindows& single = application->singleWindows();
    QWidget* braxo = single.show(SingleWindows::fakeBraxo);
    ASSERT_NE(braxo, nullptr);
    EXPECT_EQ(braxo->windowTitle(), QString::fromUtf8("Virtuální Braxo"));
    EXPECT_GE(braxo->width(), 620);
    braxo->close();
    // The same pointer after a close shows that closing hides a single window and does not delete
    // it, so showing it again reuses the widget.
    EXPECT_EQ(single.show(SingleWindows::fakeBraxo), braxo);
    EXPECT_TRUE(braxo->isVisible());

    ProjectWindow* window = openFixture();
    QAction* logo = menuAction(*window, "Okno", "LOGO! 8");
    ASSERT_NE(logo, nullptr);
    logo->trigger();
    // existing() looks a window up without making one, so finding it proves that the menu action
    // made it.
    QWidget* logoWindow = single.existing(SingleWindows::logo8);
    ASSERT_NE(logoWindow, nullptr);
    EXPECT_EQ(logoWindow->size(), QSize(980, 720));
    // An ID that names no window gives nullptr and not some default window.
    EXPECT_EQ(single.show("unknown"), nullptr);
}

} // namespace
} // namespace tarvik
