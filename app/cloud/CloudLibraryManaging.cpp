// Changing projects that are already in the cloud: names, folders, marks, trash, copies and
// search.
#include "cloud/CloudLibrary.h"

#include "FileBytes.h"
#include "SystemErrorText.h"
#include "cloud/CloudDocuments.h"
#include "cloud/CloudServiceCall.h"
#include "service/CloudRecords.h"
#include "shell/NameOrder.h"

#include <QFileInfo>

#include <set>

namespace tarvik {

namespace {

// Callers may pass an empty `done`, and calling an empty std::function throws.
void finished(const std::function<void()>& done) {
    if (done) {
        done();
    }
}

} // namespace

// The service renames first. The list, the index and the file follow its answer, so a refused
// rename changes nothing here.
void CloudLibrary::rename(const ProjectID& id, const QString& name, std::function<void()> done) {
    serviceCall<Project>(
        [id, name = name.toStdString()](
            const TarvikIDClient& client, const TarvikIDCredential& credential,
            std::stop_token stop) { return client.renameProject(id, name, credential, stop); },
        [this, done](Outcome<Project> outcome) {
            if (!outcome.ok()) {
                reportFailure(outcome.error);
                finished(done);
                return;
            }
            const Project& record = *outcome.value;
            upsert(record);
            const auto found = m_index.find(record.id);
            // A project without a local copy has no entry, and the list is then all there is to
            // update.
            if (found != m_index.end()) {
                Entry entry = found->second;
                const QString name = QString::fromStdString(record.name);
                const std::filesystem::path old = cloudFolder() / entry.file.toStdString();
                // An open document keeps its file; the next rename after it closed moves it.
                if (!m_documents->isOpen(QString::fromStdString(old.string()))) {
                    // The path is relative to the cloud folder and starts with the project's id,
                    // so two projects of the same name don't meet in one folder.
                    const QString file =
                        QString::fromStdString(record.id) + QLatin1Char('/') + fileName(name);
                    std::error_code error;
                    if (file != entry.file) {
                        std::filesystem::rename(old, cloudFolder() / file.toStdString(), error);
                    }
                    // When the move fails, the entry keeps the old path, which still leads to the
                    // file, while the name below changes anyway. With an unchanged path `error` is
                    // clear and the assignment alters nothing.
                    if (!error) {
                        entry.file = file;
                    }
                }
                entry.name = name;
                m_index[record.id] = entry;
                saveIndex();
            }
            finished(done);
        });
}

// Follows a document's file from `previousPath` to `newPath`. Inside the project's folder this is
// a rename, anywhere else the project loses its local copy. Without a new path, or for a file that
// isn't in the index, nothing happens.
void CloudLibrary::detach(const QString& previousPath, const std::optional<QString>& newPath) {
    const std::optional<ProjectID> id = projectID(previousPath);
    // Past the check below `id` has a value, since an empty one gives end() here.
    const auto found = id ? m_index.find(*id) : m_index.end();
    if (found == m_index.end() || !newPath) {
        return;
    }
    Entry entry = found->second;
    const QFileInfo moved(*newPath);
    if (projectID(*newPath) == id) {
        // Another name inside the project's folder: the project takes the file's name.
        entry.file = QString::fromStdString(*id) + QLatin1Char('/') + moved.fileName();
        // The index takes the new path before the service is asked, so it leads to the file even
        // if the renaming fails there.
        m_index[*id] = entry;
        saveIndex();
        const QString base = moved.completeBaseName();
        // completeBaseName drops what follows the last dot: "Most.v2.xyz" gives "Most.v2". If the
        // project is already called that, there is nothing to send.
        if (base.isEmpty() || base == entry.name) {
            return;
        }
        serviceCall<Project>(
            [id = *id, name = base.toStdString()](
                const TarvikIDClient& client, const TarvikIDCredential& credential,
                std::stop_token stop) { return client.renameProject(id, name, credential, stop); },
            [this, id = *id](Outcome<Project> outcome) {
                if (!outcome.ok()) {
                    reportFailure(outcome.error);
                    return;
                }
                upsert(*outcome.value);
                // Looked up again, because the entry may be gone by the time the answer comes.
                // Writing just the name keeps what else changed in the entry meanwhile.
                if (const auto kept = m_index.find(id); kept != m_index.end()) {
                    kept->second.name = QString::fromStdString(outcome.value->name);
                    saveIndex();
                }
            });
        return;
    }
    // The file left the cloud folder: its last saved content goes out, then the project's
    // local copy is forgotten and the file is an ordinary one.
    const auto forget = [this, id = *id, entry, file = moved.fileName()] {
        removeLocalCopy(id);
        setNotice(QStringLiteral("Projekt „%1“ je teď obyčejný soubor mimo Tarvik Cloud (%2). "
                                 "Jeho poslední změny jsou v cloudu, další úpravy tohoto souboru "
                                 "se už nenahrávají.")
                      .arg(entry.name, file));
    };
    std::string bytes;
    // FileBytes::read returns an error, so `!` means that the bytes were read.
    if (!FileBytes::read(newPath->toStdString(), bytes)) {
        std::string hash = hashText(bytes);
        // The hash in the entry stands for the content last recorded. If the file's differs,
        // `forget` waits as the upload's completion, so the local copy isn't dropped before the
        // upload is through with it. With equal hashes it runs at once.
        if (hash != entry.hash) {
            upload(*id, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::move(hash),
                   contentDate(newPath->toStdString()), forget);
            return;
        }
    }
    forget();
}

// Applies one change to all the projects. The credential is obtained once and changeFrom passes it
// along from project to project.
void CloudLibrary::change(std::vector<Project> projects, TarvikIDClient::CloudChange change,
                          std::function<void()> done) {
    withCredential([this, projects = std::move(projects), change = std::move(change),
                    done](Outcome<TarvikIDCredential> credential) {
        if (!credential.ok()) {
            reportFailure(credential.error);
            finished(done);
            return;
        }
        changeFrom(*credential.value, projects, 0, change, done);
    });
}

// Handles projects[next] and calls itself from the answer, so one request runs at a time and in
// the list's order. With three projects and a failure at `next` 1, the first is changed, the third
// is never sent and `done` is called once. An empty list goes straight to `done`.
void CloudLibrary::changeFrom(TarvikIDCredential credential, std::vector<Project> projects,
                              std::size_t next, TarvikIDClient::CloudChange change,
                              std::function<void()> done) {
    if (next >= projects.size()) {
        finished(done);
        return;
    }
    // Copied out first, because `projects` moves into the answer's handler within the same call
    // and can't be relied on for the other lambda.
    const ProjectID id = projects[next].id;
    callWith<Project>(
        credential,
        [id, change](const TarvikIDClient& client, const TarvikIDCredential& credential,
                     std::stop_token stop) {
            return client.changeProject(id, change, credential, stop);
        },
        [this, credential, projects = std::move(projects), next, change,
         done](Outcome<Project> outcome) mutable {
            if (!outcome.ok()) {
                // The projects after the failed one are left as they are.
                reportFailure(outcome.error);
                finished(done);
                return;
            }
            // Each success enters the list right away, so it stays there even if a later project
            // fails.
            upsert(*outcome.value);
            changeFrom(std::move(credential), std::move(projects), next + 1, std::move(change),
                       std::move(done));
        });
}

// Gathers the folders from the projects' paths, parents included: a single project in "a/b/c"
// yields "a", "a/b" and "a/b/c". The set drops the duplicates that projects sharing a parent
// bring.
QStringList CloudLibrary::folders() const {
    std::set<QString> paths;
    for (const Project& project : m_projects) {
        // Empty pieces are skipped, so "/a//b/" counts as "a/b". A project without a folder gives
        // no pieces and adds nothing.
        const QStringList pieces = QString::fromStdString(project.folder.value_or(""))
                                       .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype k = 1; k <= pieces.size(); ++k) {
            paths.insert(pieces.first(k).join(QLatin1Char('/')));
        }
    }
    QStringList sorted(paths.begin(), paths.end());
    // The folders are named in Czech, whatever the system's locale.
    std::ranges::stable_sort(sorted, NameOrder(QLocale(QLocale::Czech, QLocale::Czechia)));
    return sorted;
}

// Deletes in the service first and here after its answer, so a failed deletion leaves the local
// copy in place.
void CloudLibrary::deleteProject(const Project& project, bool permanently,
                                 std::function<void()> done) {
    withCredential(
        [this, id = project.id, permanently, done](Outcome<TarvikIDCredential> credential) {
            if (!credential.ok()) {
                reportFailure(credential.error);
                finished(done);
                return;
            }
            // Holds its own copies of the id and the credential, since flushPending may run it
            // after this handler has returned.
            const auto remove = [this, id, permanently, done, credential = *credential.value] {
                callWith<Done>(
                    credential,
                    [id, permanently](const TarvikIDClient& client,
                                      const TarvikIDCredential& credential, std::stop_token stop) {
                        client.deleteProject(id, permanently, credential, stop);
                    },
                    [this, id, done](Outcome<Done> outcome) {
                        if (!outcome.ok()) {
                            reportFailure(outcome.error);
                            finished(done);
                            return;
                        }
                        // The local copy goes before the sync, which then works with an index that
                        // no longer counts on the deleted project's file.
                        removeLocalCopy(id);
                        sync(done);
                    });
            };
            // The trash keeps what was last edited here; a project deleted for good needs nothing.
            if (permanently) {
                remove();
            } else {
                flushPending(remove);
            }
        });
}

// The returned record isn't used; the list is brought up to date by the sync.
void CloudLibrary::restore(const Project& project, std::function<void()> done) {
    serviceCall<Project>(
        [id = project.id](const TarvikIDClient& client, const TarvikIDCredential& credential,
                          std::stop_token stop) {
            return client.restoreProject(id, credential, stop);
        },
        [this, done](Outcome<Project> outcome) {
            if (!outcome.ok()) {
                reportFailure(outcome.error);
                finished(done);
                return;
            }
            sync(done);
        });
}

// The content comes from the service, so edits of the local copy that haven't been sent are
// missing from the saved file.
void CloudLibrary::saveCopyAsFile(const Project& project, const QString& target,
                                  std::function<void()> done) {
    serviceCall<TarvikIDClient::CloudContent>(
        [id = project.id](const TarvikIDClient& client, const TarvikIDCredential& credential,
                          std::stop_token stop) {
            return client.downloadProject(id, credential, stop);
        },
        [this, target, done](Outcome<TarvikIDClient::CloudContent> outcome) {
            if (!outcome.ok()) {
                reportFailure(outcome.error);
            } else if (const auto bytes = outcome.value->data()) {
                // The service's bytes exactly, whatever their form.
                const std::error_code error = m_seams.writeFile(
                    target.toStdString(),
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
                if (error) {
                    setError(QString::fromStdString(systemErrorText(error)));
                }
            }
            finished(done);
        });
}

// Leaves the ids of the matching projects as the found set. Nullopt means that no search applies,
// an empty set that the search matched nothing.
void CloudLibrary::search(const QString& text, bool inTrash, std::function<void()> done) {
    const QString query = text.trimmed();
    // Text of spaces alone counts as empty. It ends the search without asking the service.
    if (query.isEmpty()) {
        setFound(std::nullopt);
        finished(done);
        return;
    }
    serviceCall<TarvikIDClient::CloudListing>(
        [inTrash, query = query.toStdString()](
            const TarvikIDClient& client, const TarvikIDCredential& credential,
            std::stop_token stop) { return client.listProjects(inTrash, query, credential, stop); },
        [this, done](Outcome<TarvikIDClient::CloudListing> outcome) {
            if (!outcome.ok()) {
                // A failed search must not leave an empty set, which would read as no matches.
                setFound(std::nullopt);
            } else {
                std::set<ProjectID> hits;
                for (const Project& project : outcome.value->projects) {
                    hits.insert(project.id);
                }
                setFound(std::move(hits));
            }
            finished(done);
        });
}

} // namespace tarvik
