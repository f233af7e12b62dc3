#include "PrivateFile.h"

#include "Uuid.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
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
    const std::filesystem::path temporary = folder / (std::string(prefix) + newUuidText());
    // The rights are set in the creating call: there is no moment in which others may read.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return lastError();
    }
    std::error_code error = writeAll(fd, bytes);
    if (!error && ::fsync(fd) != 0) {
        error = lastError();
    }
    if (::close(fd) != 0 && !error) {
        error = lastError();
    }
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = lastError();
    }
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        // Without this the rename itself may be lost on a power cut.
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace tarvik
