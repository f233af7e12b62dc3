/*
 * Checks the Czech sentence that describes a board pin, first against the built-in Uno R3 table
 * and then against pins built by hand. The text depends on both the pin and the board passed in:
 * the pin holds its channels, the board its active-low inputs and PWM thresholds.
 */
#include "catalog/BoardPinout.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(PinRoleTexts, UnoR3PinsNameTheirRoles) {
    const BoardPinout& uno = BoardPinout::unoR3();
    const struct {
        int pin;
        const char* text;
    } cases[] = {
        {2, "D2 – vstup DI0 (8xDI), spojení s GND = 1"},
        {9, "D9 – výstup DO1 (8xDO), AO1 (8xPWM)"},
        {13, "D13 – výstup DO5 (8xDO), AO5 (8xPWM): zapnuto od 128, na desce: LED L"},
        {14, "A0 – analogový vstup AI0"},
        {18, "A4 – I²C SDA – sem patří SDA displeje LCD / OLED, analogový vstup AI4"},
        {19, "A5 – I²C SCL – sem patří SCL displeje LCD / OLED, analogový vstup AI5"},
    };
    for (const auto& c : cases) {
        // Stops the test before the pin is dereferenced when the board has no such number.
        ASSERT_NE(uno.pin(c.pin), nullptr) << c.pin;
        EXPECT_EQ(uno.pin(c.pin)->roleTexts(uno), c.text);
    }
}

TEST(PinRoleTexts, HandMadePinsCoverThresholdsPartsAndFreePins) {
    BoardPinout board;
    const BoardPinout::Pin io{5, "D5", 5, 5, std::nullopt};
    const BoardPinout::Pin free{9, "P9", std::nullopt, std::nullopt, std::nullopt};
    const BoardPinout::Pin emptyPart{3, "P3", std::nullopt, std::nullopt, std::string()};
    const BoardPinout::Pin busPart{4, "P4", 1, std::nullopt, std::string("I²C SDA")};
    board.sda = 4;

    // The same pin is described four times while the board changes, so its text has to be worked
    // out at each call.
    EXPECT_EQ(io.roleTexts(board), "D5 – vstup DI5 (8xDI), výstup DO5 (8xDO), AO5 (8xPWM)");
    board.activeLowInputs = {5};
    EXPECT_EQ(io.roleTexts(board),
              "D5 – vstup DI5 (8xDI), spojení s GND = 1, výstup DO5 (8xDO), AO5 (8xPWM)");
    board.activeLowInputs.clear();
    board.pwmDigitalThreshold[5] = 255;
    EXPECT_EQ(io.roleTexts(board),
              "D5 – vstup DI5 (8xDI), výstup DO5 (8xDO), AO5 (8xPWM): zapnuto od 255");
    // An 8-bit PWM value can still reach 255 but not 256, so AO5 drops out of the text and the pin
    // is left with DO5 alone.
    board.pwmDigitalThreshold[5] = 256;
    EXPECT_EQ(io.roleTexts(board), "D5 – vstup DI5 (8xDI), výstup DO5 (8xDO)");

    EXPECT_EQ(free.roleTexts(board),
              "P9 – volný pin pro bloky Tarviku (čidla, servo, TM1637 – číslo pinu 9)");
    EXPECT_EQ(emptyPart.roleTexts(board), "P3 – na desce: ");
    EXPECT_EQ(busPart.roleTexts(board),
              "P4 – I²C SDA – sem patří SDA displeje LCD / OLED, vstup DI1 (8xDI)");
}

} // namespace
} // namespace tarvik
