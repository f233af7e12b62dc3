/*
 * Works out the resource folder anew on each call, so a later change applies from the next lookup.
 * The environment variable is read first and outranks the stored path, which a mutex guards.
 */
#include "Resources.h"

#include <cstdlib>
#include <mutex>

namespace tarvik {

namespace {

std::mutex& directoryLock() {
    static std::mutex lock;
    return lock;
}

std::filesystem::path& chosenDirectory() {
    static std::filesystem::path directory;
    return directory;
}

} // namespace

std::filesystem::path resourceDirectory() {
    if (const char* fromEnvironment = std::getenv("TARVIK_RESOURCE_DIR");
        fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
    std::lock_guard guard(directoryLock());
    // An empty path counts as not set, so storing one brings back the build's own folder.
    if (!chosenDirectory().empty()) {
        return chosenDirectory();
    }
    return TARVIK_SOURCE_RESOURCE_DIR;
}

void setResourceDirectory(const std::filesystem::path& directory) {
    std::lock_guard guard(directoryLock());
    chosenDirectory() = directory;
}

std::filesystem::path resourcePath(std::string_view name) {
    return resourceDirectory() / std::string(name);
}

} // namespace tarvik
