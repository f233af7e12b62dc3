#pragma once

#include <string>
#include <string_view>

namespace tarvik {

/// Whether the bytes are valid UTF-8.
bool isUtf8(std::string_view bytes);
/// The bytes as UTF-8 with every broken sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::string_view bytes);
/// The bytes as Unicode scalars, broken sequences replaced by U+FFFD.
std::u32string utf8Scalars(std::string_view bytes);
/// Appends one scalar as UTF-8 (U+FFFD for a value that is no scalar).
void appendUtf8(std::string& out, char32_t scalar);

} // namespace tarvik
