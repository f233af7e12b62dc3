// The display blocks write the simulator's displays with what the real devices would show.

#include "DeviceProject.h"
#include "FamilyRun.h"

#include "simulator/DisplayBlocks.h"
#include "simulator/SimDisplays.h"
#include "simulator/TarvikDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

// The registry is built on the first call and then shared by the later ones, and it is filled by
// DisplayBlocks alone, so these tests do not depend on other block families.
const BehaviourRegistry& displayFamily() {
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry r;
        DisplayBlocks::registerBehaviours(r);
        return r;
    }();
    return registry;
}

/// A display block fed by the pins given, with its settings as attributes of its element.
FamilyRun display(std::string type, std::vector<TestPin> inputs,
                  std::vector<XmlAttribute> settings = {}, std::vector<PinDataType> outputs = {}) {
    // The order of the inputs matters: the tests later feed a pin by its position in this list,
    // counted from 0, not by its label.
    return FamilyRun(std::move(type), std::move(inputs), std::move(outputs), {},
                     element(std::move(settings)), displayFamily());
}

// The reference is writable even for a const run, because tests also use it to plant text or LEDs
// before a cycle and then see what the block keeps or wipes.
SimDisplays& shown(const FamilyRun& run) {
    return run.sim->displayState;
}

// The width counts bytes, so this suits plain ASCII text only, and a text longer than the width
// would be cut rather than kept.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

/// The lit LEDs of the micro:bit matrix as a pattern text.
std::string litLeds(const FamilyRun& run) {
    // Brightness is lost here: each nonzero LED counts as lit. Tests that care about the level
    // therefore read microbitMatrix directly as well.
    std::array<bool, 25> on{};
    for (std::size_t i = 0; i < on.size(); ++i) {
        on[i] = shown(run).microbitMatrix[i] != 0;
    }
    return TarvikDevices::patternText(on);
}

TEST(DisplayBlocksTest, LcdPrintComposesItsTextFromSettingsAndValue) {
    // Integers are scaled by the decimals while floats are only formatted with them: 215 with one
    // decimal shows 21.5, and 21.5 as a float stays 21.5. Width 6 right-aligns the number alone,
    // so "Teplota " is followed by two more blanks. NO_VALUE drops the value only when it says
    // true; with "no" the bool prints as 1.
    const struct Case {
        SimValue value;
        std::vector<XmlAttribute> settings;
        int width;
        int decimals;
        std::u32string line;
    } cases[] = {
        {f32(21.5), {{"TEXT", "T="}, {"UNIT", "°C"}}, 0, 1, U"T=21.5°C"},
        {i16(215), {{"TEXT", "Teplota "}}, 6, 1, U"Teplota   21.5"},
        // Accents are dropped, characters without a display byte become "?".
        {i32(7), {{"TEXT", "Čas€"}, {"UNIT", " s"}}, 0, 0, U"Cas?7 s"},
        {SimValue(true), {{"NO_VALUE", "True"}, {"TEXT", "Bez"}}, 0, 0, U"Bez"},
        {SimValue(true), {{"NO_VALUE", "no"}}, 0, 0, U"1"},
    };
    for (const Case& c : cases) {
        FamilyRun print = display("LcdPrint",
                                  {{"X", c.value},
                                   {"Col", i16(0)},
                                   {"Row", i16(1)},
                                   {"Width", i16(c.width)},
                                   {"Dec", i16(c.decimals)}},
                                  c.settings);
        print.run();
        std::u32string expected = c.line;
        // The whole 16-column row is compared, so stray characters behind the text fail the test
        // too. The row is held as char32_t because "°" takes one column but two bytes in UTF-8.
        expected.resize(16, U' ');
        EXPECT_EQ(shown(print).lcd[1], expected) << c.value.description();
    }
    // Without an "X" the value is int 0.
    FamilyRun bare = display("LcdPrint", {{"Col", i16(2)}, {"Row", i16(0)}});
    bare.run();
    EXPECT_EQ(shown(bare).lcdLine(0), padded("  0", 16));
}

TEST(DisplayBlocksTest, LcdPrintWipesTheDigitsOfALongerValue) {
    // At column 3, "100%" fills columns 3 to 6 and "99%" only 3 to 5. Column 6 has to be blanked,
    // or the row would read "99%%". The same run is fed again so that the block can know what it
    // wrote before.
    FamilyRun print =
        display("LcdPrint", {{"X", i16(100)}, {"Col", i16(3)}, {"Row", i16(0)}}, {{"UNIT", "%"}});
    print.run();
    EXPECT_EQ(shown(print).lcdLine(0), padded("   100%", 16));
    print.feed(0, i16(99)).run();
    EXPECT_EQ(shown(print).lcdLine(0), padded("   99%", 16));
    // Its error code does not matter.
    print.feed(0, i16(5), 3).run();
    EXPECT_EQ(shown(print).lcdLine(0), padded("   5%", 16));
}

TEST(DisplayBlocksTest, LcdConfigSizesLightsAndClearsOnARisingEdge) {
    FamilyRun config = display(
        "LcdConfig",
        {{"Light", SimValue(true)}, {"Rst", SimValue(false)}, {"Cols", i16(20)}, {"Rows", i16(4)}},
        {}, {boolType});
    // This character disappears in the first cycle although "Rst" is false, since the change to 20
    // by 4 blanks the display. The 16 by 2 case at the end of this test keeps its character.
    shown(config).lcdPrint(9, 0, 0, std::vector<std::uint8_t>{'A'});
    config.run();
    EXPECT_EQ(config.out(0), (PinState{SimValue(true), 0}));
    EXPECT_EQ(shown(config).lcd, std::vector<std::u32string>(4, std::u32string(20, U' ')));
    EXPECT_TRUE(shown(config).lcdLight);

    // Held true, the clear input clears once.
    shown(config).lcdPrint(9, 0, 0, std::vector<std::uint8_t>{'A'});
    config.feed(1, SimValue(true)).run();
    EXPECT_EQ(shown(config).lcdLine(0), std::string(20, ' '));
    // "Rst" is still true from the cycle before, so there is no new edge and this character has to
    // survive the next run.
    shown(config).lcdPrint(9, 0, 0, std::vector<std::uint8_t>{'B'});
    config.run();
    EXPECT_EQ(shown(config).lcdLine(0), padded("B", 20));
    config.feed(0, SimValue(false)).run();
    EXPECT_FALSE(shown(config).lcdLight);

    // No "Light" switches the light off; sizes are limited; without "Rst" "Clr" clears.
    FamilyRun bare = display("LcdConfig", {{"Clr", SimValue(false)}, {"Cols", i16(99)}});
    bare.run();
    EXPECT_FALSE(shown(bare).lcdLight);
    EXPECT_EQ(shown(bare).lcdCols, 40);
    EXPECT_EQ(shown(bare).lcdRows, 1);
    // The first run has already seen "Clr" false, so feeding true below makes a rising edge. The
    // character is planted after that run because the resize to 40 columns would have wiped it.
    shown(bare).lcdPrint(9, 0, 0, std::vector<std::uint8_t>{'A'});
    bare.feed(0, SimValue(true)).run();
    EXPECT_EQ(shown(bare).lcdLine(0), std::string(40, ' '));

    // Marked pins are read inverted.
    FamilyRun inverted = display("LcdConfig", {{"Light", SimValue(false), 0, true},
                                               {"Rst", SimValue(true), 0, true},
                                               {"Cols", i16(16)},
                                               {"Rows", i16(2)}});
    shown(inverted).lcdPrint(9, 0, 0, std::vector<std::uint8_t>{'A'});
    inverted.run();
    EXPECT_TRUE(shown(inverted).lcdLight);
    EXPECT_EQ(shown(inverted).lcdLine(0), padded("A", 16)) << "a true clear reads false";
}

TEST(DisplayBlocksTest, OledConfigInvertsAndClears) {
    FamilyRun config =
        display("OledConfig", {{"Inv", SimValue(true)}, {"Rst", SimValue(false)}}, {}, {boolType});
    // One text and one bar are planted under arbitrary keys to stand for what other blocks have
    // drawn; a clear has to remove them all, whoever drew them.
    shown(config).oledTexts[5] = {0, 0, 1, "x"};
    shown(config).oledBars[6] = {};
    config.run();
    EXPECT_TRUE(shown(config).oledInverted);
    EXPECT_EQ(config.out(0), (PinState{SimValue(true), 0}));
    EXPECT_EQ(shown(config).oledTexts.size(), 1u);
    config.feed(1, SimValue(true)).run();
    EXPECT_TRUE(shown(config).oledTexts.empty());
    EXPECT_TRUE(shown(config).oledBars.empty());

    // "Clr" is true from the very first cycle, and that already counts as a rising edge. "Inv" is
    // marked inverted, so its true reads as false.
    FamilyRun byClr =
        display("OledConfig", {{"Inv", SimValue(true), 0, true}, {"Clr", SimValue(true)}});
    shown(byClr).oledTexts[5] = {};
    byClr.run();
    EXPECT_FALSE(shown(byClr).oledInverted);
    EXPECT_TRUE(shown(byClr).oledTexts.empty());
}

TEST(DisplayBlocksTest, OledPrintKeepsOneTextPerBlock) {
    const struct Case {
        std::optional<SimValue> size;
        int shownSize;
    } cases[] = {{i16(2), 2}, {i16(9), 4}, {i16(0), 1}, {SimValue(true), 1}, {std::nullopt, 1}};
    // Sizes are limited to 1 to 4: 9 gives 4 and 0 gives 1, and a missing pin gives 1 as well. The
    // position is passed on unlimited, so PosY stays -4.
    for (const Case& c : cases) {
        std::vector<TestPin> pins = {
            {"X", f32(3.25)}, {"PosX", i16(10)}, {"PosY", i16(-4)}, {"Dec", i16(2)}};
        if (c.size) {
            pins.push_back({"Size", *c.size});
        }
        FamilyRun print = display("OledPrint", pins, {{"UNIT", "°"}});
        print.run();
        EXPECT_EQ(shown(print).oledTexts.at(BlockRun::blockID),
                  (SimDisplays::OledText{10, -4, c.shownSize, "3.25°"}))
            << c.shownSize;
    }
}

TEST(DisplayBlocksTest, OledBarFillsItsShareOfTheRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The share is (x - min) / (max - min), limited to 0 to 1. For 7.5 in 5 to 15 that is 2.5 / 10
    // = 0.25. A reversed range works too: 75 in 100 to 0 is -25 / -100 = 0.25. Equal ends and NaN
    // give an empty bar instead of an undefined share.
    const struct Case {
        SimValue x;
        int min;
        int max;
        double fill;
    } cases[] = {
        {i16(150), 0, 100, 1},   {i16(-5), 0, 100, 0}, {i16(25), 0, 100, 0.25},
        {f32(7.5), 5, 15, 0.25}, {i16(50), 20, 20, 0}, {f32(nan), 0, 100, 0},
        {i16(75), 100, 0, 0.25},
    };
    for (const Case& c : cases) {
        FamilyRun bar = display("OledBar", {{"X", c.x},
                                            {"PosX", i16(1)},
                                            {"PosY", i16(2)},
                                            {"W", i16(64)},
                                            {"H", i16(8)},
                                            {"Min", i16(c.min)},
                                            {"Max", i16(c.max)}});
        bar.run();
        EXPECT_EQ(shown(bar).oledBars.at(BlockRun::blockID),
                  (SimDisplays::OledBar{1, 2, 64, 8, c.fill}))
            << c.x.description() << " " << c.min << " " << c.max;
    }
}

TEST(DisplayBlocksTest, Tm1637ShowsTheLastFourDigits) {
    // The decimal point does not use up one of the four digits: 123456 with one decimal is
    // 12345.6, of which "345.6" remains. Short numbers are not filled with zeros, and a minus sign
    // is kept when there is room.
    const struct Case {
        SimValue x;
        int decimals;
        const char* text;
    } cases[] = {
        {i16(12345), 0, "2345"}, {f32(3.14159), 2, "3.14"}, {i32(123456), 1, "345.6"},
        {i16(7), 0, "7"},        {i16(-12), 0, "-12"},      {SimValue(true), 0, "1"},
    };
    for (const Case& c : cases) {
        FamilyRun tm = display("TM1637", {{"X", c.x}, {"Dec", i16(c.decimals)}});
        tm.run();
        EXPECT_EQ(shown(tm).tm1637.at(BlockRun::blockID), c.text) << c.text;
    }
}

TEST(DisplayBlocksTest, RgbLedPaintsItsStrip) {
    FamilyRun led = display("RgbLed", {{"Pin", i16(6)},
                                       {"N", i16(4)},
                                       {"Idx", i16(-1)},
                                       {"R", i16(255)},
                                       {"G", i16(16)},
                                       {"B", i16(400)}});
    led.run();
    // Index -1 paints all four LEDs. The colour is packed as 0xRRGGBB with each part limited to
    // 255, so 255, 16 and 400 become FF, 10 and FF.
    EXPECT_EQ(shown(led).pixels.at(6), std::vector<std::uint32_t>(4, 0xFF10FF));
    // Positions 2 to 5 are "Idx", "R", "G" and "B". Only LED 1 turns black; the others keep the
    // colour of the first run, so the strip's state lasts between cycles.
    led.feed(2, i16(1)).feed(3, i16(0)).feed(4, i16(0)).feed(5, i16(0)).run();
    EXPECT_EQ(shown(led).pixels.at(6),
              (std::vector<std::uint32_t>{0xFF10FF, 0x000000, 0xFF10FF, 0xFF10FF}));
}

TEST(DisplayBlocksTest, MicrobitMatrixShowsItsPattern) {
    FamilyRun heart = display("MicrobitMatrix", {{"Bright", i16(300)}, {"Clr", SimValue(false)}});
    // With no PATTERN setting the block falls back to the default pattern, and brightness 300 is
    // limited to 255.
    heart.run();
    EXPECT_EQ(litLeds(heart), TarvikDevices::defaultPattern);
    EXPECT_EQ(shown(heart).microbitMatrix[1], 255);
    EXPECT_TRUE(shown(heart).microbitUsed);
    heart.feed(1, SimValue(true)).run();
    EXPECT_EQ(shown(heart).microbitMatrix, TarvikDevices::MatrixFrame{});

    // Only two of the five rows are given; the rows left out stay dark.
    FamilyRun own = display("MicrobitMatrix", {{"Bright", i16(40)}}, {{"PATTERN", "#...#/.#.#."}});
    own.run();
    EXPECT_EQ(litLeds(own), "10001/01010/00000/00000/00000");
    EXPECT_EQ(shown(own).microbitMatrix[0], 40);
}

TEST(DisplayBlocksTest, MicrobitDisplayModes) {
    const struct Case {
        int mode;
        int x;
        std::vector<XmlAttribute> settings;
        TarvikDevices::MatrixFrame frame;
    } cases[] = {
        {3, 31, {}, TarvikDevices::bitPattern(31, 200)},
        // A negative number is sign-extended: every LED lights.
        {3, -1, {}, TarvikDevices::bitPattern(0xFFFFFFFF, 200)},
        {1, 50, {}, TarvikDevices::barPattern(50, 0, 100, 200)},
        {0, 7, {}, TarvikDevices::textFrame("7", 0, 200)},
        {9, 42, {}, TarvikDevices::textFrame("42", 0, 200)},
        {2, 5, {{"TEXT", "t="}}, TarvikDevices::textFrame("t=5", 0, 200)},
        {2, 5, {{"TEXT", "ř"}, {"NO_VALUE", "true"}}, TarvikDevices::textFrame("r", 0, 200)},
    };
    // The expected frames come from the same TarvikDevices helpers, so these cases check which
    // drawing a mode picks and with what text, range and brightness, not the drawing itself. Mode
    // 9 is unknown and shows the number as mode 0 does. In mode 2 the setting goes before the
    // value unless NO_VALUE drops it.
    for (const Case& c : cases) {
        FamilyRun matrix = display("MicrobitDisplay",
                                   {{"X", i16(c.x)},
                                    {"Mode", i16(c.mode)},
                                    {"Min", i16(0)},
                                    {"Max", i16(100)},
                                    {"Bright", i16(200)}},
                                   c.settings);
        matrix.run();
        EXPECT_EQ(shown(matrix).microbitMatrix, c.frame) << c.mode << " " << c.x;
        EXPECT_TRUE(shown(matrix).microbitUsed);
    }
    // Checks the bit order without the helper that draws it: 31 has its five lowest bits set, and
    // they light the top row.
    FamilyRun top =
        display("MicrobitDisplay", {{"X", i16(31)}, {"Mode", i16(3)}, {"Bright", i16(9)}});
    top.run();
    EXPECT_EQ(litLeds(top), "11111/00000/00000/00000/00000");
}

TEST(DisplayBlocksTest, MicrobitDisplayScrollsEverySecondCycleAndRestartsOnANewText) {
    FamilyRun matrix = display("MicrobitDisplay", {{"X", i16(42)}, {"Bright", i16(255)}});
    // Expected scroll position for each cycle: it moves on after two cycles, so cycles 0 and 1
    // show step 0 and cycle 6 reaches step 3.
    const std::vector<std::int64_t> steps = {0, 0, 1, 1, 2, 2, 3};
    for (std::size_t cycle = 0; cycle < steps.size(); ++cycle) {
        matrix.run();
        EXPECT_EQ(shown(matrix).microbitMatrix, TarvikDevices::textFrame("42", steps[cycle], 255))
            << "cycle " << cycle;
    }
    // The cycle after step 3 would normally show step 3 once more; the changed text has to put it
    // back to 0 at once.
    matrix.feed(0, i16(43)).run();
    EXPECT_EQ(shown(matrix).microbitMatrix, TarvikDevices::textFrame("43", 0, 255));
    EXPECT_EQ(matrix.block().state.get("step"), 0);

    // One character never moves.
    FamilyRun still = display("MicrobitDisplay", {{"X", i16(7)}, {"Bright", i16(255)}});
    // Four cycles are enough to tell: a text of two characters would have reached step 1 by now.
    for (int cycle = 0; cycle < 4; ++cycle) {
        still.run();
    }
    EXPECT_EQ(still.block().state.get("step"), 0);
    EXPECT_EQ(shown(still).microbitMatrix, TarvikDevices::textFrame("7", 0, 255));
}

TEST(DisplayBlocksTest, MicrobitPixelSetsOneLed) {
    FamilyRun pixel =
        display("MicrobitPixel",
                {{"X", i16(2)}, {"Y", i16(2)}, {"Bright", i16(300)}, {"Clr", SimValue(false)}});
    shown(pixel).microbitMatrix[0] = 5;
    pixel.run();
    // LEDs are numbered row by row, so column 2 of row 2 is 5 x 2 + 2 = 12. LED 0, planted before
    // the run, stays because "Clr" is false.
    EXPECT_EQ(shown(pixel).microbitMatrix[12], 255);
    EXPECT_EQ(shown(pixel).microbitMatrix[0], 5);
    // Clears and moves to row 1 in the same cycle. The old LEDs go out but the new one is lit,
    // which holds only if the clear comes before the drawing.
    pixel.feed(3, SimValue(true)).feed(1, i16(1)).run();
    EXPECT_EQ(litLeds(pixel), "00000/00100/00000/00000/00000") << "cleared first";

    // Column 5 is just past the edge. Without a range check it would land on number 5, the first
    // LED of the next row. The matrix still counts as used.
    FamilyRun outside =
        display("MicrobitPixel", {{"X", i16(5)}, {"Y", i16(0)}, {"Bright", i16(9)}});
    outside.run();
    EXPECT_TRUE(shown(outside).microbitUsed);
    EXPECT_EQ(shown(outside).microbitMatrix, TarvikDevices::MatrixFrame{});
}

TEST(DisplayBlocksTest, ShippedBlocksDrawOnTheSimulatorsDisplays) {
    DeviceProject p;
    // The config block is placed first so that it runs first: its resize blanks the display and
    // would wipe a text printed earlier in the same tick. Presets and settings have to be made
    // before tick(), which builds the simulator.
    const auto config = p.add("LcdConfig");
    p.preset(config, "Cols", "20", true);
    const auto print = p.add("LcdPrint");
    // setAttribute takes the value first and the name second. The trailing blank belongs to the
    // text and separates it from the value.
    p.project.module(print)->node->setAttribute("Stav ", "TEXT");
    p.preset(print, "X", "42");
    p.preset(print, "Col", "1");
    p.add("MicrobitMatrix");
    p.tick();

    const SimDisplays* displays = p.sim().displays();
    ASSERT_EQ(displays, &p.sim().displayState);
    EXPECT_EQ(displays->lcdLine(0), padded(" Stav 42", 20));
    EXPECT_TRUE(displays->lcdLight);
    EXPECT_EQ(p.out(config, 0), (PinState{SimValue(true), 0}));
    EXPECT_TRUE(displays->microbitUsed);
    EXPECT_EQ(displays->microbitMatrix[1], 255);

    // The displays pointer taken before the reset is used again after it: reset() blanks the same
    // object and does not replace it.
    p.sim().reset();
    EXPECT_EQ(displays->lcdLine(0), std::string(20, ' ')) << "the size stays";
    EXPECT_FALSE(displays->microbitUsed);
}

} // namespace
} // namespace tarvik
