#pragma once

#include "simulator/TarvikDevices.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

/// What the simulated output devices of a running project show: a character LCD, an OLED
/// (texts and bar graphs), TM1637 seven-segment displays, RGB pixel strips and the micro:bit's
/// 5x5 LED matrix and speaker. The display blocks write it while the simulator runs; views
/// read the fields between simulator steps (plain values, no locking of its own).
///
/// Per-block entries are keyed by the block's module id, pixel strips by their data pin, so
/// two blocks driving the same strip pin share it.
struct SimDisplays {
    /// A text one OLED printing block shows; coordinates are those of the block's pins.
    struct OledText {
        int x = 0;
        int y = 0;
        /// Font size, 1 to 4.
        int size = 1;
        std::string text;

        bool operator==(const OledText&) const = default;
    };
    /// A bar graph one OLED bar block shows.
    struct OledBar {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        /// How much of the bar is filled, 0 to 1.
        double fill = 0;

        bool operator==(const OledBar&) const = default;
    };

    static constexpr int maxLcdCols = 40;
    static constexpr int maxLcdRows = 4;
    static constexpr int maxStripPixels = 60;
    static constexpr std::size_t matrixLeds = TarvikDevices::matrixLeds;

    /// LCD width in characters (1 to 40) and height in lines (1 to 4).
    int lcdCols = 16;
    int lcdRows = 2;
    bool lcdLight = true;
    /// The LCD's text grid: lcdRows lines of lcdCols characters (code points).
    std::vector<std::u32string> lcd = std::vector<std::u32string>(2, std::u32string(16, U' '));
    /// Per printing block: how many characters it printed last time.
    std::map<std::int64_t, int> lcdLast;
    bool oledInverted = false;
    std::map<std::int64_t, OledText> oledTexts;
    std::map<std::int64_t, OledBar> oledBars;
    /// Per TM1637 block: the digits (and point) it shows.
    std::map<std::int64_t, std::string> tm1637;
    /// Per strip data pin: the colours 0xRRGGBB of its pixels.
    std::map<int, std::vector<std::uint32_t>> pixels;
    /// Brightness 0-255 of the micro:bit LEDs, row by row from the top left (5 * row + column).
    TarvikDevices::MatrixFrame microbitMatrix{};
    /// Some block has drawn on the micro:bit matrix.
    bool microbitUsed = false;
    /// Frequency of the micro:bit speaker in hertz, 0 = silent.
    int microbitSpeakerFreq = 0;

    /// Back to a blank state for a new run; the LCD keeps its size.
    void reset();

    /// Limits the size to 1-40 x 1-4; a new size clears the LCD, the same size keeps its text.
    void configureLcd(int cols, int rows);
    /// Blank lines of the current size; forgets what each block printed.
    void clearLcd();
    /// Prints display bytes at a column and line for the block `key`. A shorter text than the
    /// block printed before wipes the rest of the old one; nothing wraps to the next line, and
    /// a place outside the LCD prints nothing.
    void lcdPrint(std::int64_t key, int col, int row, std::span<const std::uint8_t> bytes);
    /// The LCD line as UTF-8 text; empty for a line outside the LCD.
    std::string lcdLine(int row) const;

    void clearOled();

    /// Brings the strip to `count` pixels (1-60; kept colours stay in place, new ones dark) and
    /// paints pixel `index`, or every pixel when index < 0, with the colour (channels 0-255).
    void setPixels(int strip, int count, int index, int red, int green, int blue);

    /// Marks the matrix used and turns every LED off.
    void clearMicrobit();
    /// Marks the matrix used and shows the first 25 brightness values (missing ones off).
    void setMicrobitMatrix(std::span<const std::uint8_t> leds);
    /// Marks the matrix used, clears it first when asked, then sets LED (x, y) when it lies on
    /// the matrix (brightness limited to 0-255).
    void setMicrobitPixel(int x, int y, int brightness, bool clear);
};

} // namespace tarvik
