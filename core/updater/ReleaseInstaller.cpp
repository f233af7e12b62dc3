/*
 * Turns a downloaded archive into the release that `current` names. installArchive() runs the
 * steps in a fixed order: stage() unpacks and checks inside a hidden folder under releases/,
 * place() renames the result to its version, switchCurrent() moves the links, pruneReleases()
 * deletes releases that are no longer needed, and the relaunch helper starts last. If `current`
 * cannot be moved, the renames are undone before the error goes on. The steps share m_options, and
 * those after the first test in installArchive() rely on its install being set.
 */
#include "updater/ReleaseInstaller.h"

#include "FileBytes.h"
#include "SystemErrorText.h"
#include "Uuid.h"
#include "updater/ArchiveUnpacker.h"
#include "updater/RelaunchHelper.h"
#include "updater/UpdateError.h"
#include "updater/UpdateRelease.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <set>
#include <unistd.h>

namespace tarvik {

namespace {

const char* const kWrongRelease = "V archivu není očekávaná verze Tarviku.";
const char* const kNotPlaced = "Novou verzi se nepodařilo zkopírovat.";

/// Removes a folder when it goes out of scope, whatever happened; best effort.
class RemovedLater {
public:
    explicit RemovedLater(std::filesystem::path path) : m_path(std::move(path)) {}
    ~RemovedLater() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    RemovedLater(const RemovedLater&) = delete;
    RemovedLater& operator=(const RemovedLater&) = delete;

private:
    std::filesystem::path m_path;
};

bool namesRelease(const std::filesystem::path& file, const std::string& version) {
    std::error_code error;
    // The status is taken without following links, so a link named release.json fails. Sizes up to
    // 65536 bytes pass; file_size reports a failure as the largest number, which is refused as
    // well.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) ||
        std::filesystem::file_size(file, error) > 64 * 1024 || error) {
        return false;
    }
    std::string bytes;
    if (FileBytes::read(file, bytes)) {
        return false;
    }
    const nlohmann::json record = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // Text that is not JSON, a value that is no object and a missing or non-text member all give
    // no value here, which equals neither the id nor the version, so the check ends in false.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        if (!record.is_object() || !record.contains(key) || !record[key].is_string()) {
            return std::nullopt;
        }
        return record[key].get<std::string>();
    };
    return text("id") == ReleaseInstaller::releaseID && text("version") == version;
}

bool isProgram(const std::filesystem::path& file) {
    std::error_code error;
    // Unlike namesRelease(), this follows links: the path has to end at a regular file that its
    // owner may execute.
    const auto status = std::filesystem::status(file, error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_exec) !=
               std::filesystem::perms::none;
}

/// Points `link` at `target` in one step: a new link beside it is renamed over it, so the
/// name never goes missing and never points halfway.
std::error_code replaceLink(const std::filesystem::path& link,
                            const std::filesystem::path& target) {
    // For `current` the name is ".current-" plus a UUID. It has to lie in the same folder, because
    // a rename replaces the old link in one step only within one file system.
    const std::filesystem::path fresh =
        link.parent_path() / ("." + link.filename().string() + "-" + newUuidText());
    std::error_code error;
    std::filesystem::create_symlink(target, fresh, error);
    if (!error) {
        std::filesystem::rename(fresh, link, error);
    }
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
    }
    return error;
}

} // namespace

ReleaseInstaller::ReleaseInstaller(Options options) : m_options(std::move(options)) {}

void ReleaseInstaller::installArchive(const std::filesystem::path& archive,
                                      const std::string& version) const {
    const std::optional<ReleaseInstall>& install = m_options.install;
    // The links live in R itself: both folders must take new names.
    if (!install || ::access(install->releases().c_str(), W_OK) != 0 ||
        ::access(install->root.c_str(), W_OK) != 0) {
        if (m_options.openFolder) {
            m_options.openFolder(archive.parent_path());
        }
        const std::filesystem::path folder =
            install ? install->root : m_options.executable.parent_path();
        throw UpdateError("Tarvik ve složce " + folder.string() +
                          " se nedá aktualizovat sám. Stažený archiv je otevřený ve správci "
                          "souborů – nainstaluj ho ručně.");
    }
    // The version names a folder next to the running one: nothing but numbers and dots.
    if (!isReleaseVersion(version)) {
        throw UpdateError(kWrongRelease);
    }
    const std::filesystem::path staging = install->releases() / (".staging-" + newUuidText());
    std::error_code error;
    // create_directory returns false without an error when the folder already exists, hence the
    // substitute code below.
    if (!std::filesystem::create_directory(staging, error)) {
        throw Error(systemErrorText(error ? error : std::make_error_code(std::errc::file_exists)));
    }
    // Built only after the folder was created, so a failed creation removes nothing. It clears
    // what is left of the staging folder on return and on every throw below.
    const RemovedLater stagingGoes(staging);
    const std::filesystem::path staged = stage(archive, staging, version);
    const std::filesystem::path target = install->releases() / version;
    // Set only when something already had the version's name: with 1.4.0 running, installing 1.4.0
    // again moves the running folder aside, while a first install of 1.5.0 gives none.
    const std::optional<std::filesystem::path> replaced = place(staged, target);
    const bool targetRuns = target == install->release;
    try {
        switchCurrent(version);
    } catch (...) {
        // `current` still points where it did; the placed folder goes, the old one comes back.
        if (!targetRuns || replaced) {
            // The new folder goes first, since the old one cannot be renamed onto a folder that
            // has content. Errors of this clean-up are ignored, so the caller sees the exception
            // from switchCurrent().
            std::filesystem::remove_all(target, error);
            if (replaced) {
                std::filesystem::rename(*replaced, target, error);
            }
        }
        throw;
    }
    // The old folder serves only as the way back while the links move; once it is removed, this
    // install can no longer be undone.
    if (replaced) {
        std::filesystem::remove_all(*replaced, error);
    }
    pruneReleases(version);

    // The path goes through `current`, so the helper runs whichever release the link names once
    // this process has ended.
    const std::string program = (install->current() / "bin" / "tarvik").string();
    const auto arguments =
        RelaunchHelper::arguments(m_options.process, program, m_options.relaunchSwitch);
    // The links have moved by now and stay moved: a helper that does not start raises an error but
    // does not undo the install. The callback has to leave its reason in errno.
    if (!m_options.startHelper || m_options.startHelper(arguments) < 0) {
        throw Error(systemErrorText(errno));
    }
}

std::filesystem::path ReleaseInstaller::stage(const std::filesystem::path& archive,
                                              const std::filesystem::path& staging,
                                              const std::string& version) const {
    ArchiveUnpacker::unpack(archive, staging);
    // The archive has to hold a top folder named after the version, such as tarvik-1.5.0. A link
    // of that name fails, because the status does not follow it.
    const std::filesystem::path staged = staging / ("tarvik-" + version);
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(staged, error)) ||
        !namesRelease(staged / "release.json", version) || !isProgram(staged / "bin" / "tarvik")) {
        throw UpdateError(kWrongRelease);
    }
    return staged;
}

std::optional<std::filesystem::path>
ReleaseInstaller::place(const std::filesystem::path& staged,
                        const std::filesystem::path& target) const {
    std::error_code error;
    std::optional<std::filesystem::path> aside;
    // A dangling link under this name counts as well, since the status does not follow it. Moving
    // the old folder aside is needed because a rename cannot replace a folder with content, and
    // staying in the same parent keeps the way back a single rename.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        aside = target.parent_path() / (".old-" + newUuidText());
        std::filesystem::rename(target, *aside, error);
        if (error) {
            throw UpdateError(kNotPlaced);
        }
    }
    std::filesystem::rename(staged, target, error);
    if (error) {
        if (aside) {
            std::error_code ignored;
            std::filesystem::rename(*aside, target, ignored);
        }
        throw UpdateError(kNotPlaced);
    }
    return aside;
}

void ReleaseInstaller::switchCurrent(const std::string& version) const {
    const ReleaseInstall& install = *m_options.install;
    // Relative targets keep the install working when R itself is moved.
    if (const std::error_code error =
            replaceLink(install.current(), std::filesystem::path("releases") / version)) {
        throw Error(systemErrorText(error));
    }
    const std::string old = install.release.filename().string();
    // Reinstalling the running version leaves `previous` alone; otherwise both links would name
    // the same release and there would be nothing to go back to. A failure here is ignored, as
    // `current` has already moved.
    if (old != version) {
        (void)replaceLink(install.previous(), std::filesystem::path("releases") / old);
    }
}

void ReleaseInstaller::pruneReleases(const std::string& version) const {
    const ReleaseInstall& install = *m_options.install;
    // The running release stays too: it is still running, whatever `previous` says.
    std::set<std::filesystem::path> kept{version, install.release.filename()};
    std::error_code error;
    // Relies on switchCurrent() having run, so that the new `previous` is read; of a target like
    // releases/1.4.0 only 1.4.0 is compared.
    const std::filesystem::path previous = std::filesystem::read_symlink(install.previous(), error);
    if (!error) {
        kept.insert(previous.filename());
    }
    std::filesystem::directory_iterator entries(install.releases(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // If 1.4.0 still runs after 1.5.0 was installed and 1.6.0 is installed now, 1.6.0 and
        // 1.4.0 stay and 1.5.0 goes. Hidden leftovers of interrupted installs go too, as does this
        // install's own staging folder, which RemovedLater then finds gone.
        if (!kept.contains(entries->path().filename())) {
            std::error_code ignored;
            std::filesystem::remove_all(entries->path(), ignored);
        }
    }
}

} // namespace tarvik
