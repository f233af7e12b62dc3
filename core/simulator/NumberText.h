#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Number text that never depends on the process locale: the desktop program runs under a
/// Czech locale, where printf and strtod would write and expect "," as the decimal point.
namespace tarvik::NumberText {

/// As printf's "%.<significant>g" ("%g" by default): the shortest of fixed and exponent form
/// with that many significant digits, trailing zeros dropped; "inf", "-inf" and "nan" for the
/// special values.
std::string general(double value, int significant = 6);
/// As printf's "%.*f": fixed notation with that many decimals (none below 0).
std::string fixed(double value, int decimals);
/// The whole text as a decimal number in plain or exponent notation with an optional leading
/// "+" or "-"; none for empty text, any other character or the words inf and nan. A value
/// beyond the double range reads as an infinity, one too small as a zero of its sign.
std::optional<double> parse(std::string_view text);

} // namespace tarvik::NumberText
