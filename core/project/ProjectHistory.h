#pragma once

#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The local history of project versions: one folder per project identity holding the snapshot
/// files and an index.json that lists them. Every operation is serialised by the history's lock;
/// failures of the file system are absorbed and never thrown.
class ProjectHistory {
public:
    using Clock = std::chrono::system_clock;

    /// One stored version.
    struct Version {
        /// The snapshot's file name: the recording time (UTC) as "yyyyMMdd-HHmmss-SSS" + ".qvn".
        std::string id;
        Clock::time_point date;
        std::string note;
        /// The root's NAME.
        std::string name;
        /// Blocks outside macro pages, pages that are not macro pages, bytes of the snapshot.
        std::int64_t blocks = 0;
        std::int64_t pages = 0;
        std::int64_t size = 0;

        bool operator==(const Version&) const = default;
    };

    /// What save() did. `unchanged` and `failed` both store nothing, but callers must tell
    /// "the state equals the newest version" from "the version could not be written".
    enum class SaveOutcome { stored, unchanged, failed };

    /// The outcome of save(); the version is present exactly when it was stored.
    struct SaveResult {
        SaveOutcome outcome = SaveOutcome::failed;
        std::optional<Version> version;
    };

    static constexpr std::size_t defaultLimit = 100;

    explicit ProjectHistory(std::filesystem::path directory, std::size_t limit = defaultLimit);

    /// The history of the process, in the data folder's "History", made on first use.
    static ProjectHistory& shared();

    const std::filesystem::path& directory() const { return m_directory; }
    std::size_t limit() const { return m_limit; }

    /// The versions of that project, newest first; empty when the index is missing or unreadable.
    std::vector<Version> versions(std::string_view projectID) const;
    /// The project stored as that version (either file format); none when it cannot be read.
    std::optional<QvnProject> load(const Version& version, std::string_view projectID) const;
    /// Stores the bytes as the project's newest version, unless they equal the newest one. An
    /// un-noted version younger than mergeInterval is replaced by an un-noted new one; beyond the
    /// limit the oldest un-noted versions go first. The new version is written before anything
    /// is removed, so a failed write loses nothing. The date is the caller's clock.
    SaveResult save(std::string_view bytes, QvnProject& project, std::string_view note,
                    Clock::time_point date, std::chrono::milliseconds mergeInterval);
    /// Removes that version's snapshot and every index entry with its id.
    void remove(const Version& version, std::string_view projectID);

    /// The program differences from the older to the newer project as Czech lines ("+" added,
    /// "−" removed, "~" changed); the single line "Beze změn v programu (jen grafika nebo
    /// nastavení)." when only graphics or settings differ. Neither project is changed.
    static std::vector<std::string> changes(const QvnProject& from, const QvnProject& to,
                                            const CatalogView& catalog);

    /// The folder name of a project identity: UUID text as it is, anything else as the hex of
    /// its SHA-256, so that no identity read from a file can point outside the history.
    static std::string folderName(std::string_view projectID);
    /// True for a well-formed version id; ids from the index are checked before any file use.
    static bool isVersionID(std::string_view id);

private:
    std::vector<Version> readIndex(const std::filesystem::path& folder) const;
    bool writeIndex(const std::filesystem::path& folder, const std::vector<Version>& entries) const;

    std::filesystem::path m_directory;
    std::size_t m_limit;
    mutable std::mutex m_lock;
};

} // namespace tarvik
