/*
 * Translates between tag value types and their texts through one table, so both directions agree.
 * Texts must match exactly, including case.
 */
#include "visualisation/OrvaneDeviceType.h"

#include <array>
#include <utility>

namespace tarvik {

namespace {

constexpr std::array<std::pair<OrvaneDeviceType, std::string_view>, 4> texts{{
    {OrvaneDeviceType::boolean, "bool"},
    {OrvaneDeviceType::integer, "int"},
    {OrvaneDeviceType::longInt, "long"},
    {OrvaneDeviceType::floating, "float"},
}};

} // namespace

std::string_view orvaneDeviceTypeText(OrvaneDeviceType type) {
    for (const auto& [known, text] : texts) {
        if (known == type) {
            return text;
        }
    }
    // Reached only by an enum value outside the table, such as one made by a cast.
    return "int";
}

std::optional<OrvaneDeviceType> orvaneDeviceTypeFrom(std::string_view text) {
    for (const auto& [known, name] : texts) {
        if (name == text) {
            return known;
        }
    }
    return std::nullopt;
}

} // namespace tarvik
