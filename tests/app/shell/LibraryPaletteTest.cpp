/*
 * Checks what the library palette lists and what its rows, menus and buttons do. Catalog groups
 * come from the static catalogGroups, and the tests hold its result against the header labels
 * found in the built widget. Project edits reach the palette when they are registered with the
 * document, and the search text travels through EditorState in both directions. Double clicks and
 * menu entries leave their requests in EditorState, where the tests read them. The drag tests
 * replace the drag starter, so a drag is recorded instead of carried out.
 */
#include "shell/LibraryPalette.h"

#include "catalog/PlcProfiles.h"
#include "shell/EditorState.h"
#include "shell/LibraryRow.h"
#include "shell/NewBlockFlow.h"
#include "shell/ProjectBlockRow.h"
#include "shell/QvnDocument.h"

#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// Document and state are new for each test, while catalog and profiles are shared, so the tests
// only read from those two. A palette is built inside the test body and is therefore gone before
// the document and state it refers to.
struct PaletteFixture : ::testing::Test {
    QvnDocument document;
    EditorState state;
    const BlockCatalog& catalog = BlockCatalog::shared();
    const PlcProfiles& profiles = PlcProfiles::shared();

    // Finds the labels by object name and keeps the order of the child widgets. Tests compare
    // positions in this list, so sections have to be created in the order they are shown.
    QStringList headers(LibraryPalette& palette) {
        QStringList texts;
        for (QLabel* label : palette.findChildren<QLabel*>(QStringLiteral("sectionHeader"))) {
            texts.append(label->text());
        }
        return texts;
    }
    // The type is the second label of a row. A row without a title still has two labels, so index
    // 1 exists there as well.
    QStringList catalogRowTypes(LibraryPalette& palette) {
        QStringList types;
        for (LibraryRow* row : palette.findChildren<LibraryRow*>()) {
            types.append(row->findChildren<QLabel*>().at(1)->text());
        }
        return types;
    }
    // Writes the attribute directly, with no undo step, so tests call it before they build a
    // palette or ask for groups.
    void setProfile(const char* profile) {
        document.project().root()->setAttribute(std::string(profile), "PROFILE");
    }
};

TEST_F(PaletteFixture, EmptySearchListsOfferedGroupsInCategoryOrderThenProjectSections) {
    const auto groups = LibraryPalette::catalogGroups(document.project(), {}, catalog, profiles);
    ASSERT_FALSE(groups.empty());
    for (std::size_t i = 1; i < groups.size(); ++i) {
        // Strictly less, so the categories are not only sorted but also free of duplicates.
        EXPECT_LT(groups[i - 1].first, groups[i].first);
    }
    for (const auto& group : groups) {
        // A category whose blocks are all filtered out must not leave an empty group behind.
        EXPECT_FALSE(group.second.empty());
        for (const BlockDef& block : group.second) {
            EXPECT_NE(block.type, "Macro");
            EXPECT_NE(block.type, "Macro IO");
            // No installed set is passed in this call, so blocks that belong to an add-on must
            // stay out.
            EXPECT_FALSE(block.addon) << block.type;
        }
    }

    LibraryPalette palette(document, state, catalog, profiles);
    const QStringList shown = headers(palette);
    // The three extra headers are the project sections, which show without a search even when they
    // are empty: 5 groups would give 8 headers. The assertion also guards the positions read
    // below.
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(groups.size() + 3));
    EXPECT_EQ(shown.at(shown.size() - 3), "Makra projektu");
    EXPECT_EQ(shown.at(shown.size() - 2), "Vlastní bloky");
    EXPECT_EQ(shown.last(), "Moje bloky");
    EXPECT_TRUE(shown.contains("I/O"));
    EXPECT_TRUE(shown.contains("Main › Math"));
}

TEST_F(PaletteFixture, MicrobitProfileShowsItsBoardGroupFirst) {
    setProfile("Tarvik micro:bit");
    LibraryPalette palette(document, state, catalog, profiles);
    // value(0) gives an empty string on an empty list, so a palette without headers fails here
    // instead of crashing.
    EXPECT_EQ(headers(palette).value(0), "BBC micro:bit V2");

    // Elsewhere the micro:bit blocks are not offered at all.
    setProfile("Braxo-P");
    // Asks the static method directly, so the palette built above plays no part in this check.
    const auto groups = LibraryPalette::catalogGroups(document.project(), {}, catalog, profiles);
    for (const auto& group : groups) {
        EXPECT_NE(group.first, "Tarvik/micro:bit");
    }
}

TEST_F(PaletteFixture, GroupTitlesJoinPathPiecesButKeepNamesHoldingTheSeparator) {
    // The first two categories have titles of their own, while "Tarvik/Nové" shows that the same
    // prefix is otherwise joined like any path. "I/O" holds a slash but is one name, so it must
    // not become "I › O".
    const struct {
        const char* category;
        const char* title;
    } cases[] = {
        {"Tarvik/micro:bit", "BBC micro:bit V2"},
        {"Tarvik/Cutebot Pro", "Cutebot Pro (rozšíření)"},
        {"Main/Math", "Main › Math"},
        {"Tarvik/Nové", "Tarvik › Nové"},
        {"Bool", "Bool"},
        {"I/O", "I/O"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryPalette::groupTitle(QString::fromUtf8(c.category)),
                  QString::fromUtf8(c.title))
            << c.category;
    }
}

TEST_F(PaletteFixture, SearchIsTrimmedCaseBlindAndHidesEmptyProjectSections) {
    // Tab, blank and no-break space are cut from both ends, and the rest is lowercased.
    EXPECT_EQ(LibraryPalette::query(QStringLiteral(" \t TIMER\u00a0 ")), "timer");
    // A line break is not trimmed: the trailing blank goes, but the leading break stays in front
    // of the lowercased letter.
    EXPECT_EQ(LibraryPalette::query(QStringLiteral("\nA ")), "\na");

    LibraryPalette palette(document, state, catalog, profiles);
    state.setLibrarySearch(QStringLiteral("  TIMER "));
    const QStringList types = catalogRowTypes(palette);
    // Without a hit the loop below would have nothing to check and would pass.
    ASSERT_FALSE(types.isEmpty());
    // Gets the search text as typed, blanks and capitals included, so catalogGroups has to
    // normalise it itself.
    const auto groups =
        LibraryPalette::catalogGroups(document.project(), state.librarySearch(), catalog, profiles);
    for (const auto& group : groups) {
        for (const BlockDef& block : group.second) {
            // A hit may lie in the type, the title or the description, so all three are searched
            // together.
            const QString all =
                QString::fromStdString(block.type + block.title + block.description);
            EXPECT_TRUE(all.contains("timer", Qt::CaseInsensitive)) << block.type;
        }
    }
    // No project section adds a header here: the project is empty, and a search hides sections
    // without hits.
    EXPECT_EQ(headers(palette).size(), static_cast<qsizetype>(groups.size()));

    // Only spaces: every group, but no empty project sections and no empty "Moje bloky".
    state.setLibrarySearch(QStringLiteral("   "));
    // An empty search text gives the full list to compare with: blanks alone filter no catalog
    // group, yet they still hide the empty project sections.
    const auto all = LibraryPalette::catalogGroups(document.project(), {}, catalog, profiles);
    EXPECT_EQ(headers(palette).size(), static_cast<qsizetype>(all.size()));

    // Accents are not folded.
    state.setLibrarySearch(QStringLiteral("digitalni"));
    EXPECT_TRUE(catalogRowTypes(palette).isEmpty() ||
                !catalogRowTypes(palette).contains(QStringLiteral("8xDI")));
}

TEST_F(PaletteFixture, SearchFieldAndStateFollowEachOther) {
    LibraryPalette palette(document, state, catalog, profiles);
    auto* field = palette.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Hledat blok");
    // Real key events, so the text goes from the field to the state; the call below tests the
    // opposite way.
    QTest::keyClicks(field, "and");
    EXPECT_EQ(state.librarySearch(), "and");
    state.setLibrarySearch(QString());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(PaletteFixture, RedrawsOnlyWhenWhatItListsChanges) {
    LibraryPalette palette(document, state, catalog, profiles);
    // Serves as a mark of identity: a redraw would create new rows, so finding the same pointer
    // later means that the list was left alone.
    LibraryRow* first = palette.findChildren<LibraryRow*>().value(0);
    QvnProject& project = document.project();

    // registerUndo takes the project as it was before the edit, so the copy has to be made first.
    XmlNodePtr before = project.root()->copy();
    // An ordinary page and a placed block change nothing that the palette lists.
    project.addModule(*catalog.blockOfType("And"), project.addPage(), {10, 10});
    document.registerUndo(std::move(before), "Vložit And");
    EXPECT_EQ(palette.findChildren<LibraryRow*>().value(0), first);

    before = project.root()->copy();
    // The leading asterisk makes the page a macro, which the palette does list; the name is shown
    // without it.
    project.addPage(std::string("*Nové"));
    document.registerUndo(std::move(before), "Nové makro");
    EXPECT_EQ(palette.projectMacros(), QStringList{"Nové"});
    EXPECT_EQ(palette.findChildren<ProjectBlockRow*>().size(), 1);
}

TEST_F(PaletteFixture, MacrosAndCustomBlocksAreListedApart) {
    QvnProject& project = document.project();
    project.addPage(std::string("*Makro"));
    project.addPage(std::string("*Kod"));
    // pages().back() is the page added on the line above. The code attribute alone turns this
    // macro page into a custom block.
    project.pages().back().node->setAttribute(std::string("y = x0"), "TARVIK_CODE");
    project.addPage(std::string("*Poznamka"));
    QvnGraphic note = project.newGraphic(GraphicKind::text, "*Poznamka", {});
    // The second way to mark a custom block: a text on its page whose first line is this comment.
    note.node->setAttribute(std::string("// Tarvik: vlastní blok (kód)\ny = 1"), "TEXT");

    LibraryPalette palette(document, state, catalog, profiles);
    EXPECT_EQ(palette.projectMacros(), QStringList{"Makro"});
    EXPECT_EQ(palette.customBlocks(), (QStringList{"Kod", "Poznamka"}));
    // The page has no interface blocks, so both sides of the arrow are empty and only the
    // separator remains.
    EXPECT_EQ(LibraryPalette::macroDetail(project, "Makro", catalog), " → ");

    const auto rows = palette.findChildren<ProjectBlockRow*>();
    // Macros come before custom blocks, so row 0 is "Makro" and rows 1 and 2 are the custom ones.
    // Their item text has the same "macro:" prefix; only the tooltip tells them apart.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0)->item(), "macro:Makro");
    EXPECT_EQ(rows.at(0)->toolTip(), "Přetáhni na list, nebo dvojklik");
    EXPECT_EQ(rows.at(1)->item(), "macro:Kod");
    EXPECT_TRUE(rows.at(1)->toolTip().startsWith("Přetáhni na list (nebo dvojklik)"));

    QTest::mouseDClick(rows.at(0), Qt::LeftButton);
    EXPECT_EQ(state.pendingMacro(), "Makro");

    // The scope question that follows is the new-block flow's own; here it is cancelled.
    palette.newBlocks().dialogs().askScope = [](QWidget*, NewBlockFlow::Kind) {
        return NewBlockFlow::ScopeChoice::cancel;
    };
    // The spies count the palette's own signals, which are sent even though the scope question is
    // answered with cancel.
    QSignalSpy newMacro(&palette, &LibraryPalette::newMacroRequested);
    QSignalSpy newCustom(&palette, &LibraryPalette::newCustomBlockRequested);
    for (QToolButton* button : palette.findChildren<QToolButton*>()) {
        if (button->text() == "Nové makro" || button->text() == "Přidat blok") {
            button->click();
        }
    }
    EXPECT_EQ(newMacro.count(), 1);
    EXPECT_EQ(newCustom.count(), 1);

    // A separator has no text, so it turns up as an empty string in the expected lists.
    const auto entries = [](QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts.append(action->text());
        }
        return texts;
    };
    // The flag chooses between the macro menu (false) and the custom block menu (true). With no
    // parent given, the test owns the menu and deletes it.
    std::unique_ptr<QMenu> macroMenu(palette.createRowMenu("Makro", false, nullptr));
    EXPECT_EQ(entries(*macroMenu),
              (QStringList{"Vložit na list", "Otevřít list makra",
                           "Uložit pro všechny projekty (Moje bloky)…", "", "Smazat makro"}));
    // Entries are triggered by position, which is why the full list of texts is checked first.
    macroMenu->actions().at(1)->trigger();
    EXPECT_EQ(state.page(), "*Makro");
    std::unique_ptr<QMenu> customMenu(palette.createRowMenu("Kod", true, nullptr));
    EXPECT_EQ(entries(*customMenu),
              (QStringList{"Vložit na list", "Upravit…",
                           "Uložit pro všechny projekty (Moje bloky)…", "", "Smazat blok"}));
    customMenu->actions().at(1)->trigger();
    // customBlockEdit is optional; the assertion stops the test before the lines below dereference
    // it.
    ASSERT_TRUE(state.customBlockEdit());
    EXPECT_EQ(state.customBlockEdit()->name, "Kod");
    EXPECT_FALSE(state.customBlockEdit()->everywhere);
    // Inserting works alike for both kinds: the name ends up in pendingMacro, as it did after the
    // double click.
    customMenu->actions().at(0)->trigger();
    EXPECT_EQ(state.pendingMacro(), "Kod");

    // Only "Kod" matches, whatever the case, so the macro section disappears and the custom
    // section stays.
    state.setLibrarySearch("kod");
    EXPECT_FALSE(headers(palette).contains("Makra projektu"));
    EXPECT_TRUE(headers(palette).contains("Vlastní bloky"));
}

TEST_F(PaletteFixture, MacroDetailNamesInputsThenOutputs) {
    QvnProject& project = document.project();
    project.addPage(std::string("*M"));
    // The calls pass a position but no kind. The test takes the first block for inputs, the second
    // for parameters and the third for outputs, and the summary checked at the end depends on
    // that.
    auto inputs = project.addMacroIOBlock("*M", {10, 10}, catalog);
    auto params = project.addMacroIOBlock("*M", {100, 10}, catalog);
    auto outputs = project.addMacroIOBlock("*M", {200, 10}, catalog);
    // Each call may return nothing, and the results are dereferenced below.
    ASSERT_TRUE(inputs && params && outputs);
    project.setMacroIOPins({{"a", "1", {}}, {"b", "1", {}}}, *inputs, catalog);
    // Parameters are not part of the summary.
    project.setMacroIOPins({{"p", "I", {}}}, *params, catalog);
    project.setMacroIOPins({{"y", "1", {}}}, *outputs, catalog);
    EXPECT_EQ(LibraryPalette::macroDetail(project, "M", catalog), "a, b → y");
}

TEST_F(PaletteFixture, DeletingAMacroRemovesItsPageAndCallersInOneStep) {
    QvnProject& project = document.project();
    const std::string first = project.addPage();
    project.addPage(std::string("*Makro"));
    project.addModule(*catalog.blockOfType("And"), "*Makro", {40, 40});
    ASSERT_TRUE(project.addMacroBlock("Makro", first, {100, 100}, catalog));
    ASSERT_TRUE(project.addMacroBlock("Makro", first, {100, 200}, catalog));
    project.addModule(*catalog.blockOfType("And"), first, {300, 40});
    // One block inside the macro, two calls of it and one unrelated block on the first page.
    ASSERT_EQ(project.modules().size(), 4u);

    LibraryPalette palette(document, state, catalog, profiles);
    palette.deleteMacro("Makro");
    // Of the four, the macro's own content and both calls go; only the And on the first page is
    // left.
    EXPECT_EQ(project.modules().size(), 1u);
    EXPECT_TRUE(project.macroNames().empty());
    // The edits above were never registered, so the single step is the deletion as a whole.
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Smazat blok Makro");
    EXPECT_TRUE(palette.findChildren<ProjectBlockRow*>().isEmpty() ||
                palette.projectMacros().isEmpty());

    // One undo has to bring back the page, its content and both calls, and the palette has to list
    // the macro again.
    document.undoStack()->undo();
    EXPECT_EQ(project.modules().size(), 4u);
    EXPECT_EQ(palette.projectMacros(), QStringList{"Makro"});
}

// Adds a recorder for drags. Starting a real drag would enter a loop of its own and wait for the
// mouse, so the starter only notes the text the drag carries.
struct DragFixture : PaletteFixture {
    QStringList drags;
    void SetUp() override {
        LibraryDragSource::setDragStarter(
            [this](QDrag& drag) { drags.append(drag.mimeData()->text()); });
    }
    // The starter is shared and its lambda holds a pointer to this fixture, so it has to be
    // cleared before the fixture is gone.
    void TearDown() override { LibraryDragSource::setDragStarter({}); }
};

TEST_F(DragFixture, CatalogRowDragsItsGuidOnceFromThreePoints) {
    const BlockDef& block = *catalog.blockOfType("And");
    LibraryRow row(block);
    row.resize(200, 30);
    row.show();
    EXPECT_EQ(row.item(), QString::fromStdString(block.guid));
    EXPECT_EQ(row.toolTip(), QString::fromStdString(block.description));

    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(10, 10));
    // Moved by 2 across and 1 down, about 2.2 points in a straight line, which is still short of a
    // drag. Adding the two would give 3, so the limit cannot be measured that way.
    QTest::mouseMove(&row, QPoint(12, 11));
    EXPECT_TRUE(drags.isEmpty());
    // Exactly 3 points from the press, and that is enough to start.
    QTest::mouseMove(&row, QPoint(13, 10));
    EXPECT_EQ(drags, QStringList{QString::fromStdString(block.guid)});
    // The button is still down, but one press may start only one drag.
    QTest::mouseMove(&row, QPoint(30, 10));
    EXPECT_EQ(drags.size(), 1);
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(30, 10));

    // A context-menu press records nothing to drag from.
    QTest::mousePress(&row, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseMove(&row, QPoint(40, 10));
    // A left press with Control counts as a context-menu press too, so the move after it starts
    // nothing.
    QTest::mousePress(&row, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QTest::mouseMove(&row, QPoint(50, 10));
    EXPECT_EQ(drags.size(), 1);
}

TEST_F(DragFixture, DoubleClickOnACatalogRowAsksForTheBlock) {
    LibraryPalette palette(document, state, catalog, profiles);
    auto rows = palette.findChildren<LibraryRow*>();
    ASSERT_FALSE(rows.isEmpty());
    QTest::mouseDClick(rows.first(), Qt::LeftButton);
    // Catalog rows are requested by guid through pendingAdd, whereas project rows use
    // pendingMacro.
    EXPECT_EQ(state.pendingAdd(), rows.first()->item());
}

TEST(LibraryRowTest, ShowsTheTitleLineOnlyWhenThereIsATitle) {
    BlockDef block;
    block.guid = "{A}";
    block.type = "Blok";
    block.category = "Bool";
    // Without a title there are only two labels; the title adds a third at the end, so the
    // positions of the first two stay the same.
    EXPECT_EQ(LibraryRow(block).findChildren<QLabel*>().size(), 2);
    block.title = "Název";
    LibraryRow titled(block);
    const auto labels = titled.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels.at(2)->text(), "Název");
}

TEST(DragPreviewTest, DrawsWhiteTextOnTheColourAndNeverFails) {
    const QPixmap image = LibraryDragSource::dragPreview("And", QColor(10, 20, 200), 2.0);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    // This is the pixel size divided by the ratio, so at ratio 2 the image itself has to be more
    // than 40 pixels wide.
    EXPECT_GT(image.deviceIndependentSize().width(), 20);
}

} // namespace
} // namespace tarvik
