#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tarvik {

/// Writes whole files so that a reader sees either the old content or the new one, never a part:
/// the bytes go to a new temporary file in the same folder, are flushed to the disk, and the
/// temporary file is then renamed over the target. A writer killed before the rename leaves its
/// temporary file behind; those are removed once they are old enough that no writer can still
/// be at work on them.
class AtomicFile {
public:
    /// A temporary file of write() last changed longer ago than this is a leftover.
    static constexpr std::chrono::minutes leftoverAge{10};

    /// Replaces the file at path with the bytes; an empty error code on success, else what the
    /// system reported (the target is then left as it was and no temporary file remains). The
    /// leftovers of earlier writes of that same target go too. Writers at work on the same
    /// target, or leftovers too young to go, never make it fail.
    [[nodiscard]] static std::error_code write(const std::filesystem::path& path,
                                               std::string_view bytes);
    /// The same steps through a temporary file of the caller's choosing, which must not exist
    /// yet and is created with the given rights; an existing one fails with
    /// `std::errc::file_exists` and is left alone.
    [[nodiscard]] static std::error_code writeThrough(const std::filesystem::path& temporary,
                                                      const std::filesystem::path& path,
                                                      std::string_view bytes, unsigned mode);
    /// Creates the file, which must not exist yet, with the given rights, writes the bytes and
    /// flushes them to the disk; what the system reported on failure, when a file created here
    /// is removed again (an existing one fails with `std::errc::file_exists` and is left alone).
    [[nodiscard]] static std::error_code writeNew(const std::filesystem::path& path,
                                                  std::string_view bytes, unsigned mode);
    /// Removes the leftovers of write() in the folder and every folder below it, whatever
    /// their target; other files, younger temporary files and symbolic links stay.
    static void removeLeftovers(const std::filesystem::path& folder);
};

} // namespace tarvik
