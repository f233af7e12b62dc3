#include "breadboard/BreadboardCard.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardColors.h"
#include "breadboard/BreadboardInteractiveView.h"
#include "breadboard/BreadboardPinStrip.h"

#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(BreadboardCardTest, TheCardEditsTheBoardTargetsBreadboard) {
    auto board = std::make_shared<Breadboard>();
    VirtualBoard::Snapshot snapshot;
    snapshot.ai[2] = 40;
    BreadboardCard card(board, snapshot, true, false);
    card.show();
    BreadboardInteractiveView* editor = card.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->enlargedSheet(), nullptr); // fresh view state
    // Analog input 2 is read by the program: its chip is lit.
    const auto& chips = editor->pinStrip()->chipButtons();
    const auto ai2 = std::find_if(chips.begin(), chips.end(),
                                  [](QToolButton* b) { return b->text().contains("AI2"); });
    ASSERT_NE(ai2, chips.end());
    EXPECT_TRUE((*ai2)->property("lit").toBool());
    snapshot.ai[2].reset();
    card.setSnapshot(snapshot);
    const auto& again = editor->pinStrip()->chipButtons();
    const auto dark = std::find_if(again.begin(), again.end(),
                                   [](QToolButton* b) { return b->text().contains("AI2"); });
    EXPECT_FALSE((*dark)->property("lit").toBool());
}

TEST(BreadboardCardTest, LedsAndWiresHaveTheirDisplayColours) {
    EXPECT_NEAR(displayColor(LedColor::red).greenF(), 0.23, 0.003);
    EXPECT_NEAR(displayColor(JumperColor::black).redF(), 0.15, 0.003);
    EXPECT_EQ(displayColor(JumperColor::white).alphaF(), 1.0);
}

} // namespace
} // namespace tarvik
