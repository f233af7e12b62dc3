#pragma once

#include <string>
#include <string_view>

namespace tarvik {

/// Windows-1250 bytes as UTF-8 text.
std::string cp1250ToUtf8(std::string_view bytes);
/// UTF-8 text as Windows-1250 bytes; characters the code page lacks (and broken UTF-8) become "?".
std::string utf8ToCp1250(std::string_view text);

} // namespace tarvik
