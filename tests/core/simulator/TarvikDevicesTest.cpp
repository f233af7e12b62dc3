#include "simulator/TarvikDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(TarvikDevicesTest, DisplayBytes) {
    const struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"Teplota 25°C",
         [] {
             Bytes b = ascii("Teplota 25");
             b.push_back(176);
             b.push_back('C');
             return b;
         }()},
        // Letters with diacritics give their base letter, one byte per character.
        {"Přítomen", ascii("Pritomen")},
        {"ČŘŽ ů", ascii("CRZ u")},
        // A base letter with a combining mark is one character.
        {"e\xCC\x81x", ascii("ex")},
        {"€", {63}},
        {"\t", {63}},
        {"", {}},
        {"~", {126}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TarvikDevices::displayBytes(c.text), c.bytes) << c.text;
    }
}

TEST(TarvikDevicesTest, TextFromDisplayBytes) {
    const Bytes bytes = {'2', '5', 176, 'C', 63, 0xE9};
    EXPECT_EQ(TarvikDevices::text(bytes), "25°C?é");
    // Display bytes survive the round trip through text.
    EXPECT_EQ(TarvikDevices::displayBytes(TarvikDevices::text(ascii("Den 7"))), ascii("Den 7"));
}

TEST(TarvikDevicesTest, FormatValue) {
    const struct Case {
        SimValue value;
        int width;
        int decimals;
        const char* text;
    } cases[] = {
        {SimValue(std::int16_t{7}), 4, 0, "   7"},
        {SimValue(std::int32_t{123456}), 0, 3, "123.456"},
        {SimValue(std::int16_t{-1234}), 0, 2, "-12.34"},
        {SimValue(std::int16_t{-5}), 0, 1, "-0.5"},
        {SimValue(std::int16_t{5}), 0, 2, "0.05"},
        // More than six decimals count as six; a negative count as none.
        {SimValue(std::int16_t{7}), 0, 9, "0.000007"},
        {SimValue(std::int32_t{-40}), 0, -3, "-40"},
        {SimValue(true), 3, 2, "  1"},
        {SimValue(false), 0, 0, "0"},
        {SimValue(2.25f), 6, 1, "   2.2"},
        {SimValue(-1.5f), 0, 0, "-2"},
        // A longer text is not cut.
        {SimValue(std::int32_t{123456}), 3, 0, "123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TarvikDevices::formatValue(c.value, c.width, c.decimals), c.text) << c.text;
    }
}

TEST(TarvikDevicesTest, ComposeText) {
    const Bytes shown =
        TarvikDevices::composeText("T=", SimValue(std::int16_t{215}), "°C", 5, 1, false);
    Bytes expected = ascii("T= 21.5");
    expected.push_back(176);
    expected.push_back('C');
    EXPECT_EQ(shown, expected);
    const Bytes hidden =
        TarvikDevices::composeText("Čas", SimValue(std::int16_t{215}), "", 5, 1, true);
    EXPECT_EQ(hidden, ascii("Cas"));
}

TEST(TarvikDevicesTest, Patterns) {
    const std::array<bool, 25> three = TarvikDevices::matrixPattern("1#*");
    EXPECT_EQ(std::count(three.begin(), three.end(), true), 3);
    EXPECT_TRUE(three[0] && three[1] && three[2]);
    const std::array<bool, 25> rows = TarvikDevices::matrixPattern("10101/01010");
    EXPECT_EQ(TarvikDevices::patternText(rows), "10101/01010/00000/00000/00000");
    EXPECT_EQ(TarvikDevices::patternBits(rows), 0b01010'10101u);
    // Off characters count as values too; reading stops after 25.
    const std::array<bool, 25> heart = TarvikDevices::matrixPattern(TarvikDevices::defaultPattern);
    EXPECT_EQ(TarvikDevices::patternText(heart), TarvikDevices::defaultPattern);
    EXPECT_EQ(TarvikDevices::matrixPattern("._1"), (TarvikDevices::matrixPattern("001")));
    const std::array<bool, 30> many = [] {
        std::array<bool, 30> a{};
        a.fill(true);
        return a;
    }();
    EXPECT_EQ(TarvikDevices::patternBits(many), (1u << 25) - 1);
    EXPECT_EQ(TarvikDevices::patternText(many), "11111/11111/11111/11111/11111");
    const std::array<bool, 2> few = {true, false};
    EXPECT_EQ(TarvikDevices::patternText(few), "10000/00000/00000/00000/00000");
}

TEST(TarvikDevicesTest, PresetsAreValidPatterns) {
    const auto& presets = TarvikDevices::patternPresets();
    ASSERT_EQ(presets.size(), 13u);
    EXPECT_EQ(presets.front().first, "Srdce");
    EXPECT_EQ(presets.front().second, TarvikDevices::defaultPattern);
    for (const auto& [name, pattern] : presets) {
        EXPECT_EQ(TarvikDevices::patternText(TarvikDevices::matrixPattern(pattern)), pattern)
            << name;
    }
}

/// The lit LEDs of a frame as rows of "0" and "1" (any brightness counts as lit).
std::string lit(const TarvikDevices::MatrixFrame& leds) {
    std::array<bool, 25> on{};
    for (std::size_t i = 0; i < leds.size(); ++i) {
        on[i] = leds[i] != 0;
    }
    return TarvikDevices::patternText(on);
}

TEST(TarvikDevicesTest, Glyphs) {
    const TarvikDevices::Glyph box = {0x1f, 0x11, 0x11, 0x11, 0x1f};
    const struct Case {
        const char* text;
        TarvikDevices::Glyph rows;
    } cases[] = {
        {"A", {0x0e, 0x11, 0x1f, 0x11, 0x11}},
        // Lower case draws the capital; only the first character counts.
        {"a", {0x0e, 0x11, 0x1f, 0x11, 0x11}},
        {"7x", {0x1f, 0x01, 0x02, 0x04, 0x08}},
        {"%", {0x19, 0x1a, 0x04, 0x0b, 0x13}},
        {"°", {0x0c, 0x12, 0x0c, 0x00, 0x00}},
        {" ", {0, 0, 0, 0, 0}},
        // Outside the font, diacritics included: the box.
        {"ž", box},
        {"#", box},
        {"", box},
        {"\xff", box},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TarvikDevices::glyph(c.text), c.rows) << c.text;
    }
}

TEST(TarvikDevicesTest, BarPatternFillsFromTheBottomLeft) {
    const struct Case {
        double value;
        double min;
        double max;
        const char* shown;
    } cases[] = {
        // 12.5 LEDs round away from zero to 13.
        {50, 0, 100, "00000/00000/11100/11111/11111"},
        {1, 0, 25, "00000/00000/00000/00000/10000"},
        {7, 0, 25, "00000/00000/00000/11000/11111"},
        {100, 0, 100, "11111/11111/11111/11111/11111"},
        {150, 0, 100, "11111/11111/11111/11111/11111"},
        {-5, 0, 100, "00000/00000/00000/00000/00000"},
        // A falling range counts from max towards min.
        {92, 100, 0, "00000/00000/00000/00000/11000"},
        {5, 7, 7, "00000/00000/00000/00000/00000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lit(TarvikDevices::barPattern(c.value, c.min, c.max, 9)), c.shown) << c.value;
    }
    const auto full = TarvikDevices::barPattern(100, 0, 100, 40);
    EXPECT_TRUE(std::all_of(full.begin(), full.end(), [](std::uint8_t b) { return b == 40; }));
    EXPECT_EQ(lit(TarvikDevices::barPattern(100, 0, 100, 0)), "00000/00000/00000/00000/00000");
}

TEST(TarvikDevicesTest, BitPattern) {
    EXPECT_EQ(lit(TarvikDevices::bitPattern(31, 255)), "11111/00000/00000/00000/00000");
    // Bits above the 25 LEDs are ignored.
    EXPECT_EQ(lit(TarvikDevices::bitPattern(0xFFFFFFFFu, 1)), "11111/11111/11111/11111/11111");
    EXPECT_EQ(TarvikDevices::bitPattern(1u << 24, 7)[24], 7);
}

TEST(TarvikDevicesTest, OneCharacterStandsStill) {
    const auto seven = TarvikDevices::textFrame("7", 0, 200);
    EXPECT_EQ(lit(seven), "11111/00001/00010/00100/01000");
    EXPECT_EQ(seven[0], 200);
    // The step means nothing to a single character.
    EXPECT_EQ(TarvikDevices::textFrame("7", 13, 200), seven);
    EXPECT_EQ(lit(TarvikDevices::textFrame("°", 0, 1)), "01100/10010/01100/00000/00000");
    EXPECT_EQ(lit(TarvikDevices::textFrame("", 0, 255)), "00000/00000/00000/00000/00000");
    EXPECT_EQ(lit(TarvikDevices::textFrame("7", 0, 0)), "00000/00000/00000/00000/00000");
}

TEST(TarvikDevicesTest, LongerTextScrollsThroughItsColumns) {
    // H I: 5 + 1 + 5 + 1 + 4 = 16 columns.
    const std::string h = "10001/10001/11111/10001/10001";
    EXPECT_EQ(lit(TarvikDevices::textFrame("HI", 0, 255)), h);
    EXPECT_EQ(TarvikDevices::textFrame("HI", 16, 255), TarvikDevices::textFrame("HI", 0, 255));
    EXPECT_EQ(TarvikDevices::textFrame("HI", 32, 255), TarvikDevices::textFrame("HI", 0, 255));
    // One column on: the gap after H comes in from the right.
    EXPECT_EQ(lit(TarvikDevices::textFrame("HI", 1, 255)), "00010/00010/11110/00010/00010");
    // Into I (01110/00100/.../01110) after H and its gap.
    EXPECT_EQ(lit(TarvikDevices::textFrame("HI", 6, 255)), "01110/00100/00100/00100/01110");
    // The four empty columns after the text, then H again.
    EXPECT_EQ(lit(TarvikDevices::textFrame("HI", 11, 255)), "00000/00000/00000/00000/00000");
    // Step -1 shows column 15 (empty) and then columns 0 to 3.
    EXPECT_EQ(lit(TarvikDevices::textFrame("HI", -1, 255)), "01000/01000/01111/01000/01000");
    EXPECT_EQ(TarvikDevices::textFrame("HI", -17, 255), TarvikDevices::textFrame("HI", -1, 255));
}

TEST(TarvikDevicesTest, SpacesAreThreeColumnsWide) {
    // "H H": H in columns 0-4, a gap, the space in 6-8, a gap, H again from column 10.
    EXPECT_EQ(lit(TarvikDevices::textFrame("H H", 5, 5)), "00000/00000/00000/00000/00000");
    EXPECT_EQ(lit(TarvikDevices::textFrame("H H", 6, 5)), "00001/00001/00001/00001/00001");
    EXPECT_EQ(TarvikDevices::textFrame("H H", 20, 5), TarvikDevices::textFrame("H H", 0, 5));
}

} // namespace
} // namespace tarvik
