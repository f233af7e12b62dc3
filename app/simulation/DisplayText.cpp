/*
 * Converts display text to seven-segment bit patterns and formats numbers with a decimal comma.
 */
#include "simulation/DisplayText.h"

#include <QLocale>

namespace tarvik {
namespace {

std::uint8_t digitPattern(char32_t c) {
    static constexpr std::uint8_t digits[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                              0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    if (c >= U'0' && c <= U'9') {
        return digits[c - U'0'];
    }
    return c == U'-' ? 0x40 : 0;
}

} // namespace

std::array<std::uint8_t, 4> sevenSegmentPatterns(const QString& text) {
    std::array<std::uint8_t, 4> patterns{};
    const auto chars = text.toUcs4();
    // For "12.5" the 5 takes position 3, the point waits for the 2 at position 2, the 1 takes
    // position 1 and position 0 stays blank. Longer texts lose their leading characters.
    int position = 3;
    bool point = false;
    for (auto c = chars.rbegin(); c != chars.rend() && position >= 0; ++c) {
        if (char32_t(*c) == U'.') {
            point = true;
            continue;
        }
        patterns[std::size_t(position)] =
            std::uint8_t(digitPattern(char32_t(*c)) | (point ? 0x80 : 0));
        point = false;
        --position;
    }
    return patterns;
}

QString oneDecimalText(double value) {
    return QLocale(QLocale::Czech).toString(value, 'f', 1);
}

} // namespace tarvik
