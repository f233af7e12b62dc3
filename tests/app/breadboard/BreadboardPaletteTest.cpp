/*
 * Covers the palette of component tiles and the banner that guides placement. A tile click sets
 * the board's active tool, and the banner then follows the number of pending pins, which the tests
 * set directly on the Breadboard. Leaving a tool clears its pending holes, but whether a waiting
 * board pin survives depends on how the tool was left. The tile tests compare names, symbols and
 * font sizes against the list of component kinds.
 */
#include "breadboard/BreadboardPalette.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardObserver.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

TEST(BreadboardPaletteTest, TilesFollowTheKindsInOrderWithTheirNames) {
    auto board = std::make_shared<Breadboard>();
    BreadboardObserver observer(board);
    BreadboardPalette palette(observer);
    EXPECT_EQ(palette.findChildren<QLabel*>().front()->text(), "PŘIDAT PRVEK");
    const auto& kinds = allComponentKinds();
    ASSERT_EQ(kinds.size(), 19u);
    auto* grid = palette.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Tiles fill rows of three, so index 7 sits in row 2, column 1, and the 19 kinds take
        // seven rows with one tile in the last. The text must equal the tooltip, so a long name is
        // never cut.
        auto* tile =
            qobject_cast<QToolButton*>(grid->itemAtPosition(int(i / 3), int(i % 3))->widget());
        ASSERT_EQ(tile, palette.tile(kinds[i]));
        EXPECT_EQ(tile->toolTip(), QString::fromUtf8(rawValue(kinds[i]).data()));
        EXPECT_EQ(tile->text(), tile->toolTip());
    }
    EXPECT_EQ(palette.tile(ComponentKind::hcsr04)->toolTip(), "HC-SR04");
}

TEST(BreadboardPaletteTest, EveryTileShowsASymbolOfItsOwn) {
    auto board = std::make_shared<Breadboard>();
    BreadboardObserver observer(board);
    BreadboardPalette palette(observer);
    std::vector<std::pair<ComponentKind, QImage>> shown;
    for (const ComponentKind kind : allComponentKinds()) {
        const QIcon icon = palette.tile(kind)->icon();
        const std::string name(systemImage(kind));
        ASSERT_FALSE(icon.isNull()) << name;
        const QImage image = icon.pixmap(18, 18).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        // Each picture is compared with those before it, which covers each pair once. Two kinds
        // sharing a symbol, or both falling back to one placeholder, would fail here.
        for (const auto& [other, seen] : shown) {
            EXPECT_NE(image, seen) << name << " looks like " << systemImage(other);
        }
        shown.emplace_back(kind, image);
    }
}

TEST(BreadboardPaletteTest, ANameShrinksToFitItsTileDownToSevenTenths) {
    auto board = std::make_shared<Breadboard>();
    BreadboardObserver observer(board);
    BreadboardPalette palette(observer);
    palette.show();
    for (const int width : {600, 240, 120}) {
        palette.resize(width, 700);
        // The resize has to be laid out before the tile's width and font can be read.
        QApplication::processEvents();
        auto* tile = palette.tile(ComponentKind::capacitor);
        const double size = tile->font().pointSizeF();
        const double needed = QFontMetricsF(tile->font()).horizontalAdvance(tile->text());
        EXPECT_GE(size, 0.7 * 9 - 0.01) << width;
        EXPECT_LE(size, 9) << width;
        // Above the floor of 0.7 * 9 = 6.3 points the name must fit, with 8 pixels kept free. At
        // the floor it may be too wide, because it shrinks no further.
        if (size > 0.7 * 9 + 0.01) {
            EXPECT_LE(needed, tile->width() - 8) << width;
        }
        if (size < 9) {
            // Scales the measured width back to 9 points to show that shrinking was needed. A name
            // 49 wide at 7 points would take 63 at full size, so the tile must offer less than
            // that.
            EXPECT_GT(needed / size * 9, tile->width() - 8) << width;
        }
    }
    // The palette is still 120 wide from the last round, and there the name must really have
    // shrunk. Without this, a font that stayed at 9 in each round could pass.
    EXPECT_LT(palette.tile(ComponentKind::capacitor)->font().pointSizeF(), 9);
}

TEST(BreadboardPaletteTest, TheHintNamesTheNextHole) {
    const struct {
        ComponentKind kind;
        int chosen;
        const char* hint;
    } cases[] = {
        {ComponentKind::resistor, 0, "Vyber 1. dírku"},
        {ComponentKind::resistor, 1, "Vyber 2. dírku"},
        {ComponentKind::transistor, 1, "Vyber 2. dírku – báze"},
        {ComponentKind::relay, 2, "Vyber 3. dírku – GND"},
        {ComponentKind::buzzer, 1, "Vyber 2. dírku – \u2212 (GND)"},
        {ComponentKind::hcsr04, 0,
         "Klikni do dírky pro levý vývod hřebínku (VCC, TRIG, ECHO, GND)"},
        {ComponentKind::oledModule, 0,
         "Klikni do dírky pro levý vývod hřebínku (GND, VCC, SCL, SDA)"},
    };
    // The second value is how many holes are already chosen, so the hint names the next one: 1
    // chosen gives the 2nd hole. Pins with a role have it added after the dash. A module is placed
    // with one click, so its hint gives the left pin and the order of the pins instead.
    for (const auto& c : cases) {
        EXPECT_EQ(BreadboardPalette::placementHint(c.kind, c.chosen), QString::fromUtf8(c.hint));
    }
}

TEST(BreadboardPaletteTest, TilesChooseSwitchAndCancelTheTool) {
    auto board = std::make_shared<Breadboard>();
    BreadboardObserver observer(board);
    BreadboardPalette palette(observer);
    palette.show();
    EXPECT_FALSE(palette.banner()->isVisible());

    QTest::mouseClick(palette.tile(ComponentKind::relay), Qt::LeftButton);
    EXPECT_EQ(board->activeTool(), ComponentKind::relay);
    EXPECT_TRUE(palette.banner()->isVisible());
    EXPECT_TRUE(palette.tile(ComponentKind::relay)->isChecked());
    board->setPendingPin1(BreadboardHole::row("A", 1));
    board->setPendingPin2(BreadboardHole::row("A", 2));
    // With two holes pending the relay asks for its third. The text is read right after the
    // setters, so the banner has to follow the board without waiting for the event loop.
    EXPECT_EQ(palette.bannerText()->text(), "Vyber 3. dírku – GND");

    // Another tile forgets the holes and a waiting board pin.
    board->setPendingPlcPin(PlcPinSource::dio(2));
    QTest::mouseClick(palette.tile(ComponentKind::resistor), Qt::LeftButton);
    EXPECT_EQ(board->activeTool(), ComponentKind::resistor);
    EXPECT_FALSE(board->pendingPin1().has_value());
    EXPECT_FALSE(board->pendingPin2().has_value());
    EXPECT_FALSE(board->pendingPlcPin().has_value());
    EXPECT_FALSE(palette.tile(ComponentKind::relay)->isChecked());
    EXPECT_EQ(palette.bannerText()->text(), "Vyber 1. dírku");

    // The active tile switches the tool off but keeps a waiting board pin.
    board->setPendingPin1(BreadboardHole::row("A", 1));
    board->setPendingPlcPin(PlcPinSource::dio(2));
    QTest::mouseClick(palette.tile(ComponentKind::resistor), Qt::LeftButton);
    EXPECT_FALSE(board->activeTool().has_value());
    EXPECT_FALSE(board->pendingPin1().has_value());
    // Unlike a switch to another tile, switching the tool off leaves the waiting board pin, so a
    // cable already begun can still be finished.
    EXPECT_TRUE(board->pendingPlcPin().has_value());
    EXPECT_FALSE(palette.banner()->isVisible());
    EXPECT_FALSE(palette.tile(ComponentKind::resistor)->isChecked());

    QTest::mouseClick(palette.tile(ComponentKind::led), Qt::LeftButton);
    board->setPendingPin1(BreadboardHole::row("A", 1));
    board->setPendingPlcPin(PlcPinSource::dio(2));
    // The cancel button acts like a second click on the active tile: the tool and its pending hole
    // go, the waiting board pin stays.
    QTest::mouseClick(palette.cancel(), Qt::LeftButton);
    EXPECT_FALSE(board->activeTool().has_value());
    EXPECT_FALSE(board->pendingPin1().has_value());
    EXPECT_TRUE(board->pendingPlcPin().has_value());
    EXPECT_FALSE(palette.banner()->isVisible());
}

} // namespace
} // namespace tarvik
