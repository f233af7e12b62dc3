#pragma once

#include <string>
#include <string_view>

namespace tarvik {

/// The assistant's fixed texts in the resource folder "ai", each read once.
namespace AIResources {

/// The text of "ai/<name>"; throws ResourceError when the file is missing.
const std::string& text(std::string_view name);

} // namespace AIResources

} // namespace tarvik
