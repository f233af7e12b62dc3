/*
 * Opens BreadboardCard around a shared Breadboard and looks through its editor at the pin strip
 * and the parts palette. A snapshot of board values goes in through the constructor or setSnapshot
 * and comes out as the lit property of the chips. The remaining tests cover display colours and
 * whether text stays readable in the dark appearance.
 */
#include "breadboard/BreadboardCard.h"

#include "app/TextContrast.h"
#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardColors.h"
#include "breadboard/BreadboardInteractiveView.h"
#include "breadboard/BreadboardPalette.h"
#include "breadboard/BreadboardPinStrip.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(BreadboardCardTest, TheCardEditsTheBoardTargetsBreadboard) {
    auto board = std::make_shared<Breadboard>();
    VirtualBoard::Snapshot snapshot;
    // The inputs are optional values: one that is present lights its chip, and resetting it later
    // turns the chip dark.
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
    // The chips are looked up again after the new snapshot, so the test does not depend on
    // setSnapshot keeping the same buttons.
    const auto& again = editor->pinStrip()->chipButtons();
    const auto dark = std::find_if(again.begin(), again.end(),
                                   [](QToolButton* b) { return b->text().contains("AI2"); });
    EXPECT_FALSE((*dark)->property("lit").toBool());
}

TEST(BreadboardCardTest, LedsAndWiresHaveTheirDisplayColours) {
    // Rounding a channel to 8 bits shifts it by at most about 0.002, which the tolerance allows:
    // 0.23 becomes 59 / 255, or 0.2314.
    EXPECT_NEAR(displayColor(LedColor::red).greenF(), 0.23, 0.003);
    EXPECT_NEAR(displayColor(JumperColor::black).redF(), 0.15, 0.003);
    EXPECT_EQ(displayColor(JumperColor::white).alphaF(), 1.0);
}

// The card, the hint of its parts palette and its unplugged ground chip in the window's dark
// appearance, for a card opened before the switch and one opened after it.
TEST(BreadboardCardTest, TheCardFollowsTheDarkAppearanceWhenOpenedBeforeOrAfterTheSwitch) {
    const auto board = std::make_shared<Breadboard>();
    BreadboardCard before(board, {}, true, false);
    before.show();
    QApplication::processEvents();
    // Its place between the two cards is what the test turns on: the first card must react to the
    // switch, the second must start out dark. It stays in scope for the checks on both.
    const test::DarkAppearance dark;
    BreadboardCard after(board, {}, true, false);
    after.show();
    QApplication::processEvents();
    for (BreadboardCard* card : {&before, &after}) {
        const char* which = card == &before ? "opened before" : "opened after";
        BreadboardInteractiveView& editor = *card->editor();
        EXPECT_LT(test::backgroundAt(*editor.pinStrip()).lightnessF(), 0.5) << which;
        // The ground chip is second in the strip. The two assertions make sure the measured chip
        // is that one and has no cable, since its unplugged look is what is being tested.
        QToolButton* ground = editor.pinStrip()->chipButtons().at(1);
        ASSERT_TRUE(ground->text().endsWith(QStringLiteral("GND")));
        ASSERT_FALSE(ground->property("hasCable").toBool());
        EXPECT_GE(test::textContrast(*ground), 4.5) << which;
        for (QLabel* label : editor.palette()->findChildren<QLabel*>()) {
            // Hidden or empty labels show no text whose contrast could be measured.
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_GE(test::textContrast(*label), 4.5)
                    << which << ": " << label->text().toStdString();
            }
        }
    }
}

} // namespace
} // namespace tarvik
