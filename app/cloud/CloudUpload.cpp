// Saved changes of local copies to the service, and the conflict copy when the service
// already holds a newer revision.
#include "cloud/CloudLibrary.h"

#include "account/AccountTimers.h"
#include "account/TarvikAccount.h"
#include "cloud/CloudDocuments.h"
#include "service/TarvikIDError.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace tarvik {

namespace {

using namespace std::chrono_literals;

/// A burst of edits gives one autosave, this long after its last edit.
constexpr auto kAutosaveDelay = 2s;

// The time is local and has no year: "Dům" in conflict on 5 March at 14:07 becomes "Dům (z tohoto
// počítače, 5. 3. 14:07)".
QString conflictName(const QString& name, CloudLibrary::TimePoint when) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
    return name + QStringLiteral(" (z tohoto počítače, ") +
           QLocale(QLocale::Czech, QLocale::Czechia).toString(local, QStringLiteral("d. M. H:mm")) +
           QStringLiteral(")");
}

} // namespace

// Puts off the autosave of a document in the cloud folder until its edits pause. Edits at 0, 1 and
// 1.5 s start timers for 2, 3 and 3.5 s; only the last still finds its own generation in
// m_autosaves and saves.
void CloudLibrary::scheduleUpload(const std::optional<QString>& path) {
    if (!isInCloudFolder(path)) {
        return;
    }
    // The newest call owns the path; the timers of the older ones find it taken and do nothing.
    const std::uint64_t generation = ++m_autosaveGeneration;
    m_autosaves[*path] = generation;
    m_seams.timers->after(
        kAutosaveDelay, [library = QPointer<CloudLibrary>(this), path = *path, generation] {
            if (!library) {
                return;
            }
            const auto pending = library->m_autosaves.find(path);
            if (pending == library->m_autosaves.end() || pending->second != generation) {
                return;
            }
            // Erased before the autosave, so that an entry made for the same path while it runs is
            // not removed with this one.
            library->m_autosaves.erase(pending);
            // The document may have been closed during the wait.
            if (library->m_documents->isOpen(path)) {
                library->m_documents->autosave(path);
            }
        });
}

// Sends one local copy to the service, based on the revision the index holds. Credential,
// background request and answer follow one another as callbacks, and done runs at the end of each
// path, also when the project is not in the index.
void CloudLibrary::upload(const ProjectID& id, std::vector<std::uint8_t> content, std::string hash,
                          std::optional<TimePoint> modified, std::function<void()> done) {
    const auto found = m_index.find(id);
    if (found == m_index.end()) {
        if (done) {
            done();
        }
        return;
    }
    // A copy, since the index may change before the answer comes; the revision sent and the file
    // name written back both come from this moment.
    const Entry entry = found->second;
    m_busy.insert(id);
    setState(id, SyncState::of(SyncState::Kind::uploading));
    // The project stays in m_busy until this runs. It travels along as the done of uploadFailed()
    // and of the conflict procedure, so the mark lasts through those too.
    auto finish = [this, id, done = std::move(done)] {
        m_busy.erase(id);
        if (done) {
            done();
        }
    };
    withCredential([this, id, entry, content = std::move(content), hash = std::move(hash), modified,
                    finish = std::move(finish)](Outcome<TarvikIDCredential> credential) mutable {
        if (!credential.ok()) {
            return uploadFailed(id, credential.error, std::move(content), std::move(finish));
        }
        // Only the body sent is converted. The content keeps its own form for the preview and for
        // the local file of a conflict copy.
        std::vector<std::uint8_t> body = inForm(content, QvnProject::FileFormat::tarvikXML);
        inBackground(
            [client = m_account.client(), credential = std::move(*credential.value), id,
             body = std::move(body), base = entry.revision,
             progress = progressOf(id, true)](std::stop_token stop) {
                return client.saveProject(id, body, base, credential, stop, progress);
            },
            [this, id, entry, content = std::move(content), hash = std::move(hash), modified,
             finish = std::move(finish)](Outcome<Project> saved) mutable {
                // Cleared before the outcome is looked at, so that a failed upload does not leave
                // its progress behind.
                setProgress(id, std::nullopt);
                if (!saved.ok()) {
                    return uploadFailed(id, saved.error, std::move(content), std::move(finish));
                }
                // The name and revision are the service's, and this revision is the base of the
                // next upload. The hash and modification time are those handed in with the
                // content, not read from the file again, so they describe what was sent.
                m_index[id] = Entry{QString::fromStdString(saved.value->name),
                                    saved.value->revision, hash, entry.file, modified};
                saveIndex();
                setState(id, SyncState::of(SyncState::Kind::synced));
                upsert(*saved.value);
                m_previewDue[id] = std::move(content);
                finish();
            });
    });
}

// Turns the failure into the project's sync state and then calls done. The content is needed for a
// conflict alone.
void CloudLibrary::uploadFailed(const ProjectID& id, const std::exception_ptr& error,
                                std::vector<std::uint8_t> content, std::function<void()> done) {
    const auto service = TarvikAccount::serviceError(error);
    if (!service) {
        setState(id, SyncState::problem(TarvikAccount::errorMessage(error)));
    } else if (service->code == "conflict") {
        // The conflict procedure takes over done and calls it when it ends; falling through to the
        // call below would use a moved-from function.
        return resolveConflict(id, std::move(content), std::move(done));
    } else if (service->code == "deleted") {
        setState(id, SyncState::problem(QStringLiteral(
                         "Projekt je v koši Tarvik Cloudu – změny z tohoto počítače se už "
                         "nenahrávají.")));
    } else if (service->code == "offline") {
        setState(id, SyncState::of(SyncState::Kind::offline));
    } else if (service->code == "version_unsupported") {
        const QString message = QString::fromStdString(service->message);
        // Beyond this project's state, the library as a whole is told that the service no longer
        // accepts this version.
        markUnsupported(message);
        setState(id, SyncState::problem(message));
    } else {
        setState(id, SyncState::problem(QString::fromStdString(service->message)));
    }
    done();
}

/// The steps of the conflict procedure: the local version becomes a new project, the copy
/// takes the service's version. It keeps itself alive through its requests' callbacks.
class CloudConflict : public std::enable_shared_from_this<CloudConflict> {
public:
    CloudConflict(CloudLibrary& library, CloudLibrary::ProjectID id, CloudLibrary::Entry entry,
                  std::vector<std::uint8_t> content, std::function<void()> done)
        : m_library(&library), m_id(std::move(id)), m_entry(std::move(entry)),
          m_content(std::move(content)), m_done(std::move(done)) {}

    // Runs createCopy(), downloadCurrent() and replaceCopy() in turn, and ends in finish() or
    // fail(). The local version is stored as a project of its own before the old copy is
    // overwritten, so a failure on the way loses neither. The object must be owned by a
    // shared_ptr, or shared_from_this() throws.
    void start() {
        m_library->withCredential(
            [self = shared_from_this()](Outcome<TarvikIDCredential> credential) {
                if (!credential.ok()) {
                    return self->fail(credential.error);
                }
                // Kept for both requests that follow, so the procedure asks for a credential once.
                self->m_credential = std::move(*credential.value);
                self->createCopy();
            });
    }

private:
    void createCopy() {
        CloudLibrary& library = *m_library;
        const QString name = conflictName(m_entry.name, library.now());
        library.inBackground(
            [client = library.m_account.client(), credential = m_credential,
             name = name.toStdString(),
             body = CloudLibrary::inForm(m_content, QvnProject::FileFormat::tarvikXML)](
                std::stop_token stop) {
                return client.createProject(name, body, credential, stop);
            },
            [self = shared_from_this()](Outcome<CloudLibrary::Project> created) {
                if (!created.ok()) {
                    return self->fail(created.error);
                }
                // Writing the file can throw; caught here, it ends in fail(), which sets the state
                // and calls m_done, as a failed request does.
                try {
                    self->m_library->writeLocalCopy(*created.value, self->m_content);
                } catch (...) {
                    return self->fail(std::current_exception());
                }
                self->m_copyName = QString::fromStdString(created.value->name);
                self->downloadCurrent();
            });
    }

    void downloadCurrent() {
        CloudLibrary& library = *m_library;
        library.inBackground(
            [client = library.m_account.client(), credential = m_credential, id = m_id](
                std::stop_token stop) { return client.downloadProject(id, credential, stop); },
            [self = shared_from_this()](Outcome<TarvikIDClient::CloudContent> current) {
                if (!current.ok()) {
                    return self->fail(current.error);
                }
                try {
                    self->replaceCopy(*current.value);
                } catch (...) {
                    return self->fail(std::current_exception());
                }
                self->finish();
            });
    }

    void replaceCopy(const TarvikIDClient::CloudContent& current) {
        CloudLibrary& library = *m_library;
        const auto bytes = current.data();
        const QString path = QString::fromStdString(
            (CloudLibrary::cloudFolder() / m_entry.file.toStdString()).string());
        // Edits made while the service answered are in no copy yet: the document stays and
        // the next scan sends them, meeting the conflict again.
        if (!bytes || library.m_documents->isEdited(path)) {
            return;
        }
        // The open document still shows the local version, so it is closed before its file changes
        // beneath it. The check above has just ruled out unsaved edits, which a plain close would
        // drop.
        if (library.m_documents->isOpen(path)) {
            library.m_documents->close(path);
        }
        library.writeLocalCopy(current.project, *bytes);
    }

    void finish() {
        CloudLibrary& library = *m_library;
        library.setState(m_id, CloudLibrary::SyncState::of(CloudLibrary::SyncState::Kind::synced));
        library.setNotice(QStringLiteral("„") + m_entry.name +
                          QStringLiteral("“ se mezitím změnil na jiném zařízení. Tvoje verze z "
                                         "tohoto počítače je uložená jako „") +
                          m_copyName + QStringLiteral("“, nic se neztratilo."));
        // m_done is handed to the sync instead of being called here, so the project leaves m_busy
        // only when the sync reports back.
        library.sync(m_done);
    }

    // The end of each failed step. m_done must run here as well, or the project would stay in
    // m_busy.
    void fail(const std::exception_ptr& error) {
        const auto service = TarvikAccount::serviceError(error);
        m_library->setState(
            m_id,
            CloudLibrary::SyncState::problem(
                QStringLiteral("Projekt se změnil i jinde a nepodařilo se uložit obě verze: ") +
                (service ? QString::fromStdString(service->message)
                         : TarvikAccount::errorMessage(error))));
        m_done();
    }

    QPointer<CloudLibrary> m_library;
    CloudLibrary::ProjectID m_id;
    // The index entry as it was when the conflict was found: its name goes into the copy's name
    // and the notice, its file is the one to replace.
    CloudLibrary::Entry m_entry;
    // The local version in its own form; createCopy() writes it to disk unchanged and sends a
    // converted body.
    std::vector<std::uint8_t> m_content;
    std::function<void()> m_done;
    TarvikIDCredential m_credential;
    QString m_copyName;
};

// Prepares the local version and starts the procedure. A project that has left the index meanwhile
// has nothing to resolve, so only done is called.
void CloudLibrary::resolveConflict(const ProjectID& id, std::vector<std::uint8_t> content,
                                   std::function<void()> done) {
    const auto found = m_index.find(id);
    if (found == m_index.end()) {
        return done();
    }
    // A plain close later drops what the document holds beyond its file: write it first, and
    // keep the local version as it now stands on disk.
    const QString path = *localURL(id);
    // When the autosave or the reading fails, the content the upload carried is used as it is.
    if (m_documents->isEdited(path) && m_documents->autosave(path)) {
        if (auto bytes = readLocal(found->second)) {
            content.assign(bytes->begin(), bytes->end());
        }
    }
    // The pointer made here is temporary; from start() on, the callbacks hold the object.
    std::make_shared<CloudConflict>(*this, id, found->second, std::move(content), std::move(done))
        ->start();
}

} // namespace tarvik
