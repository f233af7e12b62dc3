// The operations on local copies that the sync and the window's operations share.
#include "cloud/CloudLibrary.h"

#include "Error.h"
#include "SystemErrorText.h"
#include "cloud/CloudDocuments.h"
#include "service/SHA256Digest.h"
#include "service/ServiceJson.h"

#include <fstream>
#include <iterator>

namespace tarvik {

namespace {

// Keeps the files under cloudFolder() and the entries of m_index in agreement. An entry holds the
// file's path relative to that folder, the revision and the hash of the bytes last written,
// against which hasUnsentChanges compares the file. writeLocalCopy stores the file before it
// updates the index, while removeLocalCopy drops the entry before it deletes the folder. Lists and
// states are changed on a copy and handed to their setters whole.
QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

std::optional<CloudLibrary::TimePoint>
CloudLibrary::contentDate(const std::filesystem::path& path) {
    std::error_code error;
    const auto date = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    // The file clock may count from another epoch than the system clock, so the date is converted
    // before it is cast to the precision of Clock.
    return std::chrono::time_point_cast<Clock::duration>(std::chrono::file_clock::to_sys(date));
}

// Reads the content as a project and writes it out again in the given format, so the result can
// differ from the input byte for byte and still be the same project.
std::vector<std::uint8_t> CloudLibrary::inForm(const std::vector<std::uint8_t>& content,
                                               QvnProject::FileFormat format) {
    try {
        const std::string bytes =
            QvnProject::read({reinterpret_cast<const char*>(content.data()), content.size()})
                .data(format);
        return {bytes.begin(), bytes.end()};
    } catch (const std::exception&) {
        // Bytes that are not a project are kept and sent as they are.
        return content;
    }
}

std::string CloudLibrary::hashText(std::string_view bytes) {
    return SHA256Digest::hex(bytes);
}

std::optional<CloudLibrary::ProjectID> CloudLibrary::projectID(const std::optional<QString>& path) {
    if (!isInCloudFolder(path)) {
        return std::nullopt;
    }
    const std::filesystem::path file = path->toStdString();
    return ServiceJson::parseUuid(file.parent_path().filename().string());
}

std::optional<CloudLibrary::SyncState>
CloudLibrary::syncState(const std::optional<QString>& path) const {
    const auto id = projectID(path);
    if (!id) {
        return std::nullopt;
    }
    const auto found = m_states.find(*id);
    // A project without a recorded state counts as synced, so erasing a state has the same effect
    // as setting it to synced.
    return found != m_states.end() ? found->second : SyncState::of(SyncState::Kind::synced);
}

// Answers from the index alone; a path does not mean that the file still exists.
std::optional<QString> CloudLibrary::localURL(const ProjectID& id) const {
    const auto found = m_index.find(id);
    if (found == m_index.end()) {
        return std::nullopt;
    }
    return toQString(cloudFolder() / found->second.file.toStdString());
}

std::optional<std::string> CloudLibrary::readLocal(const Entry& entry) const {
    // Binary mode keeps the bytes exactly as stored. Translated line ends would change the hash
    // and make an untouched copy look edited.
    std::ifstream file(cloudFolder() / entry.file.toStdString(), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(file), {}};
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// A copy that cannot be read counts as having no unsent changes, so false does not prove that the
// file is there.
bool CloudLibrary::hasUnsentChanges(const Entry& entry) const {
    const auto bytes = readLocal(entry);
    return bytes && hashText(*bytes) != entry.hash;
}

// Throws Error with a message naming the project when the folder or the file cannot be written.
// The index is untouched until then, so the old entry still describes the old copy.
void CloudLibrary::writeLocalCopy(const Project& project,
                                  const std::vector<std::uint8_t>& content) {
    // The hash below is taken from these stored bytes, not from the received ones.
    // hasUnsentChanges hashes the file, so with the received bytes' hash a converted copy would
    // count as edited at once.
    const std::vector<std::uint8_t> stored = inForm(content, QvnProject::FileFormat::tarvik);
    const std::string_view bytes(reinterpret_cast<const char*>(stored.data()), stored.size());
    const QString failed = QStringLiteral("Místní kopii projektu „%1“ nelze uložit: %2")
                               .arg(QString::fromStdString(project.name));
    std::error_code error;
    std::filesystem::create_directories(cloudFolder() / project.id, error);
    if (error) {
        throw Error(failed.arg(QString::fromStdString(systemErrorText(error))).toStdString());
    }
    // A copy keeps its file name when the project is renamed.
    const auto existing = m_index.find(project.id);
    const QString file = existing != m_index.end()
                             ? existing->second.file
                             : QString::fromStdString(project.id) + QLatin1Char('/') +
                                   fileName(QString::fromStdString(project.name));
    const std::filesystem::path path = cloudFolder() / file.toStdString();
    if (const std::error_code written = m_seams.writeFile(path, bytes)) {
        throw Error(failed.arg(QString::fromStdString(systemErrorText(written))).toStdString());
    }
    // The date is read after the write, so it belongs to the new file. The entry takes the
    // project's new name even when the file keeps its old one.
    m_index[project.id] = Entry{QString::fromStdString(project.name), project.revision,
                                hashText(bytes), file, contentDate(path)};
    saveIndex();
    const QString shown = toQString(path);
    // An open document is reloaded only while it has no edits; otherwise the reload would discard
    // them.
    if (m_documents->isOpen(shown) && !m_documents->isEdited(shown)) {
        m_documents->reload(shown);
    }
}

void CloudLibrary::removeLocalCopy(const ProjectID& id) {
    const auto found = m_index.find(id);
    if (found == m_index.end()) {
        return;
    }
    // Copied because the erase destroys the entry that `found` points to, and its file name is
    // still needed.
    const Entry entry = found->second;
    m_index.erase(found);
    const QString shown = toQString(cloudFolder() / entry.file.toStdString());
    // The document closes before its file disappears from under it.
    if (m_documents->isOpen(shown)) {
        m_documents->close(shown);
    }
    // Only the project's own folder goes, whatever the entry names.
    std::error_code ignored;
    std::filesystem::remove_all(cloudFolder() / id, ignored);
    if (m_states.contains(id)) {
        auto states = m_states;
        states.erase(id);
        setStates(std::move(states));
    }
    // The owner is kept only while there are copies; it is cleared ahead of saveIndex, after the
    // last entry has gone.
    if (m_index.empty()) {
        m_owner.reset();
    }
    saveIndex();
}

// An own project is replaced or added. A shared one is only replaced when already listed, so an
// answer about an unlisted shared project changes nothing.
void CloudLibrary::upsert(const Project& project) {
    if (!project.isOwner()) {
        auto shared = m_sharedProjects;
        const auto found = std::ranges::find(shared, project.id, &Project::id);
        if (found != shared.end()) {
            *found = project;
            setSharedProjects(std::move(shared));
        }
        return;
    }
    auto projects = m_projects;
    const auto found = std::ranges::find(projects, project.id, &Project::id);
    if (found != projects.end()) {
        *found = project;
    } else {
        projects.push_back(project);
    }
    setProjects(std::move(projects));
}

// Shows the message as the library's error and as the state of each project with a local copy;
// states of projects outside the index stay as they are.
void CloudLibrary::markUnsupported(const QString& message) {
    m_unsupportedAt = now();
    setError(message);
    auto states = m_states;
    for (const auto& [id, entry] : m_index) {
        states[id] = SyncState::problem(message);
    }
    setStates(std::move(states));
}

} // namespace tarvik
