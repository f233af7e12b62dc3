#include "AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace tarvik {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Hidden, so that folder listings do not show half-written files, and random, so that two
// writers of the same target never share a temporary file.
std::filesystem::path temporaryPath(const std::filesystem::path& target) {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 16; ++i) {
        suffix += digits[random() % 16];
    }
    return target.parent_path() / ("." + target.filename().string() + ".tmp-" + suffix);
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

// Without this the rename itself may be lost on a power cut, leaving the old file.
void syncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::error_code AtomicFile::write(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code error = std::make_error_code(std::errc::file_exists);
    for (int attempt = 0; attempt < 8 && error == std::errc::file_exists; ++attempt) {
        error = writeThrough(temporaryPath(path), path, bytes, 0666);
    }
    return error;
}

std::error_code AtomicFile::writeThrough(const std::filesystem::path& temporary,
                                         const std::filesystem::path& path,
                                         std::string_view bytes, unsigned mode) {
    // The rights are set in the creating call: there is no moment with wider ones.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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
    syncFolder(path.parent_path());
    return {};
}

} // namespace tarvik
