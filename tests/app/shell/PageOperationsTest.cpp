/*
 * Checks adding, renaming, deleting and flagging of project pages, first on the operations alone
 * and then inside a real project window. In the first fixture the dialogs are replaced by
 * callbacks that record what was asked and return the answer a test has stored, so no test waits
 * for a user. Results are read from three places: the project's serialised text, the undo stack
 * and the shared editor state with its shown page and selection. Most tests end by undoing and
 * comparing the text with a snapshot taken right after loading. The window fixture builds a whole
 * application instead and checks that the shown page still exists after an undo.
 */
#include "shell/PageOperations.h"

#include "app/ProjectWindowsSupport.h"
#include "app/ShellTestSupport.h"

#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/PageList.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"
#include "window/ProjectWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarvik {
namespace {

// Three plain pages, a hidden one and a macro called from "List 1"; "List 2" holds two blocks
// joined by a wire.
const char* const projectXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<QVN_PROJ NAME="Stránky" PROFILE="Braxo-P">
  <PAGES>
    <PAGE CAPTION="List 1"/>
    <PAGE CAPTION="List 2"/>
    <PAGE CAPTION="List 3"/>
    <PAGE CAPTION="Skrytý" HIDDEN="True"/>
    <PAGE CAPTION="*Makro"/>
  </PAGES>
  <MODULES>
    <MODULE ID="1" NAME="A" PAGE="List 2" GUID="{F0000000-0000-0000-0000-0000000000AA}"/>
    <MODULE ID="2" NAME="B" PAGE="List 2" GUID="{F0000000-0000-0000-0000-0000000000AA}"/>
    <MODULE ID="3" NAME="M" PAGE="List 1" KIND="3" MACRO_NAME="Makro"/>
    <MODULE ID="4" NAME="C" PAGE="*Makro" GUID="{F0000000-0000-0000-0000-0000000000AA}"/>
  </MODULES>
  <CONNECTIONS>
    <IN_CONNECTIONS>
      <CONNECTION OUT_MODULE_ID="1" OUT_PIN_ID="0" IN_MODULE_ID="2" IN_PIN_ID="0"/>
    </IN_CONNECTIONS>
  </CONNECTIONS>
</QVN_PROJ>
)";

QStringList captions(QvnProject& project) {
    QStringList result;
    for (const QvnPage& page : project.pages()) {
        result.append(QString::fromStdString(page.caption()));
    }
    return result;
}

// Reads the raw PAGE attribute of every block in module order. For the project above that gives
// "List 2", "List 2", "List 1", "*Makro", so the macro's block is last, which the rename test
// relies on. A block without the attribute yields an empty string instead of being skipped,
// keeping positions aligned with the modules.
QStringList blockPages(QvnProject& project) {
    QStringList result;
    for (const QvnModule& block : project.modules()) {
        result.append(QString::fromStdString(block.node->attribute("PAGE").value_or("")));
    }
    return result;
}

/// The operations of a window that is never shown, with recorded dialogs and sounds.
class PageOperationsTest : public ::testing::Test {
protected:
    // The snapshot is taken from the loaded project and not from the XML literal, because later
    // comparisons are against the project's own serialised form. The callbacks capture the
    // fixture, so changing typed or confirm between two calls changes the next answer.
    void SetUp() override {
        document.project().replaceContents(*QvnProject::read(projectXml).root());
        original = tree();
        auto& dialogs = operations.dialogs();
        dialogs.askNewName = [this](QWidget* parent, const QString& name) {
            EXPECT_EQ(parent, &window);
            EXPECT_EQ(operations.renaming(), name) << "the dialog is open while it asks";
            askedNames.append(name);
            // An empty optional stands for a cancelled dialog, which differs from an empty string:
            // the string is a typed name and gets refused with an alert.
            return typed;
        };
        dialogs.confirmDelete = [this](QWidget* parent, const QString& caption) {
            EXPECT_EQ(parent, &window);
            EXPECT_EQ(operations.deleting(), caption);
            askedDeletes.append(caption);
            return confirm;
        };
        dialogs.alert = [this] { ++alerts; };
        // Starts on the page that owns both blocks, with both selected, so a deletion has a shown
        // page and a selection to clean up.
        state.setPage("List 2");
        state.setSelection({1, 2});
        state.setSelectedModuleID(2);
    }

    // Serialises the whole project, so two equal results mean that pages, blocks, wires and
    // attributes all match, not just the captions.
    std::string tree() { return document.project().data(QvnProject::FileFormat::tarvikXML); }

    // Declaration order matters here: settings needs the directory, options needs settings, and
    // operations is built from document, state, options and window. Destruction runs in reverse,
    // so operations goes before everything it was given.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
    EditorOptions options{settings};
    EditorState state;
    QvnDocument document;
    QWidget window;
    PageOperations operations{document, state, options, &window};
    std::string original;
    std::optional<QString> typed;
    bool confirm = true;
    QStringList askedNames;
    QStringList askedDeletes;
    int alerts = 0;
};

TEST_F(PageOperationsTest, NewPageFromTheTabsAndFromTheMenuIsOneStepShowingIt) {
    PageTabs tabs(state);
    operations.connectTabs(tabs);
    // Two routes to the same operation. The first passes through the signal that connectTabs wires
    // up; the second goes through the shared state, which the operations listen to without any
    // wiring in this test.
    const std::function<void()> triggers[] = {
        [&] { emit tabs.addRequested(); },
        [&] { state.requestNewPage(); },
    };
    for (const auto& trigger : triggers) {
        // Each pass starts from a fresh project and an empty stack, since the undo at the end of
        // the previous pass leaves its step there to be redone. The selection is filled again so
        // that the check for an empty one proves something.
        document.project().replaceContents(*QvnProject::read(projectXml).root());
        document.undoStack()->clear();
        state.setPage("List 2");
        state.setSelection({1});
        state.setSelectedModuleID(1);

        trigger();
        // Four pages are not macro pages, and "List 5" is free.
        EXPECT_EQ(captions(document.project()).constLast(), "List 5");
        EXPECT_EQ(state.page(), "List 5");
        EXPECT_TRUE(state.selection().empty());
        EXPECT_EQ(state.selectedModuleID(), std::nullopt);
        ASSERT_EQ(document.undoStack()->count(), 1);
        EXPECT_EQ(document.undoStack()->undoText(), QString::fromUtf8("Nový list"));

        document.undoStack()->undo();
        EXPECT_EQ(tree(), original);
    }
}

TEST_F(PageOperationsTest, RenameTrimsAndRefusesEmptyTakenAndKindChangingNames) {
    struct Case {
        QString page;
        QString typed;
        std::optional<QString> renamedTo; // none: nothing changes
        bool alert;
    };
    // A name is trimmed before it is judged, and the no-break space counts as a space. Keeping the
    // old name is silent: no alert and no undo step, although that caption is in use by the page
    // itself. "*Nové" is free but would turn a plain page into a macro, "Obyčejný" would do the
    // opposite, and a lone "*" has no name after the star. "list 2" is accepted beside "List 2",
    // so captions are compared with regard to case.
    const Case cases[] = {
        {"List 2", QString::fromUtf8(" \u00a0Čerpadlo\t"), QString::fromUtf8("Čerpadlo"), false},
        {"List 2", "List 2", std::nullopt, false},
        {"List 2", "  List 2\t", std::nullopt, false},
        {"List 2", "", std::nullopt, true},
        {"List 2", " \t ", std::nullopt, true},
        {"List 2", QString::fromUtf8("Skrytý"), std::nullopt, true},
        {"List 2", "List 3", std::nullopt, true},
        {"List 2", "*Makro", std::nullopt, true},
        {"List 2", "*Nové", std::nullopt, true},
        {"*Makro", "Obyčejný", std::nullopt, true},
        {"*Makro", "*", std::nullopt, true},
        {"*Makro", QString::fromUtf8("*Blikač"), QString::fromUtf8("*Blikač"), false},
        {"List 3", "list 2", "list 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.page + " -> [" + c.typed + "]").toStdString());
        // Reloading undoes whatever the previous case renamed, so every row can name its page by
        // the caption in the XML.
        document.project().replaceContents(*QvnProject::read(projectXml).root());
        document.undoStack()->clear();
        state.setPage(c.page);
        alerts = 0;
        askedNames.clear();
        typed = c.typed;

        operations.rename(c.page);
        EXPECT_EQ(askedNames, QStringList{c.page}) << "the field starts with the current name";
        EXPECT_EQ(operations.renaming(), std::nullopt) << "the dialog is closed in every case";
        EXPECT_EQ(alerts, c.alert ? 1 : 0);
        // A refused or unchanged name must leave no trace at all: same text, no step on the stack,
        // same shown page.
        if (!c.renamedTo) {
            EXPECT_EQ(tree(), original);
            EXPECT_EQ(document.undoStack()->count(), 0);
            EXPECT_EQ(state.page(), c.page);
            continue;
        }
        const QStringList after = captions(document.project());
        EXPECT_TRUE(after.contains(*c.renamedTo));
        EXPECT_FALSE(after.contains(c.page));
        EXPECT_EQ(state.page(), *c.renamedTo) << "the canvas keeps showing the renamed page";
        ASSERT_EQ(document.undoStack()->count(), 1);
        EXPECT_EQ(document.undoStack()->undoText(), QString::fromUtf8("Přejmenovat list"));
        // Renaming a macro page has to reach two kinds of blocks. The caller on "List 1" stores
        // the macro name without the star, so "*Blikač" becomes "Blikač" in MACRO_NAME, while the
        // block inside the macro stores the full caption in PAGE. Missing either one would leave a
        // reference to a page that is gone.
        if (c.page == "*Makro") {
            auto caller = document.project().module(3);
            ASSERT_TRUE(caller);
            EXPECT_EQ(QString::fromStdString(caller->node->attribute("MACRO_NAME").value_or("")),
                      c.renamedTo->mid(1));
            EXPECT_EQ(blockPages(document.project()).constLast(), *c.renamedTo);
        }
        document.undoStack()->undo();
        EXPECT_EQ(tree(), original);
    }
}

TEST_F(PageOperationsTest, RenameOfAPageNotShownLeavesTheShownPageAndACancelChangesNothing) {
    state.setPage("List 1");
    typed = "Nový";
    operations.rename("List 3");
    // Index 2 is where "List 3" stood, so this also checks that a rename keeps the page's
    // position. Using value() gives an empty string for a missing index, which fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(captions(document.project()).value(2), QString::fromUtf8("Nový"));
    EXPECT_EQ(state.page(), "List 1");

    // Brings "List 3" back so that the cancelled rename addresses an existing page and the text
    // can be compared with the snapshot.
    document.undoStack()->undo();
    typed = std::nullopt;
    operations.rename("List 3");
    EXPECT_EQ(operations.renaming(), std::nullopt);
    EXPECT_EQ(tree(), original);
    EXPECT_EQ(alerts, 0);

    // Without an open dialog a commit does nothing.
    operations.setNewName("Jiný");
    operations.commitRename();
    EXPECT_EQ(tree(), original);
}

TEST_F(PageOperationsTest, RenameDialogCarriesItsCzechTexts) {
    // The factory hands back a dialog that has not been run, so its texts can be read without
    // blocking. The pointer owns it and deletes it before the fixture's window goes away.
    std::unique_ptr<QDialog> dialog(PageOperations::createRenameDialog(&window, "List 2"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Přejmenovat list"));
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "List 2");
    EXPECT_EQ(field->placeholderText(), QString::fromUtf8("Název"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (QAbstractButton* button : buttons->buttons()) {
        // Joins each label with the number of its role, so one string comparison covers both; the
        // accepting button becomes "Přejmenovat/0".
        texts.append(button->text() + "/" + QString::number(buttons->buttonRole(button)));
    }
    // The order of buttons in a button box can differ by platform, so both lists are compared in
    // sorted order, with P before Z.
    texts.sort();
    const QStringList expected{
        QString::fromUtf8("Přejmenovat/%1").arg(QDialogButtonBox::AcceptRole),
        QString::fromUtf8("Zrušit/%1").arg(QDialogButtonBox::RejectRole)};
    EXPECT_EQ(texts, expected);
}

TEST_F(PageOperationsTest, TrimmingTakesSpacesAndTabsButNotLineBreaks) {
    struct Case {
        QString text;
        QString trimmed;
    };
    // Only the ends are trimmed, so the space inside "a b" stays. A line break stops the trimming:
    // in "\tx\n" the tab goes and the break remains, and in "\n x" the leading break protects the
    // space behind it. QString::trimmed() would remove the breaks too, so it can't replace this
    // function.
    const Case cases[] = {
        {QString::fromUtf8("\u2003 a b\t"), "a b"},
        {"\tx\n", "x\n"},
        {"\n x", "\n x"},
        {" \t ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageOperations::trimSpaces(c.text), c.trimmed) << c.text.toStdString();
    }
}

TEST_F(PageOperationsTest, DeletingTheShownPageIsOneStepThatUndoBringsBack) {
    state.setPage("List 2");
    operations.remove("List 2");
    EXPECT_EQ(askedDeletes, QStringList{"List 2"});
    EXPECT_EQ(operations.deleting(), std::nullopt);
    EXPECT_EQ(captions(document.project()),
              (QStringList{"List 1", "List 3", QString::fromUtf8("Skrytý"), "*Makro"}));
    // Both blocks of "List 2" go with their page, leaving the macro call and the block inside the
    // macro. The wire between the deleted blocks has to go as well, or it would point to modules
    // that no longer exist.
    EXPECT_EQ(blockPages(document.project()), (QStringList{"List 1", "*Makro"}));
    EXPECT_TRUE(document.project().inputConnections().empty());
    EXPECT_EQ(state.page(), "List 1") << "the first listed page is shown";
    EXPECT_TRUE(state.selection().empty());
    EXPECT_EQ(state.selectedModuleID(), std::nullopt);
    ASSERT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), QString::fromUtf8("Smazat list"));

    document.undoStack()->undo();
    EXPECT_EQ(tree(), original) << "the page, its blocks and its wire are back";
    EXPECT_EQ(document.project().inputConnections().size(), 1u);
    // After the undo the shown page only has to be one that is listed; the test does not demand a
    // return to "List 2".
    EXPECT_TRUE(listedPages(document.project(), false).contains(state.page()));
}

TEST_F(PageOperationsTest, DeletingAnotherPageKeepsTheShownPageButClearsTheSelection) {
    state.setPage("List 3");
    operations.remove("List 2");
    EXPECT_EQ(state.page(), "List 3");
    EXPECT_TRUE(state.selection().empty());
    EXPECT_EQ(state.selectedModuleID(), std::nullopt);

    confirm = false;
    // A new snapshot is needed because "List 2" is already deleted and the text no longer equals
    // the original. The refused deletion must then match it and leave the count at the one earlier
    // step.
    const std::string before = tree();
    operations.remove("List 1");
    EXPECT_EQ(operations.deleting(), std::nullopt);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(document.undoStack()->count(), 1);
}

TEST_F(PageOperationsTest, TheLastListedPageIsNeverDeleted) {
    // One plain page and one hidden page, so how many pages count as listed depends on the option
    // for showing hidden pages.
    document.project().replaceContents(*QvnProject::read(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="List 1"/><PAGE CAPTION="Skrytý" HIDDEN="True"/></PAGES>
</QVN_PROJ>)")
                                            .root());
    const std::string before = tree();
    state.setPage("List 1");
    operations.remove("List 1");
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_EQ(state.page(), "List 1");

    // With hidden pages listed there are two, so the same request now succeeds. The alert count
    // stays at 1 from the first attempt, and the hidden page becomes the shown one because nothing
    // else is left.
    options.setShowHiddenPages(true);
    operations.remove("List 1");
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(captions(document.project()), QStringList{QString::fromUtf8("Skrytý")});
    EXPECT_EQ(state.page(), QString::fromUtf8("Skrytý"));
}

TEST_F(PageOperationsTest, DeleteConfirmationNamesThePageWithCzechQuotes) {
    std::unique_ptr<QMessageBox> box(PageOperations::createDeleteConfirmation(&window, "List 2"));
    EXPECT_EQ(box->text(), QString::fromUtf8("Smazat list „List 2“ včetně všech bloků?"));
    // Counts the buttons instead of taking the first match, so a second destructive button would
    // fail the test.
    int destructive = 0;
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
            ++destructive;
            EXPECT_EQ(button->text(), "Smazat list");
        }
    }
    EXPECT_EQ(destructive, 1);
    EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
}

TEST_F(PageOperationsTest, FlagTogglesAreUndoStepsThatLeaveNoAttributeWhenTwiceApplied) {
    PageTabs tabs(state);
    operations.connectTabs(tabs);
    struct Case {
        std::function<void(const QString&)> toggle;
        const char* attribute;
        const char* undoName;
        const char* caption;
    };
    // The first two rows start without the attribute and the third with HIDDEN="True", which
    // covers both directions of the toggle.
    const Case cases[] = {
        {[&](const QString& c) { emit tabs.toggleReadOnlyRequested(c); }, "READONLY",
         "Jen pro čtení", "List 2"},
        {[&](const QString& c) { emit tabs.toggleHiddenRequested(c); }, "HIDDEN", "Skrýt list",
         "List 2"},
        {[&](const QString& c) { emit tabs.toggleHiddenRequested(c); }, "HIDDEN", "Skrýt list",
         "Skrytý"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        document.project().replaceContents(*QvnProject::read(projectXml).root());
        document.undoStack()->clear();
        // Looks the page up by caption on every call, so each check reads the project's current
        // state and not a page kept from before a toggle or an undo. The callers use the node
        // unchecked, so a row must name a page of the loaded project.
        auto page = [&] {
            for (const QvnPage& p : document.project().pages()) {
                if (p.caption() == c.caption) {
                    return p;
                }
            }
            return QvnPage{};
        };
        const std::optional<std::string> start = page().node->attribute(c.attribute);

        c.toggle(c.caption);
        // Switching off removes the attribute instead of writing "False". For "List 2" the values
        // run none, "True", none; for "Skrytý" they run "True", none, "True".
        EXPECT_EQ(page().node->attribute(c.attribute),
                  start ? std::nullopt : std::optional<std::string>("True"));
        EXPECT_EQ(document.undoStack()->undoText(), QString::fromUtf8(c.undoName));
        c.toggle(c.caption);
        EXPECT_EQ(page().node->attribute(c.attribute), start);
        // The second toggle restores the starting value but still counts as its own step; the two
        // are not merged, hence the two undo calls below.
        EXPECT_EQ(document.undoStack()->count(), 2);

        document.undoStack()->undo();
        document.undoStack()->undo();
        EXPECT_EQ(tree(), original);
    }

    // A caption no page carries changes nothing but is still a step.
    document.undoStack()->clear();
    operations.togglePageFlag(PageOperations::Flag::readOnly, "Žádný");
    EXPECT_EQ(tree(), original);
    EXPECT_EQ(document.undoStack()->count(), 1);
}

TEST_F(PageOperationsTest, TabRequestsOpenTheDialogs) {
    PageTabs tabs(state);
    operations.connectTabs(tabs);
    typed = "Nový";
    emit tabs.renameRequested("List 3");
    EXPECT_EQ(askedNames, QStringList{"List 3"});
    // The deletion uses the name given by the rename just before, since "List 3" no longer exists
    // at this point. The two requests leave two steps.
    emit tabs.deleteRequested(QString::fromUtf8("Nový"));
    EXPECT_EQ(askedDeletes, QStringList{QString::fromUtf8("Nový")});
    EXPECT_FALSE(captions(document.project()).contains(QString::fromUtf8("Nový")));
    EXPECT_EQ(document.undoStack()->count(), 2);
}

/// The operations as the project window wires them, with its own care for the shown page.
class PageOperationsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
    }
    // Closing must not stop at the question about unsaved changes, so it is answered with discard
    // first. Deferred deletions are then sent by hand, because processEvents() does not handle
    // them when no event loop is running, and objects waiting for deletion should go while the
    // application still exists.
    void TearDown() override {
        application->documents().dialogs().askToSave = [](QWidget*, const QString&) {
            return DocumentController::SaveChoice::discard;
        };
        application->documents().closeAll();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
};

TEST_F(PageOperationsWindowTest, AfterUndoingANewOrRenamedPageTheShownPageExists) {
    ProjectWindow* window = test::projectWindow(application->documents().newDocument());
    ASSERT_NE(window, nullptr);
    auto* operations = window->findChild<PageOperations*>();
    auto* tabs = window->findChild<PageTabs*>();
    ASSERT_NE(operations, nullptr);
    ASSERT_NE(tabs, nullptr);
    // Answers every rename with the same name, so the rename below runs through without a dialog.
    operations->dialogs().askNewName = [](QWidget*, const QString&) {
        return std::optional<QString>("Hlavní");
    };
    QUndoStack& undo = *window->document().undoStack();

    tabs->addButton()->click();
    // The caption has to be remembered before the undo, which removes the page and moves the state
    // to another one.
    const QString added = window->state().page();
    EXPECT_TRUE(window->listedPages().contains(added));
    EXPECT_TRUE(tabs->pages().contains(added)) << "the tabs list the new page";
    undo.undo();
    EXPECT_FALSE(window->listedPages().contains(added));
    // The undo takes away the very page that is shown, so the window has to switch to one that is
    // still listed.
    EXPECT_TRUE(window->listedPages().contains(window->state().page()));

    emit tabs->renameRequested(window->state().page());
    EXPECT_EQ(window->state().page(), QString::fromUtf8("Hlavní"));
    EXPECT_TRUE(tabs->pages().contains(QString::fromUtf8("Hlavní")));
    // Restoring the old caption leaves the state naming "Hlavní", which no page carries any more;
    // the window must correct it here too.
    undo.undo();
    EXPECT_TRUE(window->listedPages().contains(window->state().page()));
    EXPECT_NE(window->state().page(), QString::fromUtf8("Hlavní"));
}

} // namespace
} // namespace tarvik
