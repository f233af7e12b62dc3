#include "PrivateFile.h"

#include "AtomicFile.h"
#include "Uuid.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace tarvik {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Folders made here are the owner's alone; an existing folder keeps the rights it has.
std::error_code makeFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return {};
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return {};
    }
    if (const auto parent = folder.parent_path(); parent != folder) {
        if (const auto made = makeFolders(parent)) {
            return made;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return lastError();
    }
    return {};
}

} // namespace

std::error_code PrivateFile::writeAtomically(std::string_view bytes,
                                             const std::filesystem::path& path,
                                             std::string_view prefix) {
    const std::filesystem::path folder = path.parent_path();
    // A failure here shows up as the failed creation below, which is the one that counts.
    (void)makeFolders(folder);
    return AtomicFile::writeThrough(folder / (std::string(prefix) + newUuidText()), path, bytes,
                                    0600);
}

} // namespace tarvik
