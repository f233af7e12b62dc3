#pragma once

#include <filesystem>

namespace tarvik {

/// Where example projects are written: "tarvik-ukazky" in the user's runtime folder
/// ($XDG_RUNTIME_DIR), or, without one, in the program's folder of the user's cache
/// ($XDG_CACHE_HOME/Tarvik, by default ~/.cache/Tarvik). Never the shared /tmp, where
/// another user could have made the folder first.
std::filesystem::path exampleFolder();

} // namespace tarvik
