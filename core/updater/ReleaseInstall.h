#pragma once

#include <filesystem>
#include <optional>

namespace tarvik {

/// Where a release install keeps its versions: a folder R with `releases/<version>/` and a
/// symbolic link `current` to the one that runs (and `previous` to the one before, for going
/// back). A build from source is none and cannot replace itself.
struct ReleaseInstall {
    /// The folder R.
    std::filesystem::path root;
    /// The running release, R/releases/<version>.
    std::filesystem::path release;

    std::filesystem::path releases() const { return root / "releases"; }
    std::filesystem::path current() const { return root / "current"; }
    std::filesystem::path previous() const { return root / "previous"; }

    /// The install the program at `executable` belongs to: it lies in R/releases/<v>/bin/ and
    /// R/current resolves to R/releases/<v>. None for any other place.
    static std::optional<ReleaseInstall> locate(const std::filesystem::path& executable);
    /// The running program's own (/proc/self/exe).
    static std::filesystem::path runningExecutable();
    /// The shipped resources of a release beside the program's bin/ folder (share/tarvik), when
    /// that folder exists.
    static std::optional<std::filesystem::path>
    resourceFolder(const std::filesystem::path& executable);
};

} // namespace tarvik
