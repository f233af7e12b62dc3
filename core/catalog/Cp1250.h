#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// Windows-1250 bytes as UTF-8 text.
std::string cp1250ToUtf8(std::string_view bytes);
/// Windows-1250 bytes as UTF-8 text, or none when a byte is one of the five the code page leaves
/// undefined (0x81, 0x83, 0x88, 0x90, 0x98), which the lenient form maps to control characters.
std::optional<std::string> cp1250ToUtf8Strict(std::string_view bytes);
/// UTF-8 text as Windows-1250 bytes; characters the code page lacks (and broken UTF-8) become "?".
std::string utf8ToCp1250(std::string_view text);

} // namespace tarvik
