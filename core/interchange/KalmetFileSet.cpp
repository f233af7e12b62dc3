#include "interchange/KalmetFileSet.h"

#include "Uuid.h"

#include <fcntl.h>
#include <unistd.h>

namespace tarvik::KalmetFileSet {

bool writeNew(const std::filesystem::path& temporary, std::string_view bytes) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool write(const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
           const Writer& writer) {
    std::vector<std::filesystem::path> temporaries;
    const auto removeTemporaries = [&temporaries] {
        for (const auto& temporary : temporaries) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    };
    for (const auto& [target, bytes] : files) {
        std::filesystem::path temporary = target;
        temporary += ".tarvik-" + newUuidText() + ".tmp";
        temporaries.push_back(temporary);
        if (!writer(temporary, bytes)) {
            removeTemporaries();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        std::filesystem::rename(temporaries[i], files[i].first, error);
        if (error) {
            // The files renamed so far already stand; the rest stay as they were.
            temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
            removeTemporaries();
            return false;
        }
    }
    return true;
}

} // namespace tarvik::KalmetFileSet
