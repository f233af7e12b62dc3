#include "AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <random>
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
// The numbered temporary places of one target; a writer that finds them all taken writes through
// a name drawn at random instead.
constexpr unsigned slotCount = 16;

std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + std::string(temporaryMark);
}

// Hidden, so that folder listings do not show half-written files. Each target has a few numbered
// slots, taken with an exclusive create, so that two writers never share a temporary file and a
// writer finds the leftovers of its target by name instead of listing the whole folder.
fs::path temporaryPath(const fs::path& target, std::uint64_t number) {
    std::string suffix(suffixLength, '0');
    for (std::size_t i = suffixLength; number != 0; number /= 16) {
        suffix[--i] = suffixDigits[number % 16];
    }
    return target.parent_path() / (temporaryPrefix(target) + suffix);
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

// Removes the leftovers among the entries that `it` lists whose names start with the prefix, once
// the listing is done: removing while listing could make the listing skip entries.
template <typename Iterator>
void removeListedLeftovers(Iterator it, std::error_code& error, std::string_view prefix) {
    const fs::file_time_type now = fs::file_time_type::clock::now();
    std::vector<fs::path> leftovers;
    for (const Iterator end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix) && isLeftover(*it, now)) {
            leftovers.push_back(it->path());
        }
    }
    for (const fs::path& path : leftovers) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

// Only once every slot is taken: writers killed in a row may have left leftovers of drawn names,
// which the slots never find.
void sweepLeftoversOf(const fs::path& target) {
    std::error_code error;
    const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
    removeListedLeftovers(fs::directory_iterator(folder, error), error, temporaryPrefix(target));
}

// A place outside the slots, so that no number of killed writers can make a write fail; a name
// that happens to exist already is drawn again.
std::error_code writeThroughDrawnName(const fs::path& target, std::string_view bytes) {
    constexpr int draws = 8;
    std::random_device random;
    std::uniform_int_distribution<std::uint64_t> draw(slotCount);
    std::error_code error;
    for (int i = 0; i < draws && (i == 0 || error == std::errc::file_exists); ++i) {
        error = AtomicFile::writeThrough(temporaryPath(target, draw(random)), target, bytes, 0666);
    }
    return error;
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
    for (unsigned slot = 0; slot < slotCount; ++slot) {
        const std::error_code error = writeThrough(temporaryPath(path, slot), path, bytes, 0666);
        if (error != std::errc::file_exists) {
            return error;
        }
    }
    sweepLeftoversOf(path);
    return writeThroughDrawnName(path, bytes);
}

void AtomicFile::removeLeftovers(const fs::path& folder) {
    constexpr auto options = fs::directory_options::skip_permission_denied;
    std::error_code error;
    removeListedLeftovers(fs::recursive_directory_iterator(folder, options, error), error, "");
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
