#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

/// The whole text as a decimal integer of 64 bits: an optional "+" or "-" and digits, nothing
/// else (no blanks); none when it is anything else or does not fit.
std::optional<std::int64_t> decimalInt(std::string_view text);

} // namespace tarvik
