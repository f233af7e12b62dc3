#pragma once

#include "updater/ReleaseInstall.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvik {

/// Puts a downloaded, checked release archive into the release install beside the running
/// one and switches `current` to it in one step; the relaunch helper then starts it once this
/// process has ended. No failure touches the running release or `current`.
class ReleaseInstaller {
public:
    /// The desktop entry's id, which `release.json` of every release names.
    static constexpr const char* releaseID = "cz.holtwane.Tarvik";

    struct Options {
        /// The install the program runs from; none for a build from source.
        std::optional<ReleaseInstall> install;
        /// The running program, named when the install cannot replace itself.
        std::filesystem::path executable;
        /// Shows the folder of the downloaded archive, for installing it by hand.
        std::function<void(const std::filesystem::path&)> openFolder;
        /// Starts the relaunch helper from its argument list; -1 with errno when it cannot.
        std::function<pid_t(const std::vector<std::string>&)> startHelper;
        /// "0" starts the new release after the quit; tests pass "1".
        std::string relaunchSwitch = "0";
        pid_t process = 0;
    };

    explicit ReleaseInstaller(Options options);

    /// Throws UpdateError with the step's Czech message, or Error for a file operation or a
    /// helper that did not start.
    void installArchive(const std::filesystem::path& archive, const std::string& version) const;

private:
    /// Unpacks into the staging folder and returns the checked release folder inside it.
    std::filesystem::path stage(const std::filesystem::path& archive,
                                const std::filesystem::path& staging,
                                const std::string& version) const;
    /// Puts the staged release at releases/<version>; the old folder of that name, moved
    /// aside, when there was one.
    std::optional<std::filesystem::path> place(const std::filesystem::path& staged,
                                               const std::filesystem::path& target) const;
    void switchCurrent(const std::string& version) const;
    void pruneReleases(const std::string& version) const;

    Options m_options;
};

} // namespace tarvik
