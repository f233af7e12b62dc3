#include "simulator/TarvikDevices.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tarvik
