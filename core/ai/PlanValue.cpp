/*
 * Gives plan constants their canonical text and compares them. The two do not use the same notion
 * of sameness: description normalises a text, while operator== looks at the stored payload. The
 * texts "true" and "1" are therefore unequal although both are described as "1".
 */
#include "ai/PlanValue.h"

#include "ai/PlanNumber.h"
#include "ai/PlanText.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

namespace {

// Folds only the first argument, so the second must already be in lower case.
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
        // "0x1F" becomes "31". When parseHex gives no value the trimmed text is returned as it is,
        // and so is a text starting with "0X".
        if (const std::optional<std::int64_t> value = parseHex(trimmed.substr(2))) {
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
