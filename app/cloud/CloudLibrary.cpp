/*
 * Keeps the index of local project copies on disk and holds the state that the views observe.
 * Construction reads the index file into m_index and m_owner and then installs the account hooks;
 * saveIndex writes both back as one file through the writeFile seam. The setters store a value
 * first and signal afterwards, and stay silent when nothing differs. Callbacks that arrive later,
 * such as a credential or a transfer report, hold the library through a QPointer and are dropped
 * once it has gone.
 */
#include "cloud/CloudLibrary.h"

#include "AppData.h"
#include "AtomicFile.h"
#include "account/SystemAccountTimers.h"
#include "account/TarvikAccount.h"
#include "cloud/CloudDocuments.h"
#include "connection/ConnectionWorkers.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

#include <fstream>
#include <iterator>

namespace tarvik {

namespace {

/// Stands in until the shell hands over its documents: nothing is open.
struct NoDocuments : CloudDocuments {
    bool isOpen(const QString&) const override { return false; }
    bool isEdited(const QString&) const override { return false; }
    bool reload(const QString&) override { return false; }
    void close(const QString&) override {}
    bool autosave(const QString&) override { return false; }
    // The returned text is the failure shown to the user, so an attempt to open a project before
    // setDocuments ends with a message.
    std::optional<QString> openAndShow(const QString&) override {
        return QStringLiteral("Projektová okna nejsou k dispozici.");
    }
};

// One stateless object serves every library, so m_documents is never null, even before
// setDocuments.
NoDocuments& noDocuments() {
    static NoDocuments none;
    return none;
}

/// Stores the value and tells whether it differed, so that equal writes notify nobody.
template <class T> bool assign(T& field, T value) {
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

// The lambda runs once, on the first call. The library is allocated and not deleted here, so no
// static destructor tears it down at exit.
CloudLibrary& CloudLibrary::instance() {
    static CloudLibrary* library = [] {
        Seams seams;
        seams.timers = std::make_shared<SystemAccountTimers>();
        seams.documentsFolder =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
        seams.writeFile = AtomicFile::write;
        return new CloudLibrary(TarvikAccount::shared(), std::move(seams));
    }();
    return *library;
}

CloudLibrary::CloudLibrary(TarvikAccount& account, Seams seams, QObject* parent)
    : QObject(parent), m_account(account), m_documents(&noDocuments()), m_seams(std::move(seams)) {
    loadIndex();
    installAccountHooks();
}

CloudLibrary::TimePoint CloudLibrary::now() const {
    return m_seams.timers->now();
}

// The account may answer after the library has been destroyed; done is then not called, so callers
// must not rely on it for cleanup.
void CloudLibrary::withCredential(std::function<void(Outcome<TarvikIDCredential>)> done) {
    m_account.credential([library = QPointer<CloudLibrary>(this),
                          done = std::move(done)](Outcome<TarvikIDCredential> outcome) {
        if (library) {
            done(std::move(outcome));
        }
    });
}

// ---- Folder and index ----

std::filesystem::path CloudLibrary::cloudFolder() {
    return appDataLocation() / "Cloud";
}

std::filesystem::path CloudLibrary::indexURL() {
    return cloudFolder() / "index.json";
}

bool CloudLibrary::isInCloudFolder(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) {
        return false;
    }
    // The slash at the end keeps a sibling such as "Cloud2" from matching "Cloud". The folder
    // itself does not match either, because cleanPath strips its closing slash.
    const QString folder =
        QDir::cleanPath(QString::fromStdString(cloudFolder().string())) + QLatin1Char('/');
    return QDir::cleanPath(*path).startsWith(folder);
}

std::string CloudLibrary::encodeIndex(const Stored& stored) {
    // Ids and entries alternate in one flat array, so two projects give four elements: id, entry,
    // id, entry. The map's order makes equal states encode to equal bytes.
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const auto& [id, entry] : stored.entries) {
        nlohmann::ordered_json object = {{"name", entry.name.toStdString()},
                                         {"revision", entry.revision},
                                         {"hash", entry.hash},
                                         {"file", entry.file.toStdString()}};
        // The date is floored to whole seconds, so 10:00:05.9 is stored as 10:00:05; a date read
        // back can be earlier than the exact one that was in memory.
        if (entry.modified) {
            object["modified"] =
                ServiceJson::formatDate(std::chrono::floor<std::chrono::seconds>(*entry.modified));
        }
        entries.push_back(id);
        entries.push_back(std::move(object));
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (stored.owner) {
        json["owner"] = *stored.owner;
    }
    json["entries"] = std::move(entries);
    return json.dump();
}

namespace {

/// One entry of the index file; none when a key is missing or has the wrong type. The file
/// must be one name inside the project's own folder: removing the copy deletes that folder.
std::optional<CloudLibrary::Entry> decodeEntry(const CloudLibrary::ProjectID& id,
                                               const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto string = [&](const char* key) -> std::optional<std::string> {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    const auto name = string("name");
    const auto hash = string("hash");
    const auto file = string("file");
    const auto revision = json.find("revision");
    if (!name || !hash || !file || revision == json.end() || !revision->is_number_integer()) {
        return std::nullopt;
    }
    const std::string prefix = id + "/";
    // The min keeps substr from throwing when the text is shorter than the prefix; the leaf is
    // then empty and the entry is rejected below.
    const std::string leaf = file->substr(std::min(file->size(), prefix.size()));
    // With id X, "X/plan" passes with the leaf "plan", while "X/", "X/.." and "X/a/b" are refused.
    // The string_view is given its length of 2 because the NUL would otherwise end the set after
    // the slash.
    if (!file->starts_with(prefix) || leaf.empty() || leaf == "." || leaf == ".." ||
        leaf.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        return std::nullopt;
    }
    CloudLibrary::Entry entry{QString::fromStdString(*name), revision->get<std::int64_t>(), *hash,
                              QString::fromStdString(*file), std::nullopt};
    // A missing date is allowed, but one that is present and unreadable rejects the entry.
    if (json.contains("modified")) {
        const auto text = string("modified");
        const auto date = text ? ServiceJson::parseDate(*text) : std::nullopt;
        if (!date) {
            return std::nullopt;
        }
        entry.modified = *date;
    }
    return entry;
}

} // namespace

// All or nothing: one bad owner, id or entry makes the whole result none, so a caller never sees
// part of an index.
std::optional<CloudLibrary::Stored> CloudLibrary::decodeIndex(std::string_view bytes) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and fails the next check.
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    Stored stored;
    if (const auto owner = json.find("owner"); owner != json.end()) {
        const auto id =
            owner->is_string() ? ServiceJson::parseUuid(owner->get<std::string>()) : std::nullopt;
        if (!id) {
            return std::nullopt;
        }
        stored.owner = *id;
    }
    const auto entries = json.find("entries");
    // An odd count would leave an id without its entry, and the loop below would read past the end
    // of the array.
    if (entries == json.end() || !entries->is_array() || entries->size() % 2 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entries->size(); i += 2) {
        const nlohmann::json& key = (*entries)[i];
        const auto id =
            key.is_string() ? ServiceJson::parseUuid(key.get<std::string>()) : std::nullopt;
        if (!id) {
            return std::nullopt;
        }
        auto entry = decodeEntry(*id, (*entries)[i + 1]);
        if (!entry) {
            return std::nullopt;
        }
        // When an id occurs twice, the later entry wins.
        stored.entries[*id] = std::move(*entry);
    }
    return stored;
}

// A missing file and an undecodable one end alike: index and owner keep their empty initial
// values.
void CloudLibrary::loadIndex() {
    std::ifstream file(indexURL(), std::ios::binary);
    if (!file) {
        return;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    if (auto stored = decodeIndex(bytes)) {
        m_index = std::move(stored->entries);
        m_owner = std::move(stored->owner);
    }
}

void CloudLibrary::saveIndex() {
    // A folder that cannot be created is not reported here; the write that follows then fails too.
    std::error_code ignored;
    std::filesystem::create_directories(cloudFolder(), ignored);
    // The owner is taken from the signed-in profile once there is a copy to own. An owner already
    // set is kept, even if another account is signed in now.
    if (!m_owner && !m_index.empty() && m_account.snapshot().profile) {
        m_owner = m_account.snapshot().profile->id;
    }
    // A failed write leaves the previous file; the next save writes the whole index again.
    (void)m_seams.writeFile(indexURL(), encodeIndex({m_owner, m_index}));
}

// ---- Observed state ----

void CloudLibrary::setProjects(std::vector<Project> value) {
    if (assign(m_projects, std::move(value))) {
        emit projectsChanged();
    }
}

void CloudLibrary::setTrash(std::vector<Project> value) {
    if (assign(m_trash, std::move(value))) {
        emit trashChanged();
    }
}

void CloudLibrary::setSharedProjects(std::vector<Project> value) {
    if (assign(m_sharedProjects, std::move(value))) {
        emit sharedProjectsChanged();
    }
}

void CloudLibrary::setQuota(std::optional<TarvikIDClient::CloudQuota> value) {
    if (assign(m_quota, std::move(value))) {
        emit quotaChanged();
    }
}

void CloudLibrary::setLoading(bool value) {
    if (assign(m_loading, value)) {
        emit loadingChanged();
    }
}

// The same text set twice signals once; a repeated failure is announced again only if the error
// was cleared in between.
void CloudLibrary::setError(std::optional<QString> value) {
    if (assign(m_error, std::move(value))) {
        emit errorChanged();
    }
}

void CloudLibrary::setNotice(std::optional<QString> value) {
    if (assign(m_notice, std::move(value))) {
        emit noticeChanged();
    }
}

void CloudLibrary::setStates(std::map<ProjectID, SyncState> value) {
    if (assign(m_states, std::move(value))) {
        emit statesChanged();
    }
}

void CloudLibrary::setState(const ProjectID& id, SyncState state) {
    // The change is made in a copy because setStates compares old with new; editing m_states in
    // place would leave nothing to differ and no signal. Storing synced for a project that had no
    // state still counts as a change.
    auto states = m_states;
    states[id] = std::move(state);
    setStates(std::move(states));
}

// The comparison covers the pictures' contents, so an identical image decoded anew causes no
// signal.
void CloudLibrary::setPreviews(std::map<ProjectID, QImage> value) {
    if (assign(m_previews, std::move(value))) {
        emit previewsChanged();
    }
}

// None and an empty set differ: none means no search, an empty set a search that matched nothing.
void CloudLibrary::setFound(std::optional<std::set<ProjectID>> value) {
    if (assign(m_found, std::move(value))) {
        emit foundChanged();
    }
}

void CloudLibrary::setProgress(const ProjectID& id, std::optional<double> fraction) {
    auto progress = m_progress;
    if (fraction) {
        progress[id] = *fraction;
    } else {
        // Erasing an id that has no progress leaves the maps equal, so ending a transfer twice
        // signals at most once.
        progress.erase(id);
    }
    if (assign(m_progress, std::move(progress))) {
        emit progressChanged();
    }
}

TarvikIDClient::Progress CloudLibrary::progressOf(const ProjectID& id, bool upload) {
    // The transfer's outcome is posted to the main thread after its last report, so the
    // report never outlives the transfer's end there.
    return [library = QPointer<CloudLibrary>(this), id, upload](const TransferProgress& moved) {
        const std::int64_t total = upload ? moved.uploadTotal : moved.downloadTotal;
        // Without a known total there is no fraction, and the division below would be by zero.
        if (total <= 0) {
            return;
        }
        // Both operands become double first, so 512 of 2048 bytes gives 0.25 where integer
        // division would give 0.
        const double fraction = double(upload ? moved.uploaded : moved.downloaded) / double(total);
        // Reports arrive on the worker's thread. The pointer is only copied there; it is tested
        // and used on the main thread, where the library lives.
        postToMainThread([library, id, fraction] {
            if (library) {
                library->setProgress(id, fraction);
            }
        });
    };
}

} // namespace tarvik
