/*
 * Parses with std::from_chars, which takes "-" but not "+", so a leading plus is removed first;
 * success requires that the whole text was consumed.
 */
#include "interchange/DecimalInt.h"

#include <charconv>

namespace tarvik {

std::optional<std::int64_t> decimalInt(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Otherwise "+-5" would read as -5.
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace tarvik
