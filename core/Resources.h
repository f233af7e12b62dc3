#pragma once

#include <filesystem>
#include <string_view>

namespace tarvik {

/// Where the shipped resources (block catalog, board profiles, examples, pages) live:
/// $TARVIK_RESOURCE_DIR when set, else the folder the program set at start, else the
/// source tree's resources folder of this build.
std::filesystem::path resourceDirectory();
void setResourceDirectory(const std::filesystem::path& directory);
/// A file inside the resource folder.
std::filesystem::path resourcePath(std::string_view name);

} // namespace tarvik
