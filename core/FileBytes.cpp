/*
 * Reads until end of file instead of asking for the size first, so files that report no size are
 * read whole too.
 */
#include "FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvik {

std::error_code FileBytes::read(const std::filesystem::path& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The error is taken before close(), which may overwrite errno.
            const std::error_code error(errno, std::generic_category());
            ::close(fd);
            bytes.clear();
            return error;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return {};
}

} // namespace tarvik
