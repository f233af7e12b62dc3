#pragma once

#include <optional>
#include <string_view>

namespace tarvik {

/// The value type of a field-device tag; it decides how many registers or bytes the tag takes.
enum class OrvaneDeviceType { boolean, integer, longInt, floating };

/// "bool", "int", "long" or "float".
std::string_view orvaneDeviceTypeText(OrvaneDeviceType type);
/// The type of one of those four texts; none for any other text.
std::optional<OrvaneDeviceType> orvaneDeviceTypeFrom(std::string_view text);

} // namespace tarvik
