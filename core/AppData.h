#pragma once

#include <filesystem>

namespace tarvik {

/// The application's data folder, $XDG_DATA_HOME/Tarvik (by default ~/.local/share/Tarvik),
/// created when missing. Everything the program keeps for the user between runs lives below it.
std::filesystem::path appDataDirectory();

/// The same folder without creating it: for writers that make it with rights of their own.
std::filesystem::path appDataLocation();

/// The user's configuration folder, $XDG_CONFIG_HOME (by default ~/.config), not created: the
/// settings and the desktop's autostart entries live below it.
std::filesystem::path configHome();

/// The application's cache folder, $XDG_CACHE_HOME/Tarvik (by default ~/.cache/Tarvik), not
/// created: what can be fetched again (downloaded updates).
std::filesystem::path appCacheLocation();

} // namespace tarvik
