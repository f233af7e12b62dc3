#include "addons/ExampleFolder.h"

#include <cstdlib>
#include <optional>

namespace tarvik {

namespace {

/// The variable's value when it is an absolute path; relative values are ignored, as the base
/// directory rules ask.
std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    return path.is_absolute() ? std::optional(path) : std::nullopt;
}

} // namespace

std::filesystem::path exampleFolder() {
    if (const auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) {
        return *runtime / "tarvik-ukazky";
    }
    std::filesystem::path cache;
    if (const auto configured = absoluteVariable("XDG_CACHE_HOME")) {
        cache = *configured;
    } else {
        const char* home = std::getenv("HOME");
        cache = std::filesystem::path(home != nullptr ? home : "") / ".cache";
    }
    return cache / "Tarvik" / "tarvik-ukazky";
}

} // namespace tarvik
