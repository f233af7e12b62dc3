#include "AppData.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace tarvik {

namespace {

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    // A service started without HOME still has an entry in the user database.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return std::filesystem::current_path();
}

std::filesystem::path xdgHome(const char* variable, const std::filesystem::path& fallback) {
    // Relative values are to be ignored: they would depend on the current folder.
    if (const char* xdg = std::getenv(variable); xdg && *xdg) {
        std::filesystem::path path(xdg);
        if (path.is_absolute()) {
            return path;
        }
    }
    return homeDirectory() / fallback;
}

} // namespace

std::filesystem::path configHome() {
    return xdgHome("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path appDataLocation() {
    return xdgHome("XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "Tarvik";
}

std::filesystem::path appCacheLocation() {
    return xdgHome("XDG_CACHE_HOME", ".cache") / "Tarvik";
}

std::filesystem::path appDataDirectory() {
    auto directory = appDataLocation();
    std::error_code ignored;
    // A folder that cannot be made shows up as a failed write later, where it can be reported.
    std::filesystem::create_directories(directory, ignored);
    return directory;
}

} // namespace tarvik
