#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace tarvik {

/// The four digit patterns (bit 0 segment a ... bit 6 segment g, bit 7 the point) of a
/// four-digit display's text, leftmost first, filled from the right; a "." lights the point of
/// the digit to its left, characters without a pattern stay blank.
std::array<std::uint8_t, 4> sevenSegmentPatterns(const QString& text);

/// The number with one fraction digit in Czech notation ("22,0"), whatever the user's locale.
QString oneDecimalText(double value);

} // namespace tarvik
