/*
 * Works out from a program's path and the links on disk which install and which resources belong
 * to it. Both lookups resolve symbolic links first and then climb two folders up from the program.
 * They answer with nothing when the layout or a file query does not fit.
 */
#include "updater/ReleaseInstall.h"

namespace tarvik {

std::optional<ReleaseInstall> ReleaseInstall::locate(const std::filesystem::path& executable) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::weakly_canonical(executable, error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path bin = program.parent_path();
    const std::filesystem::path release = bin.parent_path();
    const std::filesystem::path releases = release.parent_path();
    // For /opt/t/releases/1.4.0/bin/tarvik the release is /opt/t/releases/1.4.0 and the root
    // /opt/t. Names with a leading dot belong to the installer's staging and set-aside folders,
    // not to a release.
    if (bin.filename() != "bin" || releases.filename() != "releases" ||
        release.filename().empty() || release.filename().string().starts_with('.')) {
        return std::nullopt;
    }
    ReleaseInstall install{.root = releases.parent_path(), .release = release};
    if (!std::filesystem::is_symlink(install.current(), error)) {
        return std::nullopt;
    }
    const std::filesystem::path current = std::filesystem::canonical(install.current(), error);
    if (error || current != release) {
        return std::nullopt;
    }
    return install;
}

std::filesystem::path ReleaseInstall::runningExecutable() {
    std::error_code error;
    // An unreadable link gives an empty path; the error is dropped.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::optional<std::filesystem::path>
ReleaseInstall::resourceFolder(const std::filesystem::path& executable) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::weakly_canonical(executable, error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path folder = program.parent_path().parent_path() / "share" / "tarvik";
    if (program.parent_path().filename() != "bin" ||
        !std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

} // namespace tarvik
