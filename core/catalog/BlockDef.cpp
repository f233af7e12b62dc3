/*
 * Turns a pin's default text into a value text that is either the trimmed original or "0".
 */
#include "catalog/BlockDef.h"

#include <charconv>
#include <string_view>

namespace tarvik {

std::string PinDef::initialValue() const {
    std::string_view text = defaultValue;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // from_chars takes no leading plus, so the sign is skipped for the check only: " +5 " yields
    // "+5", while "5V" stops early and yields "0".
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    double number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    bool isNumber = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
    return isNumber ? std::string(text) : std::string("0");
}

} // namespace tarvik
