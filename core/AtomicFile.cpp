#include "AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvik {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

namespace fs = std::filesystem;

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::string_view suffixDigits = "0123456789abcdef";
constexpr std::size_t suffixLength = 16;
// More writers of one target at once than this are refused with `std::errc::file_exists`.
constexpr unsigned slotCount = 16;

// Hidden, so that folder listings do not show half-written files. Each target has a few numbered
// slots, taken with an exclusive create, so that two writers never share a temporary file and a
// writer finds the leftovers of its target by name instead of listing the whole folder.
fs::path temporaryPath(const fs::path& target, unsigned slot) {
    std::string suffix(suffixLength, '0');
    for (std::size_t i = suffixLength; slot != 0; slot /= 16) {
        suffix[--i] = suffixDigits[slot % 16];
    }
    return target.parent_path() /
           ("." + target.filename().string() + std::string(temporaryMark) + suffix);
}

// Whether `name` has the form of temporaryPath()'s names (earlier versions drew the suffix at
// random, so any suffix of the right digits counts).
bool isTemporaryName(std::string_view name) {
    if (name.size() < 2 + temporaryMark.size() + suffixLength || name.front() != '.') {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - suffixLength);
    name.remove_suffix(suffixLength);
    return name.ends_with(temporaryMark) && suffix.find_first_not_of(suffixDigits) == suffix.npos;
}

// A temporary file of this naming, not touched for leftoverAge. Links are never followed.
bool isLeftover(const fs::directory_entry& entry, fs::file_time_type now) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    if (!isTemporaryName(name) || !entry.is_regular_file(error) || entry.is_symlink(error)) {
        return false;
    }
    const fs::file_time_type changed = entry.last_write_time(error);
    return !error && now - changed > AtomicFile::leftoverAge;
}

void removeAll(const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

// Failures are absorbed: a leftover that cannot go now goes on a later write.
void removeLeftoversOf(const fs::path& target) {
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (unsigned slot = 0; slot < slotCount; ++slot) {
        std::error_code error;
        const fs::directory_entry entry(temporaryPath(target, slot), error);
        if (!error && isLeftover(entry, now)) {
            fs::remove(entry.path(), error);
        }
    }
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
    if (path.filename().empty()) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    // Leftovers go first, so that the slots they held are free again.
    removeLeftoversOf(path);
    std::error_code error = std::make_error_code(std::errc::file_exists);
    for (unsigned slot = 0; slot < slotCount && error == std::errc::file_exists; ++slot) {
        error = writeThrough(temporaryPath(path, slot), path, bytes, 0666);
    }
    return error;
}

void AtomicFile::removeLeftovers(const fs::path& folder) {
    const fs::file_time_type now = fs::file_time_type::clock::now();
    std::vector<fs::path> leftovers;
    std::error_code error;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        if (isLeftover(*it, now)) {
            leftovers.push_back(it->path());
        }
    }
    removeAll(leftovers);
}

std::error_code AtomicFile::writeNew(const std::filesystem::path& path, std::string_view bytes,
                                     unsigned mode) {
    // The rights are set in the creating call: there is no moment with wider ones.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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
    if (error) {
        ::unlink(path.c_str());
    }
    return error;
}

std::error_code AtomicFile::writeThrough(const std::filesystem::path& temporary,
                                         const std::filesystem::path& path,
                                         std::string_view bytes, unsigned mode) {
    if (std::error_code error = writeNew(temporary, bytes, mode)) {
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::error_code error = lastError();
        ::unlink(temporary.c_str());
        return error;
    }
    syncFolder(path.parent_path());
    return {};
}

} // namespace tarvik
