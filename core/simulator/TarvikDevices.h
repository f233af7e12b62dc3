#pragma once

#include "simulator/SimValue.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The device text rules shared by everything that puts text or pictures on the boards' small
/// devices: the character set of display texts (display bytes), the formatting of a value for a
/// display, the micro:bit 5x5 patterns, its font, bar graph and scrolling text.
/// The compiler writes display texts into the program image as display bytes and the image
/// decoder reads them back with the same rules, so these bytes are part of the image format.
namespace tarvik::TarvikDevices {

/// The byte of the degree sign; bytes 32-126 are ASCII, 63 ("?") stands for anything else.
inline constexpr std::uint8_t degreeByte = 176;
inline constexpr std::uint8_t unknownByte = 63;

/// A heart: five rows of five LEDs, top row first, rows separated by "/".
inline constexpr std::string_view defaultPattern = "01010/11111/11111/01110/00100";

/// The LEDs of the 5x5 matrix, row by row from the top left.
inline constexpr std::size_t matrixLeds = 25;

/// The named pattern presets, in the order the pattern editor offers them.
const std::vector<std::pair<std::string, std::string>>& patternPresets();

/// One byte per character: the degree sign gives 176; otherwise the first code point of the
/// character's canonical decomposition when it is printable ASCII (so "č" gives "c"), else 63.
std::vector<std::uint8_t> displayBytes(std::string_view text);
/// Display bytes back to text, each byte the ISO 8859-1 character of that code.
std::string text(std::span<const std::uint8_t> displayBytes);

/// A value as a display shows it: bits "0" or "1"; integers as they are, or with 0-6 decimals
/// as a fixed-point number of that many tenths, hundredths ... (1234 with 2 gives "12.34");
/// floats rounded to the decimals; padded on the left with spaces to `width` (never cut).
std::string formatValue(const SimValue& value, int width, int decimals);
/// The display bytes of the prefix, the formatted value (unless hidden) and the unit.
std::vector<std::uint8_t> composeText(std::string_view prefix, const SimValue& value,
                                      std::string_view unit, int width, int decimals,
                                      bool hideValue);

/// A pattern text as 25 LEDs: "1", "#", "*" on; "0", ".", "_" off; other characters skipped;
/// reading stops after 25 values and fewer are padded with off.
std::array<bool, matrixLeds> matrixPattern(std::string_view pattern);
/// 25 LEDs (a longer list cut, a shorter one padded with off) as rows of "0" and "1" joined
/// by "/".
std::string patternText(std::span<const bool> leds);
/// Bit i set when LED i is on; only the first 25 count.
std::uint32_t patternBits(std::span<const bool> leds);

/// One 5x5 font character: five rows from the top, bit 4 (16) the leftmost column.
using Glyph = std::array<std::uint8_t, 5>;
/// Brightness 0-255 of each matrix LED, row by row from the top left.
using MatrixFrame = std::array<std::uint8_t, matrixLeds>;

/// The font glyph of the text's first character, upper-cased (so "a" draws "A"); a character
/// outside the font, or an empty text, gives a hollow box.
Glyph glyph(std::string_view text);
/// A bit picture: LED i takes the brightness when bit i is set, else it is off.
MatrixFrame bitPattern(std::uint32_t bits, std::uint8_t brightness);
/// A bar graph of the value between min and max: LEDs light from the bottom row upwards, each
/// row from the left, a 25th of the range per LED (rounded half away from zero). All off when
/// min = max or the brightness is 0.
MatrixFrame barPattern(double value, double min, double max, std::uint8_t brightness);
/// The text on the matrix at a scroll step: one character stands still; a longer one scrolls
/// through its glyph columns (three for a space, one gap after each character and four after
/// the text), showing columns step ... step + 4 with wrap-around. All off for an empty text or
/// brightness 0.
MatrixFrame textFrame(std::string_view text, std::int64_t step, std::uint8_t brightness);

} // namespace tarvik::TarvikDevices
