#include "simulator/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tarvik::NumberText {

namespace {

// Wide enough for any double in fixed notation with the largest decimals callers ask for.
constexpr int maxDecimals = 100;
using Buffer = std::array<char, 512>;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Whether a number text that does not fit a double is large (true) or tiny: the position of
/// its first significant digit relative to the point, plus the exponent.
bool isOverflow(std::string_view text) {
    long long magnitude = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            seenPoint = true;
        } else if (isDigit(c)) {
            seenDigit = seenDigit || c != '0';
            if (!seenPoint && seenDigit) {
                ++magnitude;
            } else if (seenPoint && !seenDigit) {
                --magnitude;
            }
        }
    }
    if (i + 1 >= text.size()) {
        return magnitude > 0;
    }
    std::string_view digits = text.substr(i + 1);
    const bool negativeExponent = digits.front() == '-';
    if (digits.front() == '+' || digits.front() == '-') {
        digits.remove_prefix(1);
    }
    long long exponent = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc()) {
        // An exponent beyond 64 bits decides alone.
        return !negativeExponent;
    }
    return magnitude + (negativeExponent ? -exponent : exponent) > 0;
}

} // namespace

std::string general(double value, int significant) {
    Buffer buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                      std::chars_format::general, std::clamp(significant, 1, maxDecimals));
    return std::string(buffer.data(), result.ptr);
}

std::string fixed(double value, int decimals) {
    Buffer buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                      std::clamp(decimals, 0, maxDecimals));
    if (result.ec != std::errc()) {
        // Only a value of more than 400 digits gets here; the exponent form says the same.
        return general(value);
    }
    return std::string(buffer.data(), result.ptr);
}

std::optional<double> parse(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign; plain numbers start so.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (result.ptr != end) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        value = isOverflow(text) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace tarvik::NumberText
