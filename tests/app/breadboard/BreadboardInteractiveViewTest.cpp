/*
 * Exercises the whole editor: its toolbar, its panels and the enlarged copy it opens. Each test
 * builds a board with a chosen supply through boardOn, wraps it in a BreadboardInteractiveView and
 * works the widgets. Results are read from both sides, as widget texts and as board state, because
 * the view writes choices to the shared Breadboard and shows what it holds. The onLayoutChange
 * callback counts how often an action really alters the layout.
 */
#include "breadboard/BreadboardInteractiveView.h"

#include "breadboard/BreadboardCanvas.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardPinStrip.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

std::shared_ptr<Breadboard> boardOn(std::string supply, std::int64_t supplyIndex = 0) {
    auto board = std::make_shared<Breadboard>();
    BreadboardCircuit circuit = board->circuit();
    // The name is built first because the next line moves the supply text away. Swapping the two
    // would read a moved-from string.
    circuit.pinout.name = "Test " + supply;
    circuit.pinout.supply = std::move(supply);
    circuit.supplyIndex = supplyIndex;
    board->setCircuit(circuit);
    return board;
}

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

// The supply index is a position in the picker's list, so 3 means its fourth entry, 12 V.
// Visibility is asked relative to the view, which leaves out whether the window itself is on
// screen.
TEST(BreadboardInteractiveViewTest, TheToolbarOffersSuppliesScalesAndTools) {
    const auto board = boardOn("+5V", 3);
    BreadboardInteractiveView view(board, {}, true, false);
    view.show();
    EXPECT_EQ(view.badge()->text(), "12 V");
    EXPECT_TRUE(view.supplyPicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.boardSupply()->isVisibleTo(&view));
    EXPECT_EQ(view.supplyPicker()->currentText(), "12 V");
    EXPECT_EQ(items(view.supplyPicker()), (QStringList{"5 V", "6 V", "9 V", "12 V"}));
    EXPECT_EQ(items(view.scalePicker()),
              (QStringList{"Podle desky", "0–100 (Braxo)", "0–1023 (Arduino)", "mV (1 = 1 mV)"}));
    EXPECT_EQ(view.samples()->toolTip(), "Načíst hotové ukázkové zapojení");
    EXPECT_EQ(view.supplyPicker()->toolTip(), "Napětí zdroje (+5V / supply)");
    EXPECT_EQ(view.scalePicker()->toolTip(), "Měřítko analogových vstupů AI");
    EXPECT_EQ(view.enlarge()->toolTip(), "Zvětšit nepájivé pole na celou obrazovku");
    EXPECT_EQ(view.clear()->toolTip(), "Vymazat všechny součástky a kabely");
    EXPECT_EQ(view.boardArea()->size(), QSize(470, 250));
    EXPECT_EQ(view.sidePanel()->width(), 236);
    EXPECT_EQ(view.samples()->menu()->actions().size(), 8);
}

// The board's own rail decides what is shown: index 2 would be 9 V in the picker, yet the badge
// reads 3,3 V. The stored index is left alone.
TEST(BreadboardInteractiveViewTest, AThreeVoltBoardShowsItsRailWithoutAPicker) {
    const auto board = boardOn("+3,3V", 2);
    BreadboardInteractiveView view(board, {}, false, false);
    view.show();
    EXPECT_EQ(view.badge()->text(), "3,3 V");
    EXPECT_FALSE(view.supplyPicker()->isVisibleTo(&view));
    EXPECT_TRUE(view.boardSupply()->isVisibleTo(&view));
    EXPECT_EQ(view.boardSupply()->text(), "3,3 V");
    EXPECT_EQ(view.boardSupply()->toolTip(), "Napájení z desky");
    EXPECT_EQ(board->supplyIndex(), 2);
}

TEST(BreadboardInteractiveViewTest, PickersChangeTheModelOnlyForANewChoice) {
    const auto board = boardOn("+5V");
    int changes = 0;
    board->onLayoutChange = [&] { ++changes; };
    BreadboardInteractiveView view(board, {}, true, false);
    view.show();
    // The activated signal also comes when a user picks the current entry again, so choosing index
    // 0 over 0 must not count as a change. Setting the index from code does not emit it, which is
    // why the tests emit it by hand.
    emit view.supplyPicker()->activated(0);
    emit view.scalePicker()->activated(0);
    EXPECT_EQ(changes, 0);
    view.supplyPicker()->setCurrentIndex(2);
    emit view.supplyPicker()->activated(2);
    EXPECT_EQ(board->supplyIndex(), 2);
    EXPECT_EQ(view.badge()->text(), "9 V");
    emit view.scalePicker()->activated(3);
    EXPECT_EQ(board->scale(), 3);
    // One change for the supply and one for the scale. The repeated choices above added nothing.
    EXPECT_EQ(changes, 2);
}

TEST(BreadboardInteractiveViewTest, TheClearButtonEmptiesTheBoardAndItsSelection) {
    const auto board = boardOn("+5V");
    int changes = 0;
    board->onLayoutChange = [&] { ++changes; };
    BreadboardInteractiveView view(board, {}, true, false);
    board->setActiveTool(ComponentKind::led);
    // Clearing an empty board reports no layout change but still drops the active tool.
    QTest::mouseClick(view.clear(), Qt::LeftButton);
    EXPECT_EQ(changes, 0); // already empty
    EXPECT_EQ(board->activeTool(), std::nullopt);
    board->loadLedButtonExample();
    QTest::mouseClick(view.clear(), Qt::LeftButton);
    EXPECT_TRUE(board->components().empty());
    // Loading the example counts as one change and clearing it as the second.
    EXPECT_EQ(changes, 2);
}

TEST(BreadboardInteractiveViewTest, TheEnlargedCopyEditsTheSameBoard) {
    const auto board = boardOn("+5V");
    BreadboardInteractiveView view(board, {}, true, false);
    view.show();
    QTest::mouseClick(view.enlarge(), Qt::LeftButton);
    QDialog* sheet = view.enlargedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_GE(sheet->minimumWidth(), 840);
    EXPECT_GE(sheet->minimumHeight(), 480);
    // The copy is a full editor of the same class inside the dialog. Both share one board, so a
    // state set in either shows in the other without being carried over on closing.
    auto* copy = sheet->findChild<BreadboardInteractiveView*>();
    ASSERT_NE(copy, nullptr);
    // A cable started in the copy shows as pending in the small editor's strip at once.
    QTest::mouseClick(copy->pinStrip()->chipButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(board->pendingPlcPin(), PlcPinSource::vcc());
    EXPECT_TRUE(view.pinStrip()->pending()->isVisibleTo(view.pinStrip()));
    QPushButton* close = nullptr;
    // The button is found by its visible caption, so changing that text breaks the lookup.
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->text() == "Zavřít") {
            close = button;
        }
    }
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    // The view must forget the dialog as soon as the click returns, with no event processing in
    // between. The cable started in the copy stays pending on the board.
    EXPECT_EQ(view.enlargedSheet(), nullptr);
    EXPECT_EQ(board->pendingPlcPin(), PlcPinSource::vcc());
}

} // namespace
} // namespace tarvik
