/*
 * Builds program values from pin text, converts them between pin types and formats them for
 * display. Text is parsed to a double first and only then narrowed to the pin's type. Floats and
 * parsed numbers reach the integer types through one saturating 64-bit step, after which the
 * narrowing cast keeps just the low bits.
 */
#include "simulator/SimValue.h"

#include "simulator/NumberText.h"

#include <cmath>
#include <limits>

namespace tarvik {

namespace {

// As a double this is 2^63 - 1024, the largest one below 2^63, so whatever passes both range
// checks fits the cast.
constexpr double int64Limit = 9.223372036854775e18;

std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

double roundHalfEven(double value) {
    const double rounded = std::round(value);
    // Only exact halves get here: 2.5 halves to 1.25, rounds to 1 and doubles to 2. NaN and
    // infinities fail the test and pass through.
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return rounded;
}

std::int64_t saturatingInt(double value) {
    // Must come first: NaN fails both range comparisons and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= int64Limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -int64Limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::int64_t SimValue::roundedFloat(float value) {
    return saturatingInt(roundHalfEven(value));
}

SimValue SimValue::fromText(const std::optional<std::string>& text, PinDataType type) {
    std::string normalized(trimBlanks(text ? std::string_view(*text) : std::string_view("0")));
    for (char& c : normalized) {
        if (c == ',') {
            c = '.';
        }
    }
    const double number = NumberText::parse(normalized).value_or(0.0);
    switch (type) {
    case PinDataType::boolean:
        return SimValue(number != 0.0);
    case PinDataType::floating:
        return SimValue(static_cast<float>(number));
    case PinDataType::longInt:
        return SimValue(static_cast<std::int32_t>(saturatingInt(std::round(number))));
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    // Out-of-range text wraps rather than clamping to 16 bits: 40000 becomes -25536.
    return SimValue(static_cast<std::int16_t>(saturatingInt(std::round(number))));
}

SimValue SimValue::converted(PinDataType type) const {
    switch (type) {
    case PinDataType::boolean:
        return SimValue(truth());
    case PinDataType::longInt:
        return SimValue(longValue());
    case PinDataType::floating:
        return SimValue(floatValue());
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    // A long loses its high half here: 70000 becomes 4464.
    return SimValue(intValue());
}

std::string SimValue::description() const {
    switch (m_type) {
    case PinDataType::boolean:
        return asBool() ? "1" : "0";
    case PinDataType::integer:
        return std::to_string(asInt());
    case PinDataType::longInt:
        return std::to_string(asLong());
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    const double value = asFloat();
    // NaN fails the first test and infinities the second, so both take the general format.
    if (value == std::round(value) && std::fabs(value) < 10000000.0) {
        return NumberText::fixed(value, 0);
    }
    return NumberText::general(value);
}

} // namespace tarvik
