/*
 * Checks the plain state that simulated displays keep: LCD text, pixel strips, the micro:bit
 * matrix and the fields that a reset clears. The tests call the writing methods directly and then
 * compare the stored fields, so no block or simulator is involved. Out-of-range input is limited
 * or ignored rather than reported. The LCD also remembers per block how much it last printed,
 * which a later print by the same block uses to wipe leftovers.
 */
#include "simulator/SimDisplays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(SimDisplaysTest, ConfiguringTheLcdLimitsItsSizeAndClearsOnlyOnAChange) {
    SimDisplays displays;
    // Printing before any configuring works because the display starts with 16 columns and 2 rows,
    // so the next call changes nothing.
    displays.lcdPrint(1, 0, 0, bytes("HELLO"));
    displays.configureLcd(16, 2);
    EXPECT_EQ(displays.lcdLine(0), "HELLO           ") << "the same size keeps the text";
    EXPECT_EQ(displays.lcdLast.at(1), 5);

    // Sizes are limited to 1 to 40 columns and 1 to 4 rows. A real change blanks the text and also
    // forgets the print lengths, which would no longer match anything on the display.
    displays.configureLcd(0, 9);
    EXPECT_EQ(displays.lcdCols, 1);
    EXPECT_EQ(displays.lcdRows, 4);
    EXPECT_EQ(displays.lcd, std::vector<std::u32string>(4, U" "));
    EXPECT_TRUE(displays.lcdLast.empty());

    displays.configureLcd(99, -3);
    EXPECT_EQ(displays.lcdCols, 40);
    EXPECT_EQ(displays.lcdRows, 1);
    EXPECT_EQ(displays.lcdLine(0), std::string(40, ' '));
    // A row outside the display gives an empty string, not a line of spaces.
    EXPECT_EQ(displays.lcdLine(1), "");
}

TEST(SimDisplaysTest, AShorterPrintWipesOnlyWhatTheSameBlockPrinted) {
    SimDisplays sameBlock;
    sameBlock.lcdPrint(7, 0, 0, bytes("HELLO"));
    // Block 7 printed five characters before, so the three after HI are overwritten with spaces.
    sameBlock.lcdPrint(7, 0, 0, bytes("HI"));
    EXPECT_EQ(sameBlock.lcdLine(0), "HI              ");
    EXPECT_EQ(sameBlock.lcdLast.at(7), 2);

    SimDisplays otherBlock;
    otherBlock.lcdPrint(7, 0, 0, bytes("HELLO"));
    // Block 8 has no earlier print, so it replaces two characters and the LLO of block 7 stays.
    otherBlock.lcdPrint(8, 0, 0, bytes("HI"));
    EXPECT_EQ(otherBlock.lcdLine(0), "HILLO           ");
}

TEST(SimDisplaysTest, PrintingStopsAtTheLineEnd) {
    SimDisplays displays;
    displays.lcdPrint(1, 12, 1, bytes("ABCDEFGHIJ"));
    EXPECT_EQ(displays.lcdLine(1), "            ABCD");
    EXPECT_EQ(displays.lcdLine(0), std::string(16, ' ')) << "nothing wraps";
    // Four of the ten characters fit from column 12 on, and the remembered length counts those
    // shown, not those sent.
    EXPECT_EQ(displays.lcdLast.at(1), 4);
    // The degree byte shows as the degree sign.
    displays.lcdPrint(2, 0, 0, std::vector<std::uint8_t>{'2', 176, 'C'});
    EXPECT_EQ(displays.lcd[0].substr(0, 3), U"2°C");
    // The line comes back as UTF-8, where the degree sign takes two bytes, so these three
    // characters need four.
    EXPECT_EQ(displays.lcdLine(0).substr(0, 4), "2°C");
}

TEST(SimDisplaysTest, PrintsOutsideTheLcdAreIgnored) {
    const struct Case {
        int col;
        int row;
    } cases[] = {{-1, 0}, {0, -1}, {16, 0}, {0, 2}};
    // Column 16 and row 2 are the first positions outside the default size. An ignored print must
    // not leave a remembered length either.
    for (const Case& c : cases) {
        SimDisplays displays;
        displays.lcdPrint(1, c.col, c.row, bytes("X"));
        EXPECT_EQ(displays.lcd, std::vector<std::u32string>(2, std::u32string(16, U' ')))
            << c.col << "," << c.row;
        EXPECT_TRUE(displays.lcdLast.empty());
    }
}

TEST(SimDisplaysTest, PixelStripsKeepTheirColoursWhenResized) {
    SimDisplays displays;
    // Index -1 paints the whole strip. The count 100 becomes 60, red 300 becomes 255 and blue -4
    // becomes 0, which together give 0xFF8000.
    displays.setPixels(6, 100, -1, 300, 128, -4);
    const std::vector<std::uint32_t> painted(60, 0xFF8000);
    EXPECT_EQ(displays.pixels.at(6), painted) << "at most 60 pixels, channels limited";

    // Shrinking to 10 keeps the first ten colours, and index 2 changes only that one pixel.
    displays.setPixels(6, 10, 2, 0, 0, 255);
    std::vector<std::uint32_t> expected(10, 0xFF8000);
    expected[2] = 0x0000FF;
    EXPECT_EQ(displays.pixels.at(6), expected);

    // Growing adds dark pixels; an index past the end only resizes.
    displays.setPixels(6, 12, 12, 1, 1, 1);
    expected.resize(12, 0);
    EXPECT_EQ(displays.pixels.at(6), expected);

    displays.setPixels(3, 0, 0, 0, 255, 0);
    EXPECT_EQ(displays.pixels.at(3), std::vector<std::uint32_t>{0x00FF00}) << "at least one";
}

TEST(SimDisplaysTest, TheMatrixIsMarkedUsedByEveryWrite) {
    SimDisplays displays;
    std::vector<std::uint8_t> thirty(30);
    for (std::size_t i = 0; i < thirty.size(); ++i) {
        thirty[i] = static_cast<std::uint8_t>(i + 1);
    }
    // Thirty values are more than the matrix holds; the last cell, index 24, gets 25 and the rest
    // are dropped.
    displays.setMicrobitMatrix(thirty);
    EXPECT_TRUE(displays.microbitUsed);
    EXPECT_EQ(displays.microbitMatrix[24], 25);

    displays.setMicrobitMatrix(std::vector<std::uint8_t>{9, 8, 7});
    TarvikDevices::MatrixFrame three{9, 8, 7};
    EXPECT_EQ(displays.microbitMatrix, three) << "padded with zeros";

    // Column 2 of row 2 is cell 2 * 5 + 2 = 12, and the brightness 300 is limited to 255. Passing
    // false keeps the other cells.
    displays.setMicrobitPixel(2, 2, 300, false);
    three[12] = 255;
    EXPECT_EQ(displays.microbitMatrix, three);
    displays.setMicrobitPixel(4, 4, -1, true);
    EXPECT_EQ(displays.microbitMatrix, TarvikDevices::MatrixFrame{}) << "cleared, then dark";

    SimDisplays fresh;
    // Column 5 is outside the matrix, so nothing lights up, yet the write still marks the matrix
    // as used.
    fresh.setMicrobitPixel(5, 0, 255, false);
    EXPECT_TRUE(fresh.microbitUsed);
    EXPECT_EQ(fresh.microbitMatrix, TarvikDevices::MatrixFrame{});
    SimDisplays cleared;
    cleared.clearMicrobit();
    EXPECT_TRUE(cleared.microbitUsed);
}

TEST(SimDisplaysTest, ResetBlanksEverythingButTheLcdSize) {
    SimDisplays displays;
    // The size has to be set before printing: row 3 exists only with four rows, and a later change
    // of size would blank the text.
    displays.configureLcd(20, 4);
    displays.lcdPrint(1, 0, 3, bytes("X"));
    displays.lcdLight = false;
    displays.oledInverted = true;
    displays.oledTexts[1] = {1, 2, 3, "T"};
    displays.oledBars[2] = {1, 2, 3, 4, 0.5};
    displays.tm1637[3] = "12";
    displays.setPixels(6, 2, -1, 1, 2, 3);
    displays.setMicrobitPixel(0, 0, 9, false);
    displays.microbitSpeakerFreq = 440;

    displays.reset();
    // A fresh display of the same size gives the blank text to compare with.
    SimDisplays expected;
    expected.configureLcd(20, 4);
    EXPECT_EQ(displays.lcdCols, 20);
    EXPECT_EQ(displays.lcd, expected.lcd);
    EXPECT_TRUE(displays.lcdLast.empty());
    EXPECT_TRUE(displays.lcdLight);
    EXPECT_FALSE(displays.oledInverted);
    EXPECT_TRUE(displays.oledTexts.empty() && displays.oledBars.empty());
    EXPECT_TRUE(displays.tm1637.empty() && displays.pixels.empty());
    EXPECT_EQ(displays.microbitMatrix, TarvikDevices::MatrixFrame{});
    EXPECT_FALSE(displays.microbitUsed);
    EXPECT_EQ(displays.microbitSpeakerFreq, 0);
}

} // namespace
} // namespace tarvik
