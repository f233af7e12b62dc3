#pragma once

#include "account/BackgroundCall.h"
#include "project/QvnProject.h"
#include "service/CloudRecords.h"
#include "service/TarvikIDSession.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvik {

class AccountTimers;
class CloudDocuments;
class TarvikAccount;

/// The signed-in account's cloud projects: the lists the service reports, a local copy of
/// every project opened on this computer with an index of those copies on disk, and the sync
/// state and preview of each project. Main thread only: the service's blocking calls run on
/// the thread pool and their outcomes come back here, so the steps between them keep their
/// order without locks.
class CloudLibrary : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;
    using Project = TarvikIDClient::CloudProject;
    /// Project ids are upper-case UUID text throughout.
    using ProjectID = std::string;

    /// One local copy in the index.
    struct Entry {
        /// The project's name when the copy was last written.
        QString name;
        /// The service's revision of the content in the copy.
        std::int64_t revision = 0;
        /// The 64 lower-case hexadecimal digits of the SHA-256 of the copy's bytes.
        std::string hash;
        /// "<upper-case id>/<file name>", relative to the cloud folder.
        QString file;
        /// The copy's content modification date right after it was written; whole seconds on
        /// disk, exact in memory.
        std::optional<TimePoint> modified;

        bool operator==(const Entry&) const = default;
    };

    /// What the index file holds.
    struct Stored {
        std::optional<ProjectID> owner;
        std::map<ProjectID, Entry> entries;
    };

    /// The sync state of one project as the views show it; a project without one is synced.
    struct SyncState {
        enum class Kind { problem, synced, pending, uploading, offline };
        Kind kind = Kind::synced;
        /// The message of a problem; empty otherwise.
        QString text;

        static SyncState problem(QString message) { return {Kind::problem, std::move(message)}; }
        static SyncState of(Kind kind) { return {kind, {}}; }
        bool operator==(const SyncState&) const = default;
    };

    /// What the library reaches outside itself; tests replace each.
    struct Seams {
        /// The wall clock and the one-shot timers of the tick, the watcher and the autosaves.
        std::shared_ptr<AccountTimers> timers;
        /// The user's Documents folder, which receives the unsent copies of a reset.
        std::filesystem::path documentsFolder;
        /// Replaces a file whole; an error code when it did not.
        std::function<std::error_code(const std::filesystem::path&, std::string_view)> writeFile;
    };

    /// The program's library over the program's account, built and loaded on first use.
    static CloudLibrary& instance();

    /// Loads the index at once; sends nothing. Until setDocuments, no document counts as open.
    CloudLibrary(TarvikAccount& account, Seams seams, QObject* parent = nullptr);

    /// The open documents the library reloads, closes and autosaves; they must outlive it.
    void setDocuments(CloudDocuments& documents) { m_documents = &documents; }

    // ---- The cloud folder and its index file ----

    /// "Cloud" in the application's data folder: the index and one folder per local copy.
    static std::filesystem::path cloudFolder();
    static std::filesystem::path indexURL();
    /// The file name of a project's local copy.
    static QString fileName(const QString& projectName);
    /// Whether the file lies inside the cloud folder ("." and ".." removed, links kept).
    static bool isInCloudFolder(const std::optional<QString>& path);
    /// The index file's bytes for the state.
    static std::string encodeIndex(const Stored& stored);
    /// The state in the bytes; none when they are not a valid index.
    static std::optional<Stored> decodeIndex(std::string_view bytes);
    /// Writes owner and index to the index file; failures leave the previous file.
    void saveIndex();

    // ---- Observed state: each setter notifies only when the value changes ----

    const std::vector<Project>& projects() const { return m_projects; }
    void setProjects(std::vector<Project> value);
    const std::vector<Project>& trash() const { return m_trash; }
    void setTrash(std::vector<Project> value);
    const std::vector<Project>& sharedProjects() const { return m_sharedProjects; }
    void setSharedProjects(std::vector<Project> value);
    const std::optional<TarvikIDClient::CloudQuota>& quota() const { return m_quota; }
    void setQuota(std::optional<TarvikIDClient::CloudQuota> value);
    bool loading() const { return m_loading; }
    void setLoading(bool value);
    const std::optional<QString>& error() const { return m_error; }
    void setError(std::optional<QString> value);
    const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(std::optional<QString> value);
    const std::map<ProjectID, SyncState>& states() const { return m_states; }
    void setStates(std::map<ProjectID, SyncState> value);
    /// One project's state; a changed value notifies.
    void setState(const ProjectID& id, SyncState state);
    const std::map<ProjectID, QImage>& previews() const { return m_previews; }
    void setPreviews(std::map<ProjectID, QImage> value);
    const std::optional<std::set<ProjectID>>& found() const { return m_found; }
    void setFound(std::optional<std::set<ProjectID>> value);
    /// The fraction done of each running transfer of a project's content; not stored.
    const std::map<ProjectID, double>& progress() const { return m_progress; }

    // ---- Plain state ----

    const std::map<ProjectID, Entry>& index() const { return m_index; }
    const std::optional<ProjectID>& owner() const { return m_owner; }
    const std::set<ProjectID>& busy() const { return m_busy; }
    /// The clock and timers the library runs on; its views time their delays by them too.
    AccountTimers& timers() const { return *m_seams.timers; }
    std::optional<TimePoint> unsupportedAt() const { return m_unsupportedAt; }
    std::optional<TimePoint> lastListing() const { return m_lastListing; }
    /// Content whose preview still has to be rendered and sent.
    const std::map<ProjectID, std::vector<std::uint8_t>>& previewDue() const {
        return m_previewDue;
    }

    // ---- Local copies ----

    /// The project of a file in the cloud folder: the UUID its folder is named by.
    static std::optional<ProjectID> projectID(const std::optional<QString>& path);
    /// The state the badge shows for a file; none for a file outside the cloud folder.
    std::optional<SyncState> syncState(const std::optional<QString>& path) const;
    /// The local copy of an indexed project.
    std::optional<QString> localURL(const ProjectID& id) const;
    /// The content in the form when it loads as a project; else unchanged.
    static std::vector<std::uint8_t> inForm(const std::vector<std::uint8_t>& content,
                                            QvnProject::FileFormat format);
    /// The 64 lower-case hexadecimal digits of the SHA-256 of the bytes.
    static std::string hashText(std::string_view bytes);
    /// Stores content as the project's local copy (native JSON when it is a project) and
    /// records it; an open document without edits reloads. Throws the file system's error.
    void writeLocalCopy(const Project& project, const std::vector<std::uint8_t>& content);
    /// Closes the copy's document unsaved, deletes its folder, forgets its entry and state.
    void removeLocalCopy(const ProjectID& id);
    /// Puts a record returned by the service into its list.
    void upsert(const Project& project);
    /// The service refused this version of the program.
    void markUnsupported(const QString& message);

    // ---- Sync ----

    /// Starts the 4-second tick and the change-feed watcher; once.
    void start();
    /// One tick: owner switch, the scan of changed copies, a listing when due, previews.
    void tick(std::function<void()> done = {});
    /// Lists the projects, brings newer revisions into unchanged copies, forgets copies of
    /// projects gone from the service; calls back when it ends, whatever the outcome.
    void sync(std::function<void()> done = {});
    /// The sync the user asks for: while nobody is signed in, which a sync passes over in
    /// silence, the account's failure ("Přihlas se k Tarvik ID.") goes into `error`, as for
    /// every other action.
    void refresh();
    /// Empties the lists, the maps and the index, deleting every local copy.
    void reset();

    /// After an edit: autosaves the document of a local copy 2 s after the last call.
    void scheduleUpload(const std::optional<QString>& path);
    /// Sends a changed copy with its entry's revision as base; the outcome is in the states.
    void upload(const ProjectID& id, std::vector<std::uint8_t> content, std::string hash,
                std::optional<TimePoint> modified, std::function<void()> done = {});

    /// Uploads every copy whose file no longer matches its entry, one after the other.
    void flushPending(std::function<void()> done = {});
    /// Copies every copy with unsent changes into the Documents folder; that folder when it
    /// copied one.
    std::optional<QString> moveUnsentAside();

    /// After a document that showed a local copy took another file (or none): a last upload,
    /// or a rename when only the name changed. Built with the library's managing operations.
    void detach(const QString& previousPath, const std::optional<QString>& newPath);

    // ---- Previews, opening and creating, managing, versions and sharing ----

    using Version = TarvikIDClient::CloudVersion;
    using Member = TarvikIDClient::CloudMember;
    using MembersCallback = std::function<void(Outcome<std::vector<Member>>)>;
    /// The failure of content from the service that is not strict Base64.
    static constexpr const char* corruptContent = "Obsah projektu z Tarvik Cloudu je poškozený.";

    /// One preview pass: renders and sends the due content's previews, at most one a minute
    /// for each project.
    void uploadPreviews(std::function<void()> done = {});
    /// Fetches a listed project's preview unless the one shown is of its revision.
    void loadPreview(const Project& project, std::function<void()> done = {});

    /// "Sdíleno jen ke čtení" in the application's data folder: copies of projects shared
    /// read-only, never indexed.
    static std::filesystem::path readOnlyFolder();
    /// Opens the project's local copy, downloading it first when it is missing or older and
    /// holds nothing unsent; a project shared read-only opens as its read-only copy.
    void open(const Project& project, std::function<void()> done = {});
    void openReadOnly(const Project& project, std::function<void()> done = {});
    /// A new own project with the content of the given one, opened.
    void copyToMyCloud(const Project& project, std::function<void()> done = {});
    /// A new cloud project with its local copy; true when created (and opened when asked).
    void create(const QString& name, std::vector<std::uint8_t> data, bool open,
                std::function<void(bool)> done = {});
    void leaveShared(const Project& project, std::function<void()> done = {});
    /// Creates a project of each file that is one, in order; only a single file is opened.
    void importFiles(std::vector<QString> paths, std::function<void()> done = {});

    void rename(const ProjectID& id, const QString& name, std::function<void()> done = {});
    /// The change for each project in order, up to the first failure.
    void change(std::vector<Project> projects, TarvikIDClient::CloudChange change,
                std::function<void()> done = {});
    /// Every folder path the own projects use, with their parents, in the file browser's order.
    QStringList folders() const;
    /// Into the trash (after sending what is unsent) or for good.
    void deleteProject(const Project& project, bool permanently, std::function<void()> done = {});
    void restore(const Project& project, std::function<void()> done = {});
    /// The service's content byte for byte into the file.
    void saveCopyAsFile(const Project& project, const QString& target,
                        std::function<void()> done = {});
    /// Puts the ids of the projects matching the trimmed text into found; none for no text.
    void search(const QString& text, bool inTrash, std::function<void()> done = {});

    /// The stored versions, the current one first.
    void versions(const ProjectID& id, std::function<void(Outcome<std::vector<Version>>)> done);
    /// The content of one stored version; fails with corruptContent for text that is not Base64.
    void versionData(const ProjectID& id, std::int64_t revision,
                     std::function<void(Outcome<std::vector<std::uint8_t>>)> done);
    /// Stores the content as the project's newest revision; the message for the user when it
    /// did not, none when it did.
    void restoreVersion(const Project& project, std::vector<std::uint8_t> content,
                        std::function<void(std::optional<QString>)> done);

    /// The new public link, none after a failure (which goes to error).
    void createShareLink(const ProjectID& id, std::function<void(std::optional<QString>)> done);
    void revokeShareLink(const ProjectID& id, std::function<void()> done = {});
    /// The member operations leave error alone: the caller shows their failure.
    void members(const ProjectID& id, MembersCallback done);
    void addMember(const ProjectID& id, const QString& email, bool edit, MembersCallback done);
    void removeMember(const ProjectID& id, const QString& email, MembersCallback done);

signals:
    void projectsChanged();
    void trashChanged();
    void sharedProjectsChanged();
    void quotaChanged();
    void loadingChanged();
    void errorChanged();
    void noticeChanged();
    void statesChanged();
    void previewsChanged();
    void foundChanged();
    void progressChanged();

private:
    friend class CloudSyncPass;
    friend class CloudConflict;

    void loadIndex();
    /// The file's content modification date; none when it cannot be read.
    static std::optional<TimePoint> contentDate(const std::filesystem::path& path);
    /// The copy's bytes, none when the file cannot be read.
    std::optional<std::string> readLocal(const Entry& entry) const;
    /// Whether the copy can be read and differs from its entry.
    bool hasUnsentChanges(const Entry& entry) const;
    /// Hands a credential of the account (or its failure) to `done`.
    void withCredential(std::function<void(Outcome<TarvikIDCredential>)> done);
    /// Runs the blocking call of the account's client on the thread pool; its outcome comes
    /// back on the main thread, and never once the library has gone. Work that takes a stop
    /// token is stopped when the library goes or the application quits.
    template <class Work, class Done> void inBackground(Work work, Done done) {
        runInBackground(this, std::move(work), std::move(done));
    }
    void resolveConflict(const ProjectID& id, std::vector<std::uint8_t> content,
                         std::function<void()> done);
    /// The outcome of a refused upload in the project's state.
    void uploadFailed(const ProjectID& id, const std::exception_ptr& error,
                      std::vector<std::uint8_t> content, std::function<void()> done);
    void installAccountHooks();
    /// Reports a transfer of the project's content, from the worker's thread, as its fraction
    /// done in progress().
    TarvikIDClient::Progress progressOf(const ProjectID& id, bool upload);
    /// None: the transfer has ended.
    void setProgress(const ProjectID& id, std::optional<double> fraction);
    /// Whether the service refused this version less than an hour ago.
    bool holdingOff() const;
    void scheduleTick();
    void watch(std::optional<std::string> cursor);
    void watchAfter(std::chrono::milliseconds delay, std::optional<std::string> cursor);
    TimePoint now() const;

    // The steps of the window's operations.
    /// Runs the call of the account's client with a fresh credential (or with the given one) on
    /// the thread pool; CloudServiceCall.h defines them.
    template <class Result, class Work>
    void serviceCall(Work work, std::function<void(Outcome<Result>)> done);
    template <class Result, class Work>
    void callWith(const TarvikIDCredential& credential, Work work,
                  std::function<void(Outcome<Result>)> done);
    /// Puts the failure's text into error.
    void reportFailure(const std::exception_ptr& error);
    /// The downloaded bytes; none, with corruptContent in error, for text that is not Base64.
    std::optional<std::vector<std::uint8_t>>
    decodedContent(const TarvikIDClient::CloudContent& content);
    /// Opens the file in a project window; a failure goes to error.
    void show(const QString& path, std::function<void(bool)> done);
    void sendPreviews(std::vector<std::pair<ProjectID, std::vector<std::uint8_t>>> due,
                      std::size_t next, std::function<void()> done);
    void showSentPreview(const ProjectID& id, const std::vector<std::uint8_t>& png);
    void importFrom(std::shared_ptr<const std::vector<QString>> paths, std::size_t next,
                    std::function<void()> done);
    void changeFrom(TarvikIDCredential credential, std::vector<Project> projects, std::size_t next,
                    TarvikIDClient::CloudChange change, std::function<void()> done);

    TarvikAccount& m_account;
    CloudDocuments* m_documents;
    Seams m_seams;

    // Observed.
    std::vector<Project> m_projects;
    std::vector<Project> m_trash;
    std::vector<Project> m_sharedProjects;
    std::optional<TarvikIDClient::CloudQuota> m_quota;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::map<ProjectID, SyncState> m_states;
    std::map<ProjectID, QImage> m_previews;
    std::optional<std::set<ProjectID>> m_found;
    std::map<ProjectID, double> m_progress;

    // Plain.
    std::map<ProjectID, Entry> m_index;
    std::optional<ProjectID> m_owner;
    bool m_started = false;
    /// When the last sync pass began; none before the first.
    std::optional<TimePoint> m_lastListing;
    std::set<ProjectID> m_busy;
    /// The generation of the pending autosave of each path as the editor passed it; a newer
    /// call replaces the older, whose timer then does nothing.
    std::map<QString, std::uint64_t> m_autosaves;
    std::uint64_t m_autosaveGeneration = 0;
    std::map<ProjectID, std::int64_t> m_previewRevision;
    std::set<ProjectID> m_previewLoading;
    std::map<ProjectID, std::vector<std::uint8_t>> m_previewDue;
    std::map<ProjectID, TimePoint> m_previewSent;
    std::optional<TimePoint> m_unsupportedAt;
    /// Copies with unsent changes that could not be put aside: the next reset keeps them, so
    /// that the next change of account tries again.
    std::set<ProjectID> m_keptThroughReset;
};

} // namespace tarvik
