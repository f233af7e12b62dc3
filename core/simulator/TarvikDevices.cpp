#include "simulator/TarvikDevices.h"

#include "simulator/NumberText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace tarvik::TarvikDevices {

namespace {

/// The display byte of one user-perceived character.
std::uint8_t characterByte(const icu::UnicodeString& character, const icu::Normalizer2* nfd) {
    if (character == icu::UnicodeString(static_cast<UChar32>(0x00B0))) {
        return degreeByte;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd ? nfd->normalize(character, status) : character;
    const icu::UnicodeString& source = U_SUCCESS(status) ? decomposed : character;
    if (source.isEmpty()) {
        return unknownByte;
    }
    const UChar32 first = source.char32At(0);
    return first >= 32 && first <= 126 ? static_cast<std::uint8_t>(first) : unknownByte;
}

std::string decimalText(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& patternPresets() {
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
    // Invalid UTF-8 becomes U+FFFD, which has no byte of its own.
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        nfd = nullptr;
    }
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
    while (start < source.length()) {
        // Without segmentation data every code point stands alone.
        const std::int32_t end = breaks ? breaks->next() : source.moveIndex32(start, 1);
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
            result.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            result.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return result;
}

std::string formatValue(const SimValue& value, int width, int decimals) {
    constexpr int maxDecimals = 6;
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
        text = (v < 0 ? "-" : "") + decimalText(magnitude / scale) + "." +
               std::string(static_cast<std::size_t>(d) - fraction.size(), '0') + fraction;
        break;
    }
    }
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

std::vector<std::uint8_t> composeText(std::string_view prefix, const SimValue& value,
                                      std::string_view unit, int width, int decimals,
                                      bool hideValue) {
    std::vector<std::uint8_t> bytes = displayBytes(prefix);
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
            bits |= 1u << i;
        }
    }
    return bits;
}

} // namespace tarvik::TarvikDevices
