#pragma once

#include <cstdint>
#include <filesystem>

namespace tarvik {

/// Unpacks a release archive (.tar.gz) into a folder, refusing everything that could reach
/// beyond it or flood the disk: absolute paths, "..", links that leave the archive's top
/// folder, devices, pipes and sockets, more than a gibibyte of content or more than 100 000
/// entries.
class ArchiveUnpacker {
public:
    static constexpr std::int64_t maxBytes = std::int64_t(1) << 30;
    static constexpr int maxEntries = 100000;

    /// Throws UpdateError "Archiv s novou verzí se nepodařilo rozbalit."; what was unpacked
    /// until then stays for the caller to remove.
    static void unpack(const std::filesystem::path& archive, const std::filesystem::path& folder);
};

} // namespace tarvik
