/*
 * Drives the breadboard's properties panel with simulated clicks and checks both what it shows and
 * what it writes back to the Breadboard model. A test first sets a selection on the board, then
 * reads the panel's labels with no wait in between, so the panel has to follow the model
 * synchronously. Clicks go the other way, from a button through the panel into the board's parts,
 * cables and selection. The last test puts the panel in the full view, where it takes turns with
 * the palette.
 */
#include "breadboard/BreadboardPropertiesPanel.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardInteractiveView.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardPalette.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

BreadboardHole a(int column) {
    return BreadboardHole::row("A", column);
}

// The members depend on one another in the order they are declared: the observer needs the board
// and the panel needs the observer. Destruction runs in reverse, so the panel goes first.
struct Panel {
    std::shared_ptr<Breadboard> board = std::make_shared<Breadboard>();
    BreadboardObserver observer{board};
    std::unique_ptr<BreadboardPropertiesPanel> panel;

    Panel() {
        board->setComponents(
            {PlacedComponent::make("R", ComponentKind::resistor, a(5), a(9)),
             PlacedComponent::make("T", ComponentKind::transistor, a(1), a(2), a(3)),
             *PlacedComponent::module(ComponentKind::lcdModule, BreadboardHole::row("G", 4))});
        board->setCables({PlcCable::make("C1", PlcPinSource::dio(3), a(9)),
                          PlcCable::make("C2", PlcPinSource::gnd(), a(12))});
        panel = std::make_unique<BreadboardPropertiesPanel>(observer);
    }
};

TEST(BreadboardPropertiesPanelTest, ThePartSectionNamesThePartAndItsHoles) {
    Panel p;
    // With nothing selected there is no title label at all, so a test has to select something
    // before it reads a label.
    EXPECT_EQ(p.panel->title(), nullptr);
    const struct {
        std::string id;
        const char* title;
        const char* position;
    } cases[] = {{"R", "Rezistor", "Pozice: A5 → A9"},
                 {"T", "Tranzistor", "Pozice: A1 → A2 → A3"},
                 {p.board->components()[2].id, "LCD I²C", "Pozice: G4 → G5 → G6"}};
    for (const auto& c : cases) {
        p.board->setSelectedComponentID(c.id);
        ASSERT_NE(p.panel->title(), nullptr);
        EXPECT_EQ(p.panel->title()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(p.panel->position()->text(), QString::fromUtf8(c.position));
    }
    // A part wins over a cable selected as well.
    p.board->setSelectedComponentID("R");
    p.board->setSelectedCableID("C1");
    EXPECT_EQ(p.panel->title()->text(), "Rezistor");
}

TEST(BreadboardPropertiesPanelTest, MovesAndDeletingActOnTheShownPart) {
    Panel p;
    p.board->setSelectedComponentID("T");
    // Each pin moves one column and stops at column 1 on its own: 1, 2, 3 becomes 1, 1, 2. The
    // move right then gives 2, 2, 3, so the lost spacing does not come back.
    QTest::mouseClick(p.panel->left(), Qt::LeftButton);
    EXPECT_EQ(p.panel->position()->text(), "Pozice: A1 → A1 → A2");
    QTest::mouseClick(p.panel->right(), Qt::LeftButton);
    EXPECT_EQ(p.panel->position()->text(), "Pozice: A2 → A2 → A3");

    p.board->setSelectedComponentID("R");
    QTest::mouseClick(p.panel->remove(), Qt::LeftButton);
    EXPECT_EQ(p.board->components().size(), 2u);
    EXPECT_FALSE(p.board->selectedComponentID().has_value());
    EXPECT_EQ(p.panel->title(), nullptr);
}

TEST(BreadboardPropertiesPanelTest, TheCableSectionRecoloursOnlyThatCableAndDisconnects) {
    Panel p;
    p.board->setSelectedCableID("C1");
    EXPECT_EQ(p.panel->title()->text(), "KABEL Z PLC");
    EXPECT_EQ(p.panel->signal()->text(), "Signál: DIO3");
    EXPECT_EQ(p.panel->plugged()->text(), "Zapojeno v: A9");
    EXPECT_EQ(p.panel->colour()->currentText(), QString::fromUtf8(rawValue(p.board->cables()[0].color).data()));
    // A copy taken before the edit, so the later comparison is with the old state of the second
    // cable.
    const auto other = p.board->cables()[1];
    p.panel->colour()->setCurrentIndex(6);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test has
    // to emit it itself.
    emit p.panel->colour()->activated(6);
    EXPECT_EQ(p.board->cables()[0].color, JumperColor::purple);
    EXPECT_EQ(p.board->cables()[0].hole, a(9));
    EXPECT_EQ(p.board->cables()[0].source, PlcPinSource::dio(3));
    EXPECT_EQ(p.board->cables()[1], other);

    QTest::mouseClick(p.panel->remove(), Qt::LeftButton);
    EXPECT_EQ(p.board->cables(), std::vector<PlcCable>{other});
    EXPECT_FALSE(p.board->selectedCableID().has_value());
}

TEST(BreadboardPropertiesPanelTest, AGoneSelectionShowsTheHeaderAndCloseClearsBoth) {
    Panel p;
    // No part has this id, so the panel treats it as no selection.
    p.board->setSelectedComponentID("nope");
    EXPECT_EQ(p.panel->title(), nullptr);
    p.board->setSelectedCableID("C2");
    EXPECT_EQ(p.panel->title()->text(), "KABEL Z PLC");
    QTest::mouseClick(p.panel->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(p.board->selectedComponentID().has_value());
    EXPECT_FALSE(p.board->selectedCableID().has_value());
}

TEST(BreadboardPropertiesPanelTest, TheSideColumnSwitchesBetweenPaletteAndProperties) {
    auto board = std::make_shared<Breadboard>();
    board->setComponents({PlacedComponent::make("R", ComponentKind::resistor, a(5), a(9))});
    BreadboardInteractiveView view(board, {}, true, false);
    // isVisible() is true only when the ancestors are shown too, so the view has to be shown
    // first.
    view.show();
    EXPECT_TRUE(view.palette()->isVisible());
    EXPECT_FALSE(view.properties()->isVisible());
    board->setSelectedComponentID("R");
    EXPECT_FALSE(view.palette()->isVisible());
    EXPECT_TRUE(view.properties()->isVisible());
    // Removing the selected part also ends the selection, which is what brings the palette back.
    QTest::mouseClick(view.properties()->remove(), Qt::LeftButton);
    EXPECT_TRUE(view.palette()->isVisible());
}

} // namespace
} // namespace tarvik
