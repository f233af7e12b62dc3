/*
 * Holds the state that display blocks write and views read, and keeps each write inside its
 * device's limits. Sizes, colours and brightness are clamped, while text or pixels outside a
 * device are dropped. LCD printing also remembers per block how much it last showed, so that a
 * shorter text can erase the longer one before it. Clearing the LCD must drop that memory together
 * with the grid.
 */
#include "simulator/SimDisplays.h"

#include <unicode/unistr.h>

#include <algorithm>

namespace tarvik {

void SimDisplays::reset() {
    clearLcd();
    lcdLight = true;
    oledTexts.clear();
    oledBars.clear();
    tm1637.clear();
    pixels.clear();
    oledInverted = false;
    microbitMatrix.fill(0);
    microbitUsed = false;
    microbitSpeakerFreq = 0;
}

void SimDisplays::configureLcd(int cols, int rows) {
    cols = std::clamp(cols, 1, maxLcdCols);
    rows = std::clamp(rows, 1, maxLcdRows);
    // Returning early lets a caller repeat the same size without wiping the text; the comparison
    // uses the clamped values, so 50 columns matches a 40-column LCD.
    if (cols == lcdCols && rows == lcdRows) {
        return;
    }
    lcdCols = cols;
    lcdRows = rows;
    clearLcd();
}

void SimDisplays::clearLcd() {
    lcd.assign(static_cast<std::size_t>(lcdRows),
               std::u32string(static_cast<std::size_t>(lcdCols), U' '));
    lcdLast.clear();
}

void SimDisplays::lcdPrint(std::int64_t key, int col, int row,
                           std::span<const std::uint8_t> bytes) {
    if (row < 0 || col < 0 || row >= lcdRows || col >= lcdCols) {
        return;
    }
    // Each display byte is the ISO 8859-1 character of its code.
    std::u32string chars(bytes.begin(), bytes.end());
    // After "HELLO", printing "HI" at the same place pads it to five characters, so the spaces
    // overwrite "LLO".
    if (const auto last = lcdLast.find(key);
        last != lcdLast.end() && static_cast<int>(chars.size()) < last->second) {
        chars.resize(static_cast<std::size_t>(last->second), U' ');
    }
    // Stores the unpadded length, cut to the room right of `col`: five bytes at column 14 of 16
    // store 2. Storing the padded length would keep wiping cells the block no longer uses.
    lcdLast[key] = std::min(lcdCols - col, static_cast<int>(bytes.size()));
    // The fields are public: a grid someone shrank still takes the text.
    const std::u32string blank(static_cast<std::size_t>(lcdCols), U' ');
    if (lcd.size() < static_cast<std::size_t>(lcdRows)) {
        lcd.resize(static_cast<std::size_t>(lcdRows), blank);
    }
    std::u32string& line = lcd[static_cast<std::size_t>(row)];
    line.resize(blank.size(), U' ');
    const std::size_t shown = std::min(chars.size(), static_cast<std::size_t>(lcdCols - col));
    line.replace(static_cast<std::size_t>(col), shown, chars, 0, shown);
}

std::string SimDisplays::lcdLine(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= lcd.size()) {
        return {};
    }
    const std::u32string& line = lcd[static_cast<std::size_t>(row)];
    std::string text;
    // The cast relies on char32_t and UChar32 both being 32 bits wide.
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(line.data()),
                                  static_cast<std::int32_t>(line.size()))
        .toUTF8String(text);
    return text;
}

void SimDisplays::clearOled() {
    oledTexts.clear();
    oledBars.clear();
}

void SimDisplays::setPixels(int strip, int count, int index, int red, int green, int blue) {
    const int n = std::clamp(count, 1, maxStripPixels);
    std::vector<std::uint32_t>& colours = pixels[strip];
    // Resizing comes before painting, so an index past the end still changes the strip's length
    // but paints nothing.
    colours.resize(static_cast<std::size_t>(n), 0);
    const auto channel = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    // Red 255, green 128, blue 0 gives 0xFF8000; clamping each channel first keeps it out of its
    // neighbour's bits.
    const std::uint32_t colour = channel(red) << 16 | channel(green) << 8 | channel(blue);
    if (index < 0) {
        std::fill(colours.begin(), colours.end(), colour);
    } else if (index < n) {
        colours[static_cast<std::size_t>(index)] = colour;
    }
}

void SimDisplays::clearMicrobit() {
    microbitUsed = true;
    microbitMatrix.fill(0);
}

void SimDisplays::setMicrobitMatrix(std::span<const std::uint8_t> leds) {
    microbitUsed = true;
    microbitMatrix.fill(0);
    std::copy_n(leds.begin(), std::min(leds.size(), microbitMatrix.size()), microbitMatrix.begin());
}

void SimDisplays::setMicrobitPixel(int x, int y, int brightness, bool clear) {
    microbitUsed = true;
    if (clear) {
        microbitMatrix.fill(0);
    }
    // A place off the matrix is skipped after the clearing, which still takes effect. LED (2, 1)
    // is entry 7.
    if (x >= 0 && x <= 4 && y >= 0 && y <= 4) {
        microbitMatrix[static_cast<std::size_t>(5 * y + x)] =
            static_cast<std::uint8_t>(std::clamp(brightness, 0, 255));
    }
}

} // namespace tarvik
