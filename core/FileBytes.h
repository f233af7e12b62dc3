#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvik {

/// Reads whole files for the program's own use, telling why when it cannot: the reading
/// counterpart of AtomicFile.
class FileBytes {
public:
    /// The whole content of the file at path into bytes; an empty error code on success, else
    /// what the system reported (bytes are then empty).
    [[nodiscard]] static std::error_code read(const std::filesystem::path& path,
                                              std::string& bytes);
};

} // namespace tarvik
