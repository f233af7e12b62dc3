#pragma once

#include "interchange/DfmValue.h"

#include <optional>
#include <string_view>

namespace tarvik::KalmetColors {

/// The form-text value of a visualisation colour: "var(--ov-name)" looked up in the theme of
/// the style (ISA-101 or the default), "#rrggbb" as one of the sixteen named colours (clRed)
/// or as the integer blue × 65536 + green × 256 + red; none for anything else.
std::optional<DfmValue> value(std::optional<std::string_view> text, bool isa);

} // namespace tarvik::KalmetColors
