/*
 * Exercises the library section for "Moje bloky" as a user meets it: rows, state texts, menus,
 * badges and dialogs. The fixture puts a fake account service behind the shared SavedBlocks model,
 * and the palette built by open() reads that model. A click or menu entry passes through the
 * section to the service, which writes to the model or the document, and the tests then look at
 * the widgets, the editor state and the recorded calls. Service flags that affect opening must be
 * set before open(), and section(), row() and the other palette helpers need open() first.
 */
#include "shell/SavedBlockSection.h"

#include "SavedBlocksSupport.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/ProjectBlockRow.h"
#include "shell/QvnDocument.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// QUuid parses either letter case, while the row items and the link attribute on a page spell the
// same id in upper case without braces.
const QUuid abecedaID = QUuid::fromString(QStringLiteral("{0b8c1f2e-4d5a-4c3b-9e7f-1a2b3c4d5e6f}"));
const QUuid blikacID = QUuid::fromString(QStringLiteral("{9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a}"));

// The packed form of the saved block Abeceda: its macro page with one block.
const char* const abecedaPacked = R"(<QVN_PROJ PROFILE="Braxo-P">
  <PAGES><PAGE CAPTION="*Abeceda"/></PAGES>
  <MODULES>
    <MODULE ID="1" NAME="And1" PAGE="*Abeceda" GUID="{361C78C7-EBEF-5366-8F23-D2F4D538D6C2}"/>
  </MODULES>
</QVN_PROJ>)";

// Takes UTF-8 char pointers because names such as "Blikač" hold non-ASCII letters. The summary and
// profile are the same for both blocks, so a test that needs others changes the returned value.
SavedBlock savedBlock(const QUuid& id, const char* name, const char* kind, int revision) {
    SavedBlock block;
    block.id = id;
    block.name = QString::fromUtf8(name);
    block.kind = QString::fromUtf8(kind);
    block.summary = QStringLiteral("a → y");
    block.profile = QStringLiteral("Braxo-P");
    block.revision = revision;
    return block;
}

// Members are destroyed in reverse order, so the palette goes first, while the state, the document
// and the fake service it works with still exist. Keep `saved` first and `palette` last.
struct SectionFixture : ::testing::Test {
    test::SavedBlocksScope saved;
    SavedBlock abeceda = savedBlock(abecedaID, "Abeceda", "macro", 3);
    SavedBlock blikac = savedBlock(blikacID, "Blikač", "custom", 1);
    QvnDocument document;
    EditorState state;
    std::unique_ptr<LibraryPalette> palette;

    void SetUp() override {
        // This fills only the fake. The model gets the blocks when the service's refresh runs,
        // which happens on opening the palette while signed in.
        saved.service->listing = {abeceda, blikac};
        // Only Abeceda has packed contents. Downloading Blikač through the fake would throw from
        // the map's at().
        saved.service->contents[abecedaID] = abecedaPacked;
    }
    // Builds the palette late, so a test can first change the listing or the sign-in and offline
    // flags. Until then `palette` is null and the helpers below would dereference it.
    LibraryPalette& open() {
        palette = std::make_unique<LibraryPalette>(document, state, BlockCatalog::shared(),
                                                   PlcProfiles::shared());
        return *palette;
    }
    SavedBlockSection& section() { return palette->savedSection(); }

    // Returns the saved rows in the order the widget tree gives them, which lets tests check the
    // list's order. Rows of other library items are skipped by the "saved:" prefix.
    QStringList savedRows() {
        QStringList names;
        // findChildren also returns hidden children and those waiting for deleteLater, so the
        // expected counts hold only if replaced rows have already left the tree.
        for (ProjectBlockRow* row : palette->findChildren<ProjectBlockRow*>()) {
            if (row->item().startsWith("saved:")) {
                names.append(row->item());
            }
        }
        return names;
    }
    // Gives null when no row carries the item. Tests that use the result directly rely on the
    // block being listed and not filtered out by the search.
    ProjectBlockRow* row(const QString& item) {
        for (ProjectBlockRow* row : palette->findChildren<ProjectBlockRow*>()) {
            if (row->item() == item) {
                return row;
            }
        }
        return nullptr;
    }
    // A missing label and an empty label both give an empty text, so comparing with "" does not
    // tell the two apart.
    QString stateText() {
        QLabel* label = palette->findChild<QLabel*>("savedState");
        return label ? label->text() : QString();
    }
    bool hasHeader() { return palette->findChild<QWidget*>("savedHeader") != nullptr; }
    bool hasRefresh() { return palette->findChild<QToolButton*>("savedRefresh") != nullptr; }
    // A separator has no text and appears as "" in the result, so the expected lists also pin down
    // where the separators stand.
    static QStringList entries(QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts.append(action->text());
        }
        return texts;
    }
    // The menu is created without a parent, so the unique_ptr is its only owner. A new menu is
    // built on every call because its entries reflect the moment of creation.
    QStringList macroMenu(const QString& name) {
        std::unique_ptr<QMenu> menu(palette->createRowMenu(name, false, nullptr));
        return entries(*menu);
    }
};

const QString abecedaItem = QStringLiteral("saved:0B8C1F2E-4D5A-4C3B-9E7F-1A2B3C4D5E6F");
const QString blikacItem = QStringLiteral("saved:9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A");

TEST_F(SectionFixture, FollowsTheAccountAndTheListsStates) {
    saved.service->in = false;
    open();
    EXPECT_TRUE(hasHeader());
    EXPECT_FALSE(hasRefresh());
    EXPECT_EQ(stateText(), "Přihlas se k Tarvik ID a ukládej si makra a vlastní bloky pro všechny "
                           "projekty.");
    EXPECT_TRUE(savedRows().isEmpty());
    // Opening while signed out must not even ask for the list.
    EXPECT_TRUE(saved.service->calls.isEmpty());

    // Signing in reloads the list: the rows come in the list's order, upper-case ids.
    saved.service->in = true;
    // Changing the fake's flag notifies nobody; this call makes the model look at the account
    // again.
    SavedBlocks::shared().noteAccountChanged();
    EXPECT_EQ(saved.service->calls, QStringList{"refresh"});
    EXPECT_TRUE(hasRefresh());
    EXPECT_EQ(savedRows(), (QStringList{abecedaItem, blikacItem}));
    EXPECT_EQ(row(abecedaItem)->toolTip(),
              "Přetáhni na list, nebo dvojklik – do projektu se přidá kopie bloku");
    EXPECT_EQ(stateText(), "");

    // The button asks for a forced refresh, which the fake records as "refresh!", while the reload
    // after signing in was an unforced "refresh".
    palette->findChild<QToolButton*>("savedRefresh")->click();
    EXPECT_EQ(saved.service->calls, (QStringList{"refresh", "refresh!"}));

    SavedBlocks& model = SavedBlocks::shared();
    // The model is driven directly here, without the service, to hold it in states the fake passes
    // through at once: empty while loading, then empty and loaded.
    model.setBlocks({});
    model.setLoading(true);
    EXPECT_EQ(stateText(), "Načítám…");
    model.setLoading(false);
    EXPECT_EQ(stateText(),
              "Zatím žádné. Při vytváření makra nebo bloku zvol „Pro všechny moje projekty“.");

    // Signing out empties the list again.
    saved.service->in = false;
    // The list was emptied above, so it is filled again first; otherwise the checks below would
    // hold without sign-out doing anything.
    model.setBlocks(saved.service->listing);
    model.noteAccountChanged();
    EXPECT_TRUE(savedRows().isEmpty());
    EXPECT_TRUE(model.blocks().empty());
}

// The search text is trimmed and compared without regard to case: "  AB " finds Abeceda but not
// Blikač. With no match the header goes too, and an empty search brings both rows back.
TEST_F(SectionFixture, SearchKeepsMatchingBlocksAndHidesAnEmptySection) {
    open();
    state.setLibrarySearch("  AB ");
    EXPECT_EQ(savedRows(), QStringList{abecedaItem});
    EXPECT_TRUE(hasHeader());
    state.setLibrarySearch("nic takového");
    EXPECT_TRUE(savedRows().isEmpty());
    EXPECT_FALSE(hasHeader());
    state.setLibrarySearch("");
    EXPECT_EQ(savedRows().size(), 2);
}

TEST_F(SectionFixture, NamesFromTheAccountAreShownAsTyped) {
    // The listing holds copies made in SetUp, so the changed block has to be put into it again
    // before the palette opens.
    abeceda.name = QStringLiteral("<b>Abeceda</b>");
    abeceda.summary = QStringLiteral("<i>a</i> → y");
    saved.service->listing = {abeceda};
    open();
    ProjectBlockRow* shown = row(abecedaItem);
    ASSERT_NE(shown, nullptr);
    QStringList texts;
    // QLabel guesses the format by default and would render "<b>Abeceda</b>" as bold text. Labels
    // without text are passed over, and the remaining two must come as name, then summary.
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            texts.append(label->text());
        }
    }
    EXPECT_EQ(texts, (QStringList{abeceda.name, abeceda.summary}));
}

// The double click reaches the service's insert, whose callback returns the macro name, and that
// name becomes the pending macro to be placed.
TEST_F(SectionFixture, DoubleClickInsertsACopyOnceAndPlacesItsMacro) {
    open();
    QTest::mouseDClick(row(abecedaItem), Qt::LeftButton);
    EXPECT_EQ(state.pendingMacro(), "Abeceda");
    EXPECT_EQ(document.undoStack()->undoText(), "Vložit Abeceda");
    EXPECT_EQ(document.project().macroNames(), std::vector<std::string>{"Abeceda"});
    // The inserted page carries revision 3, the same as the listed block, so the badge shows no
    // newer version.
    EXPECT_EQ(section().linkBadge("Abeceda"), "icloud");

    // A second copy of the same block reuses the linked macro.
    state.setPendingMacro(std::nullopt);
    QTest::mouseDClick(row(abecedaItem), Qt::LeftButton);
    EXPECT_EQ(state.pendingMacro(), "Abeceda");
    // Both clicks call insert, but the second finds the page by its library id and returns before
    // "download" is recorded and before an undo step is registered.
    EXPECT_EQ(saved.service->calls.filter("download").size(), 1);
    EXPECT_EQ(document.undoStack()->count(), 1);
}

TEST_F(SectionFixture, AFailedInsertShowsItsMessageInTheLibraryAndTheEditor) {
    // The listing still arrives because only the fake's insert looks at this flag, so there is a
    // block to try.
    saved.service->offline = true;
    open();
    std::unique_ptr<QMenu> menu(section().createRowMenu(abeceda, nullptr));
    EXPECT_EQ(entries(*menu),
              (QStringList{"Vložit na list", "Přejmenovat…", "", "Smazat z Moje bloky…"}));
    // Entry 0 is "Vložit na list". The fake calls back before trigger() returns, so the results
    // can be checked at once.
    menu->actions().at(0)->trigger();
    const QString offline = "Bez připojení k internetu blok z Moje bloky stáhnout nejde.";
    EXPECT_EQ(state.pendingMacro(), std::nullopt);
    EXPECT_EQ(state.editorMessage(), offline);
    QWidget* line = palette->findChild<QWidget*>("savedMessage");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->findChild<QLabel*>("savedState")->text(), offline);

    // The message line's button clears the message in the model, and the line must be gone from
    // the widget tree straight away.
    line->findChild<QToolButton*>()->click();
    EXPECT_EQ(SavedBlocks::shared().message(), std::nullopt);
    EXPECT_EQ(palette->findChild<QWidget*>("savedMessage"), nullptr);
}

TEST_F(SectionFixture, LinkBadgesAndMenuEntriesFollowTheSavedVersion) {
    open();
    section().insert(abeceda);
    EXPECT_EQ(section().linkBadge("Abeceda"), "icloud");
    // Same revision: nothing to take or send by hand.
    EXPECT_EQ(macroMenu("Abeceda"),
              (QStringList{"Vložit na list", "Otevřít list makra", "", "Smazat makro"}));

    // Changed in another project.
    saved.service->listing[0].revision = 4;
    SavedBlocks::shared().refresh(true);
    EXPECT_EQ(section().linkBadge("Abeceda"), "arrow.down.circle");
    EXPECT_EQ(macroMenu("Abeceda"), (QStringList{"Vložit na list", "Otevřít list makra",
                                                 "Aktualizovat z Moje bloky", "", "Smazat makro"}));
    // With local changes on top of a newer saved version, both directions are offered. The earlier
    // menu does not change, so a new one is created.
    saved.service->modified = true;
    std::unique_ptr<QMenu> menu(palette->createRowMenu("Abeceda", false, nullptr));
    EXPECT_EQ(entries(*menu),
              (QStringList{"Vložit na list", "Otevřít list makra", "Aktualizovat z Moje bloky",
                           "Uložit tuto verzi do Moje bloky", "", "Smazat makro"}));
    // Positions 2 and 3 are the update and the save of this version, as checked just above. The
    // fake only records these calls, so the page's link stays at revision 3.
    menu->actions().at(2)->trigger();
    menu->actions().at(3)->trigger();
    EXPECT_EQ(saved.service->calls.filter("update").size(), 1);
    EXPECT_EQ(saved.service->calls.filter("saveChanges"), QStringList{"saveChanges Abeceda"});

    // Deleted from "Moje bloky": the copy stays and can be saved again.
    section().dialogs().confirmDelete = [](QWidget*, const SavedBlock&) { return true; };
    // The fake erases by equality, and the fixture's own `abeceda` still holds revision 3, so the
    // entry is taken from the listing.
    section().remove(saved.service->listing[0]);
    EXPECT_EQ(savedRows(), QStringList{blikacItem});
    EXPECT_EQ(document.project().macroNames(), std::vector<std::string>{"Abeceda"});
    EXPECT_EQ(section().linkBadge("Abeceda"), "icloud");
    EXPECT_TRUE(macroMenu("Abeceda").contains("Uložit pro všechny projekty (Moje bloky)…"));
}

// A refusal is `false` from the delete dialog and no value from the name dialog. Neither may reach
// the service.
TEST_F(SectionFixture, DeleteAndRenameActOnlyWhenTheirDialogsAgree) {
    open();
    bool confirm = false;
    std::optional<QString> typed;
    // Both lambdas capture by reference, so changing `confirm` and `typed` later changes the
    // answers without installing new dialogs.
    section().dialogs().confirmDelete = [&](QWidget*, const SavedBlock&) { return confirm; };
    section().dialogs().askName = [&](QWidget*, const SavedBlock& block) {
        EXPECT_EQ(block.name, "Blikač");
        return typed;
    };
    section().remove(blikac);
    section().rename(blikac);
    EXPECT_TRUE(saved.service->calls.filter("delete").isEmpty());
    EXPECT_TRUE(saved.service->calls.filter("rename").isEmpty());
    EXPECT_EQ(savedRows().size(), 2);

    confirm = true;
    typed = QStringLiteral(" Blikač 2 ");
    section().remove(blikac);
    section().rename(blikac);
    EXPECT_EQ(saved.service->calls.filter("delete"), QStringList{"delete Blikač"});
    // The name is passed on exactly as typed. The two spaces after ">" are one from the fake's
    // separator and one from the typed text.
    EXPECT_EQ(saved.service->calls.filter("rename"), QStringList{"rename Blikač >  Blikač 2 "});
    // Only the deletion shows in the rows, since the fake's rename leaves the listing as it is.
    EXPECT_EQ(savedRows(), QStringList{abecedaItem});
}

TEST_F(SectionFixture, SavingForAllSignedOutOnlyTellsTheEditorWhy) {
    saved.service->in = false;
    open();
    // The page caption has the leading "*" of a macro page, while saveForAll takes the name
    // without it.
    document.project().addPage(std::string("*Moje"));
    section().saveForAll("Moje");
    EXPECT_EQ(state.editorMessage(),
              "Bloky pro všechny projekty se ukládají do Tarvik Cloudu pod tvým účtem. Přihlas se "
              "k Tarvik ID (účet je zdarma).");
    EXPECT_TRUE(saved.service->calls.isEmpty());

    // No account change is announced here: saveForAll must find out about the sign-in at the
    // moment it is called.
    saved.service->in = true;
    state.setEditorMessage(std::nullopt);
    section().saveForAll("Moje");
    EXPECT_EQ(saved.service->calls.filter("save"), QStringList{"save Moje"});
    EXPECT_EQ(state.editorMessage(), std::nullopt);
}

// A link belongs to the macro page "*Spoj", not to the plain page "Spoj" that carries the same id
// but no revision. Reading the wrong one could not give revision 7. A macro without the attributes
// and a name without a page both give no link.
TEST(SavedBlockLinkTest, IsReadFromTheMacroPagesAttributes) {
    QvnProject project = QvnProject::read(R"(<QVN_PROJ><PAGES>
        <PAGE CAPTION="*Bez"/>
        <PAGE CAPTION="Spoj" TARVIK_LIB_ID="0B8C1F2E-4D5A-4C3B-9E7F-1A2B3C4D5E6F"/>
        <PAGE CAPTION="*Spoj" TARVIK_LIB_ID="0B8C1F2E-4D5A-4C3B-9E7F-1A2B3C4D5E6F"
              TARVIK_LIB_REV="7" TARVIK_LIB_HASH="ab12" TARVIK_LIB_AS="Jiný"/>
      </PAGES></QVN_PROJ>)");
    EXPECT_FALSE(SavedBlockLink::read(project, "Bez"));
    EXPECT_FALSE(SavedBlockLink::read(project, "Chybí"));
    const std::optional<SavedBlockLink> link = SavedBlockLink::read(project, "Spoj");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->id, abecedaID);
    EXPECT_EQ(link->revision, 7);
    EXPECT_EQ(link->hash, "ab12");
    EXPECT_EQ(link->savedAs, "Jiný");
}

TEST_F(SectionFixture, EveryEditOfTheProjectSchedulesTheLinkCheck) {
    open();
    // Drops the refresh recorded on opening, so that only the link checks remain to compare.
    saved.service->calls.clear();
    // The copy has to be taken before the edit, because it is the content that undo brings back.
    XmlNodePtr before = document.project().root()->copy();
    document.project().addPage();
    document.registerUndo(std::move(before), "Nový list");
    document.undoStack()->undo();
    // One check comes from registering the edit and one from undoing it.
    EXPECT_EQ(saved.service->calls, (QStringList{"check", "check"}));
}

} // namespace
} // namespace tarvik
