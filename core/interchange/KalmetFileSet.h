#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::KalmetFileSet {

/// Writes the bytes into a new file at that temporary path; false when that fails.
using Writer = std::function<bool(const std::filesystem::path& temporary, std::string_view bytes)>;

/// Creates the file (it must not exist yet), writes the bytes and flushes them to the disk.
bool writeNew(const std::filesystem::path& temporary, std::string_view bytes);

/// Writes files that belong together so that none of the targets changes unless all can: every
/// file goes to a temporary file beside its target first, and only once all are complete are
/// they renamed over their targets. A failure removes the temporary files; false then.
bool write(const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
           const Writer& writer = writeNew);

} // namespace tarvik::KalmetFileSet
