#include "ai/PlanValue.h"

#include "ai/PlanNumber.h"
#include "ai/PlanText.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

namespace {

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (folded != lower[i]) {
            return false;
        }
    }
    return true;
}

/// "+1F", "-1f" or "1F" as a signed 64-bit integer; nothing for anything else.
std::optional<std::int64_t> signedHex(std::string_view digits) {
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > maxPositive + 1) {
            return std::nullopt;
        }
        return magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

} // namespace

std::string PlanValue::description() const {
    if (kind == Kind::Number) {
        return PlanNumber::text(numberValue);
    }
    const std::string_view trimmed = PlanText::trimmedBlanks(textValue);
    if (equalsIgnoringAsciiCase(trimmed, "true")) {
        return "1";
    }
    if (equalsIgnoringAsciiCase(trimmed, "false")) {
        return "0";
    }
    if (trimmed.starts_with("0x")) {
        if (const std::optional<std::int64_t> value = signedHex(trimmed.substr(2))) {
            return std::to_string(*value);
        }
    }
    return std::string(trimmed);
}

bool operator==(const PlanValue& a, const PlanValue& b) {
    if (a.kind != b.kind) {
        return false;
    }
    return a.kind == PlanValue::Kind::Number ? a.numberValue == b.numberValue
                                             : a.textValue == b.textValue;
}

} // namespace tarvik
