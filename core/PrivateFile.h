#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tarvik {

/// Writes files only their owner may read (the account's session, caches of the account's
/// data): missing folders are made 0700, the bytes go to a new 0600 temporary file beside the
/// target, are flushed to the disk and renamed over it, so a reader sees the old or the new
/// content and nobody else ever sees either.
class PrivateFile {
public:
    /// The temporary file is named prefix + a new upper-case UUID (".tmp-" by default); an
    /// empty error code on success, else what the system reported (the target is then left as
    /// it was and no temporary file remains).
    [[nodiscard]] static std::error_code writeAtomically(std::string_view bytes,
                                                         const std::filesystem::path& path,
                                                         std::string_view prefix = ".tmp-");
};

} // namespace tarvik
