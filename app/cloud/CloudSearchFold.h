#pragma once

#include <string>
#include <string_view>

namespace tarvik {

/// The form in which the cloud window compares a search text with names and profiles: UTF-8
/// decomposed, combining marks dropped and case folded, so that "skola" finds "Škola". A
/// folded text contains another exactly when its bytes do.
std::string foldedForSearch(std::string_view text);

} // namespace tarvik
