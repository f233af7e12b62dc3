#pragma once

#include "macros/CustomBlockToken.h"

#include <string_view>
#include <vector>

namespace tarvik::CustomBlock {

/// Splits custom-block source text (UTF-8) into tokens with their lines, in source order.
/// Blanks and comments give no tokens. Throws CodeError at the first character that starts no
/// valid token; no partial list is returned.
std::vector<TokenEntry> tokenize(std::string_view source);

} // namespace tarvik::CustomBlock
