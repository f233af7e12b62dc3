/*
 * Tests the sheet that lets the user pick a macro and places a block for it on a page. The fixture
 * builds two macros, opens the sheet at a given point and collects the ids it reports through its
 * callback in placed. Tests then choose a row with OK or a double click and look up the new block
 * by the last id.
 */
#include "sheets/SelectMacroSheet.h"

#include "SheetTestSupport.h"

#include "macros/CustomBlock.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

namespace tarvik {
namespace {

/// A project with the macro "Dvojka" (two inputs, one output) and "Prazdne" (no interface).
struct SelectMacroFixture : test::SheetDocument {
    std::vector<std::int64_t> placed;

    void SetUp() override {
        const BlockCatalog& catalog = BlockCatalog::shared();
        project().addPage(std::string("*Dvojka"));
        const QvnModule inputs = *project().addMacroIOBlock("*Dvojka", {20, 20}, catalog);
        project().setMacroIOPins({{"a", "1", 0}, {"b", "1", std::nullopt}}, inputs, catalog);
        // The calls do not say which kind of interface block they add; it follows from their
        // order, with the output block third. The middle one is added to get that far and then
        // removed, leaving a macro with no parameters.
        const QvnModule params = *project().addMacroIOBlock("*Dvojka", {20, 120}, catalog);
        project().addMacroIOBlock("*Dvojka", {300, 20}, catalog);
        project().removeModule(params.id());
        project().addPage(std::string("*Prazdne"));
    }
    std::unique_ptr<SelectMacroSheet> sheet(int step = 1, QPointF at = {30, 45}) {
        auto made = std::make_unique<SelectMacroSheet>(
            document, MacroPlacement{.point = at, .page = QString::fromStdString(page)},
            [this](std::int64_t id) { placed.push_back(id); }, step);
        made->show();
        // Lets the shown list lay itself out, so that rowCentre gets real item positions.
        QApplication::processEvents();
        return made;
    }
    QPoint rowCentre(SelectMacroSheet& s, int row) {
        return s.list()->visualItemRect(s.list()->item(row)).center();
    }
};

TEST_F(SelectMacroFixture, RowsShowTheMacrosWithTheirInterfaceSizes) {
    EXPECT_EQ(SelectMacroSheet::offeredMacros(document), QStringList({"Dvojka", "Prazdne"}));
    EXPECT_EQ(SelectMacroSheet::sizesText(document, "Dvojka"), "2 vst. · 0 par. · 1 výst.");
    EXPECT_EQ(SelectMacroSheet::sizesText(document, "Prazdne"), "0 vst. · 0 par. · 0 výst.");
    const auto shown = sheet();
    EXPECT_EQ(shown->selected(), "Dvojka");
}

TEST_F(SelectMacroFixture, PlacingSnapsToTheGridAndIsOneStep) {
    const struct {
        int step;
        QPointF at;
        PagePoint placedAt;
    } cases[] = {{7, {30, 45}, {28, 42}}, {1, {30, 45}, {30, 45}}, {7, {-3.5, 10.5}, {-7, 14}}};
    // The cases share one document, so placed blocks and undo steps add up from case to case. With
    // step 7, 30 snaps to 28 and 45 to 42; halves go away from zero, so -3.5 becomes -7 and 10.5
    // becomes 14.
    int steps = 0;
    for (const auto& c : cases) {
        const auto shown = sheet(c.step, c.at);
        test::button(*shown, "OK")->click();
        ASSERT_EQ(placed.size(), static_cast<std::size_t>(++steps));
        const QvnModule block = *project().module(placed.back());
        EXPECT_EQ(block.node->intAttribute("X"), c.placedAt.x);
        EXPECT_EQ(block.node->intAttribute("Y"), c.placedAt.y);
        EXPECT_EQ(block.node->attribute("MACRO_NAME"), "Dvojka");
        EXPECT_EQ(block.inputPins().size(), 2u);
        EXPECT_EQ(document.undoStack()->undoText(), "Vložit makro Dvojka");
        EXPECT_EQ(document.undoStack()->count(), steps);
    }
}

TEST_F(SelectMacroFixture, ADoubleClickPlacesThatRowWhateverWasSelected) {
    const auto shown = sheet();
    // Row 0 is selected first so that placing the current selection instead of the double-clicked
    // row would give "Dvojka" and fail.
    QTest::mouseClick(shown->list()->viewport(), Qt::LeftButton, {}, rowCentre(*shown, 0));
    EXPECT_EQ(shown->selected(), "Dvojka");
    // The list's own double-click signal, as the view emits it for a second press on a row.
    emit shown->list()->itemDoubleClicked(shown->list()->item(1));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(project().module(placed[0])->node->attribute("MACRO_NAME"), "Prazdne");
    EXPECT_EQ(shown->result(), QDialog::Accepted);
}

TEST_F(SelectMacroFixture, CustomCodeBlocksAreNotOfferedAndWithoutMacrosOkIsOff) {
    // A separate document is needed because the fixture's project already has macros to offer.
    QvnDocument other;
    other.project().addPage();
    const CustomBlock::Spec spec{
        .inputs = {{"x", "I"}}, .params = {}, .outputs = {{"y", "I"}}, .code = "y = x;"};
    ASSERT_TRUE(
        CustomBlock::apply("Kod", spec, other.project(), BlockCatalog::shared()).errors.empty());
    EXPECT_TRUE(SelectMacroSheet::offeredMacros(other).isEmpty());
    SelectMacroSheet shown(other, MacroPlacement{}, {}, 1);
    // Without macros the sheet builds a label in place of the list, so list returns null and
    // callers must check it.
    EXPECT_EQ(shown.list(), nullptr);
    ASSERT_NE(shown.findChild<QLabel*>("noMacros"), nullptr);
    EXPECT_TRUE(shown.findChild<QLabel*>("noMacros")->text().startsWith("Projekt zatím nemá"));
    EXPECT_FALSE(test::button(shown, "OK")->isEnabled());
}

} // namespace
} // namespace tarvik
