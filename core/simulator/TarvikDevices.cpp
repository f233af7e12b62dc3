/*
 * Turns UTF-8 text, simulator values and LED patterns into display bytes and 5x5 brightness
 * frames, with no state beyond constant tables. Display text goes through Unicode segmentation and
 * decomposition down to one byte per perceived character, and composeText joins such runs around a
 * formatted value. Matrix text takes another path: it is split by code point, upper-cased and
 * looked up in the font, without decomposition, so an accented letter can be readable as display
 * bytes and still be a box on the matrix. The pattern functions share one LED numbering, row by
 * row from the top left, so their results can be passed from one to the next.
 */
#include "simulator/TarvikDevices.h"

#include "simulator/NumberText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace tarvik::TarvikDevices {

namespace {

/// The display byte of one user-perceived character.
std::uint8_t characterByte(const icu::UnicodeString& character, const icu::Normalizer2* nfd) {
    // The degree sign has no canonical decomposition and lies above 126, so without this early
    // test it would end as 63. The whole character must match: a degree sign with a combining mark
    // attached falls through to the general rule.
    if (character == icu::UnicodeString(static_cast<UChar32>(0x00B0))) {
        return degreeByte;
    }
    UErrorCode status = U_ZERO_ERROR;
    // "č" decomposes to "c" plus a combining caron, so its first code point is a plain letter.
    // Without a normalizer the character is used as it stands, and a precomposed "č" then gives
    // 63.
    const icu::UnicodeString decomposed = nfd ? nfd->normalize(character, status) : character;
    const icu::UnicodeString& source = U_SUCCESS(status) ? decomposed : character;
    if (source.isEmpty()) {
        return unknownByte;
    }
    const UChar32 first = source.char32At(0);
    // Control characters fail this range too, so a line break or a tab inside a text becomes 63
    // and still takes up one display position.
    return first >= 32 && first <= 126 ? static_cast<std::uint8_t>(first) : unknownByte;
}

struct FontEntry {
    UChar32 character;
    Glyph rows;
};

// Searched from front to back, one code point per entry. In each row byte bit 4 is the left
// column: 0x0e is 01110 and lights the middle three LEDs, 0x10 lights only the leftmost. Letters
// are stored in upper case only, so a lookup must upper-case first.
constexpr FontEntry font[] = {
    {'0', {0x0e, 0x13, 0x15, 0x19, 0x0e}},    {'1', {0x04, 0x0c, 0x04, 0x04, 0x0e}},
    {'2', {0x1e, 0x01, 0x0e, 0x10, 0x1f}},    {'3', {0x1e, 0x01, 0x06, 0x01, 0x1e}},
    {'4', {0x12, 0x12, 0x1f, 0x02, 0x02}},    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x1e}},
    {'6', {0x0e, 0x10, 0x1e, 0x11, 0x0e}},    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08}},
    {'8', {0x0e, 0x11, 0x0e, 0x11, 0x0e}},    {'9', {0x0e, 0x11, 0x0f, 0x01, 0x0e}},
    {'A', {0x0e, 0x11, 0x1f, 0x11, 0x11}},    {'B', {0x1e, 0x11, 0x1e, 0x11, 0x1e}},
    {'C', {0x0f, 0x10, 0x10, 0x10, 0x0f}},    {'D', {0x1e, 0x11, 0x11, 0x11, 0x1e}},
    {'E', {0x1f, 0x10, 0x1e, 0x10, 0x1f}},    {'F', {0x1f, 0x10, 0x1e, 0x10, 0x10}},
    {'G', {0x0f, 0x10, 0x13, 0x11, 0x0e}},    {'H', {0x11, 0x11, 0x1f, 0x11, 0x11}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x0e}},    {'J', {0x03, 0x01, 0x01, 0x11, 0x0e}},
    {'K', {0x12, 0x14, 0x18, 0x14, 0x12}},    {'L', {0x10, 0x10, 0x10, 0x10, 0x1f}},
    {'M', {0x11, 0x1b, 0x15, 0x11, 0x11}},    {'N', {0x11, 0x19, 0x15, 0x13, 0x11}},
    {'O', {0x0e, 0x11, 0x11, 0x11, 0x0e}},    {'P', {0x1e, 0x11, 0x1e, 0x10, 0x10}},
    {'Q', {0x0e, 0x11, 0x15, 0x12, 0x0d}},    {'R', {0x1e, 0x11, 0x1e, 0x12, 0x11}},
    {'S', {0x0f, 0x10, 0x0e, 0x01, 0x1e}},    {'T', {0x1f, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x0e}},    {'V', {0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'W', {0x11, 0x11, 0x15, 0x1b, 0x11}},    {'X', {0x11, 0x0a, 0x04, 0x0a, 0x11}},
    {'Y', {0x11, 0x0a, 0x04, 0x04, 0x04}},    {'Z', {0x1f, 0x02, 0x04, 0x08, 0x1f}},
    {'-', {0x00, 0x00, 0x0e, 0x00, 0x00}},    {'+', {0x00, 0x04, 0x0e, 0x04, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x04}},    {':', {0x00, 0x04, 0x00, 0x04, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x00, 0x04}},    {'?', {0x0e, 0x01, 0x06, 0x00, 0x04}},
    {'=', {0x00, 0x0e, 0x00, 0x0e, 0x00}},    {'%', {0x19, 0x1a, 0x04, 0x0b, 0x13}},
    {0x00B0, {0x0c, 0x12, 0x0c, 0x00, 0x00}}, {' ', {0x00, 0x00, 0x00, 0x00, 0x00}},
};

/// What the matrix shows for a character the font lacks.
constexpr Glyph box = {0x1f, 0x11, 0x11, 0x11, 0x1f};

/// The glyph of a character (or of the first character of a text), upper-cased first.
Glyph glyphOf(icu::UnicodeString character) {
    // The root locale keeps the result independent of the user's language; under Turkish rules "i"
    // would become a dotted capital that the font lacks. Upper-casing can lengthen the text: "ß"
    // becomes "SS", of which only the first "S" is drawn.
    character.toUpper(icu::Locale::getRoot());
    if (character.isEmpty()) {
        return box;
    }
    const UChar32 upper = character.char32At(0);
    for (const FontEntry& entry : font) {
        if (entry.character == upper) {
            return entry.rows;
        }
    }
    return box;
}

// The length is passed explicitly, so the view needs no terminating null and may be a part of a
// longer string.
icu::UnicodeString unicode(std::string_view text) {
    // Invalid UTF-8 becomes U+FFFD.
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string decimalText(std::int64_t value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code needs no check. It writes no terminating null,
    // which is why the string is cut at the returned pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& patternPresets() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<std::pair<std::string, std::string>> presets = {
        {"Srdce", "01010/11111/11111/01110/00100"},
        {"Malé srdce", "00000/01010/01110/00100/00000"},
        {"Úsměv", "00000/01010/00000/10001/01110"},
        {"Smutek", "00000/01010/00000/01110/10001"},
        {"Šipka ↑", "00100/01110/10101/00100/00100"},
        {"Šipka ↓", "00100/00100/10101/01110/00100"},
        {"Šipka ←", "00100/01000/11111/01000/00100"},
        {"Šipka →", "00100/00010/11111/00010/00100"},
        {"Fajfka", "00000/00001/00010/10100/01000"},
        {"Křížek", "10001/01010/00100/01010/10001"},
        {"Diamant", "00100/01010/10001/01010/00100"},
        {"Šachovnice", "10101/01010/10101/01010/10101"},
        {"Smazat", "00000/00000/00000/00000/00000"},
    };
    return presets;
}

std::vector<std::uint8_t> displayBytes(std::string_view text) {
    // U+FFFD of invalid UTF-8 has no byte of its own.
    const icu::UnicodeString source = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    // The normalizer is a shared instance owned by ICU, so it is held by a plain pointer and must
    // not be deleted. The break iterator below belongs to the caller and is therefore wrapped in a
    // unique_ptr.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        nfd = nullptr;
    }
    // ICU functions return at once when they are handed a failed status, so a normalizer failure
    // has to be cleared here or it would also prevent the segmentation.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        breaks.reset();
    }
    std::vector<std::uint8_t> bytes;
    std::int32_t start = 0;
    if (breaks) {
        breaks->setText(source);
        start = breaks->first();
    }
    // The last boundary the iterator reports is the end of the text, so the loop stops before
    // next() could return its end marker of -1. An empty text has no steps and gives no bytes.
    while (start < source.length()) {
        // Without segmentation data every code point stands alone.
        const std::int32_t end = breaks ? breaks->next() : source.moveIndex32(start, 1);
        // The substring is a read-only alias into source, not a copy, so source must stay alive
        // and unchanged during the call.
        bytes.push_back(characterByte(source.tempSubStringBetween(start, end), nfd));
        start = end;
    }
    return bytes;
}

std::string text(std::span<const std::uint8_t> displayBytes) {
    std::string result;
    for (const std::uint8_t byte : displayBytes) {
        if (byte < 0x80) {
            result.push_back(static_cast<char>(byte));
        } else {
            // Codes 128 to 255 need two UTF-8 bytes, the top two bits in the first and the low six
            // in the second. The degree byte 176 (0xB0) becomes 0xC2 0xB0.
            result.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            result.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return result;
}

std::string formatValue(const SimValue& value, int width, int decimals) {
    constexpr int maxDecimals = 6;
    // With at most six decimals the scale below stays within 1000000, and the zero padding count
    // cannot become negative, because the remainder has at most d digits.
    const int d = std::clamp(decimals, 0, maxDecimals);
    std::string text;
    switch (value.type()) {
    case PinDataType::boolean:
        text = value.isTrue() ? "1" : "0";
        break;
    case PinDataType::floating:
        text = NumberText::fixed(value.floatValue(), d);
        break;
    default: {
        const std::int64_t v = value.longValue();
        if (d < 1) {
            text = decimalText(v);
            break;
        }
        std::int64_t scale = 1;
        for (int i = 0; i < d; ++i) {
            scale *= 10;
        }
        const std::int64_t magnitude = v < 0 ? -v : v;
        const std::string fraction = decimalText(magnitude % scale);
        // The sign is written separately because integer division would lose it for small values.
        // For -5 with 2 decimals the scale is 100, the whole part 0 and the fraction "5", which is
        // padded with one zero to give "-0.05".
        text = (v < 0 ? "-" : "") + decimalText(magnitude / scale) + "." +
               std::string(static_cast<std::size_t>(d) - fraction.size(), '0') + fraction;
        break;
    }
    }
    // The length is compared as a signed int, so a negative width simply adds no padding; an
    // unsigned comparison would turn it into a huge one.
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

std::vector<std::uint8_t> composeText(std::string_view prefix, const SimValue& value,
                                      std::string_view unit, int width, int decimals,
                                      bool hideValue) {
    std::vector<std::uint8_t> bytes = displayBytes(prefix);
    // Hiding the value drops its padding as well, so the unit then follows the prefix directly.
    if (!hideValue) {
        const std::vector<std::uint8_t> shown = displayBytes(formatValue(value, width, decimals));
        bytes.insert(bytes.end(), shown.begin(), shown.end());
    }
    const std::vector<std::uint8_t> tail = displayBytes(unit);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

std::array<bool, matrixLeds> matrixPattern(std::string_view pattern) {
    std::array<bool, matrixLeds> leds{};
    std::size_t n = 0;
    for (const char c : pattern) {
        // The count is checked before a character is stored, so n stays a valid index. Skipped
        // characters do not advance n, which makes the "/" between rows optional: "01010/11" and
        // "0101011" set the same LEDs.
        if (n == matrixLeds) {
            break;
        }
        if (c == '1' || c == '#' || c == '*') {
            leds[n++] = true;
        } else if (c == '0' || c == '.' || c == '_') {
            leds[n++] = false;
        }
    }
    return leds;
}

std::string patternText(std::span<const bool> leds) {
    std::string result;
    for (std::size_t i = 0; i < matrixLeds; ++i) {
        // A separator goes before LEDs 5, 10, 15 and 20, so the result has 29 characters whatever
        // the input length.
        if (i > 0 && i % 5 == 0) {
            result.push_back('/');
        }
        result.push_back(i < leds.size() && leds[i] ? '1' : '0');
    }
    return result;
}

std::uint32_t patternBits(std::span<const bool> leds) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < leds.size() && i < matrixLeds; ++i) {
        if (leds[i]) {
            // A first row of "01010" sets bits 1 and 3, which gives 10. The 25 LEDs use bits 0 to
            // 24 and so fit the 32-bit result.
            bits |= 1u << i;
        }
    }
    return bits;
}

Glyph glyph(std::string_view text) {
    return glyphOf(unicode(text));
}

MatrixFrame bitPattern(std::uint32_t bits, std::uint8_t brightness) {
    MatrixFrame leds{};
    for (std::size_t i = 0; i < leds.size(); ++i) {
        // Uses the bit order of patternBits, so its result can be drawn directly; bits 25 and
        // above are ignored.
        leds[i] = (bits >> i & 1) != 0 ? brightness : 0;
    }
    return leds;
}

MatrixFrame barPattern(double value, double min, double max, std::uint8_t brightness) {
    MatrixFrame leds{};
    // Equal limits would divide by zero below. Limits in falling order are accepted: 25 between
    // 100 and 0 is three quarters of the way, 18.75, and lights 19 LEDs.
    if (max == min || brightness == 0) {
        return leds;
    }
    // The count stays a double until it has been compared with both ends, because converting a
    // number outside the integer's range is undefined. For 50 between 0 and 100 the result is
    // 12.5, rounded to 13 LEDs.
    const double lit = std::round((value - min) / (max - min) * static_cast<double>(matrixLeds));
    // Written so that a value that is not a number lights nothing.
    const std::size_t n = lit >= static_cast<double>(matrixLeds) ? matrixLeds
                          : lit > 0                              ? static_cast<std::size_t>(lit)
                                                                 : 0;
    // Bottom row first, each row from the left.
    for (std::size_t i = 0; i < n; ++i) {
        // Turns the filling order into a frame index: 0 to 4 give 20 to 24, the bottom row, 5
        // gives 15, and 24 gives 4, the top right corner.
        leds[20 - 5 * (i / 5) + i % 5] = brightness;
    }
    return leds;
}

MatrixFrame textFrame(std::string_view text, std::int64_t step, std::uint8_t brightness) {
    MatrixFrame leds{};
    const icu::UnicodeString source = unicode(text);
    if (source.isEmpty() || brightness == 0) {
        return leds;
    }
    // Counts code points, not perceived characters, so a letter with a separate combining mark is
    // long enough to scroll.
    if (source.countChar32() == 1) {
        const Glyph still = glyphOf(source);
        for (std::size_t r = 0; r < 5; ++r) {
            for (std::size_t c = 0; c < 5; ++c) {
                if (still[r] >> (4 - c) & 1) {
                    leds[5 * r + c] = brightness;
                }
            }
        }
        return leds;
    }
    // Column byte: bit r is the LED of row r.
    std::vector<std::uint8_t> columns;
    for (std::int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const icu::UnicodeString character =
            source.tempSubStringBetween(i, source.moveIndex32(i, 1));
        const Glyph rows = glyphOf(character);
        // The space glyph is blank in all five columns, so taking three of them only narrows the
        // gap between words.
        const int width = character == icu::UnicodeString(u' ') ? 3 : 5;
        for (int c = 0; c < width; ++c) {
            std::uint8_t column = 0;
            for (int r = 0; r < 5; ++r) {
                // Turns the glyph from rows into columns. For "L" the first column is lit in all
                // five rows and gives 0x1f; the next four are lit only in row 4 and give 0x10
                // each.
                column |= static_cast<std::uint8_t>(
                    (rows[static_cast<std::size_t>(r)] >> (4 - c) & 1) << r);
            }
            columns.push_back(column);
        }
        columns.push_back(0);
    }
    // Together with the gap after the last character these make five blank columns, so the matrix
    // goes fully dark once before the text comes round again.
    columns.insert(columns.end(), 4, 0);
    const auto length = static_cast<std::int64_t>(columns.size());
    // The second remainder brings a negative step into range. "AB" has 6 + 6 + 4 = 16 columns, so
    // step -1 starts at column 15. At least two characters are present here, so the length cannot
    // be zero.
    const std::int64_t start = (step % length + length) % length;
    for (std::int64_t c = 0; c < 5; ++c) {
        const std::uint8_t column = columns[static_cast<std::size_t>((start + c) % length)];
        for (std::int64_t r = 0; r < 5; ++r) {
            if (column >> r & 1) {
                leds[static_cast<std::size_t>(5 * r + c)] = brightness;
            }
        }
    }
    return leds;
}

} // namespace tarvik::TarvikDevices
