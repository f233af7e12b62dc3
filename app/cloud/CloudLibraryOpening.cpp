// Opening cloud projects as documents, and putting new projects into the cloud.
#include "cloud/CloudLibrary.h"

#include "AppData.h"
#include "FileBytes.h"
#include "SystemErrorText.h"
#include "cloud/CloudDocuments.h"
#include "cloud/CloudServiceCall.h"
#include "service/CloudRecords.h"

#include <QFileInfo>

namespace tarvik {

namespace {

using Content = TarvikIDClient::CloudContent;

/// Downloads the project's current content, reporting how far it is when asked.
auto download(const CloudLibrary::ProjectID& id, TarvikIDClient::Progress progress = {}) {
    // The id and the progress are captured by value, because the lambda may run after `download`
    // has returned.
    return [id, progress](const TarvikIDClient& client, const TarvikIDCredential& credential,
                          std::stop_token stop) {
        return client.downloadProject(id, credential, stop, progress);
    };
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

// Shared projects that can't be saved get their files here, one subfolder per id. openReadOnly
// makes no index entry for them.
std::filesystem::path CloudLibrary::readOnlyFolder() {
    return appDataLocation() / "Sdíleno jen ke čtení";
}

void CloudLibrary::reportFailure(const std::exception_ptr& error) {
    setError(TarvikAccount::errorMessage(error));
}

// When this returns nullopt the error is already set, so callers just have to finish.
std::optional<std::vector<std::uint8_t>> CloudLibrary::decodedContent(const Content& content) {
    std::optional<std::vector<std::uint8_t>> bytes = content.data();
    if (!bytes) {
        setError(QString::fromUtf8(corruptContent));
    }
    return bytes;
}

// `done` is called without a check, so it must not be empty. It runs before `show` returns, which
// openReadOnly relies on.
void CloudLibrary::show(const QString& path, std::function<void(bool)> done) {
    const std::optional<QString> failure = m_documents->openAndShow(path);
    if (failure) {
        setError(*failure);
    }
    done(!failure);
}

// Shows the local copy when it is recent enough and downloads the content otherwise. Read-only
// projects take their own way through openReadOnly.
void CloudLibrary::open(const Project& project, std::function<void()> done) {
    // Adapts `done` to the callback `show` expects. The result is dropped, since failures have
    // been reported by then.
    const auto finish = [done](bool) {
        if (done) {
            done();
        }
    };
    if (project.isReadOnly()) {
        openReadOnly(project, done);
        return;
    }
    const auto found = m_index.find(project.id);
    const std::optional<Entry> entry =
        found != m_index.end() ? std::optional(found->second) : std::nullopt;
    const std::optional<QString> local = localURL(project.id);
    const bool existed = local && QFileInfo::exists(*local);
    // With the project at revision 5, an entry at 5 or 6 opens without a download, while one at 4
    // needs the newer content. Reading `entry` here depends on localURL giving a path just for
    // projects in the index.
    if (existed && project.revision <= entry->revision) {
        if (const auto path = localURL(project.id)) {
            show(*path, finish);
        } else {
            finish(false);
        }
        return;
    }
    // Opening waits for this download, so its card and row show how far it is.
    serviceCall<Content>(download(project.id, progressOf(project.id, false)),
                         [this, id = project.id, entry, existed, finish](Outcome<Content> outcome) {
                             // Cleared before the outcome is looked at, so a failed download
                             // doesn't leave its progress on display.
                             setProgress(id, std::nullopt);
                             if (!outcome.ok()) {
                                 reportFailure(outcome.error);
                                 finish(false);
                                 return;
                             }
                             const auto bytes = decodedContent(*outcome.value);
                             if (!bytes) {
                                 finish(false);
                                 return;
                             }
                             // Neither unsent edits in the file nor edits still in its open
                             // document may be replaced: they would go out later on the new base,
                             // over the other device's change.
                             const std::optional<QString> current = localURL(id);
                             const bool unsent = existed && entry && hasUnsentChanges(*entry);
                             const bool edited = current && m_documents->isEdited(*current);
                             // If either holds, the downloaded bytes are dropped and the local
                             // copy opens as it is.
                             if (!unsent && !edited) {
                                 try {
                                     writeLocalCopy(outcome.value->project, *bytes);
                                 } catch (...) {
                                     reportFailure(std::current_exception());
                                     finish(false);
                                     return;
                                 }
                             }
                             // A first download has its path only after writeLocalCopy, so the one
                             // from before can't be used.
                             if (const auto path = localURL(id)) {
                                 show(*path, finish);
                             } else {
                                 finish(false);
                             }
                         });
}

// Writes the service's bytes to a file outside the index and shows it. Each opening downloads
// again, so the file follows the owner's changes.
void CloudLibrary::openReadOnly(const Project& project, std::function<void()> done) {
    serviceCall<Content>(download(project.id), [this, done](Outcome<Content> outcome) {
        // Captures `done` by reference, and the callback given to `show` below copies that
        // reference. This holds because `show` calls back before it returns, while this handler is
        // still running.
        const auto finish = [&] {
            if (done) {
                done();
            }
        };
        if (!outcome.ok()) {
            reportFailure(outcome.error);
            finish();
            return;
        }
        const auto bytes = decodedContent(*outcome.value);
        if (!bytes) {
            finish();
            return;
        }
        const Project& record = outcome.value->project;
        const std::filesystem::path folder = readOnlyFolder() / record.id;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file =
            folder / fileName(QString::fromStdString(record.name)).toStdString();
        // One error variable serves both steps: if the folder can't be made, the write is skipped
        // and the check below reports the folder's error.
        if (!error) {
            error = m_seams.writeFile(
                file,
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
        if (error) {
            setError(QString::fromStdString(systemErrorText(error)));
            finish();
            return;
        }
        const QString path = pathText(file);
        // A document that is already open still holds the earlier content. One with edits isn't
        // reloaded, as that would throw them away.
        if (m_documents->isOpen(path) && !m_documents->isEdited(path)) {
            m_documents->reload(path);
        }
        show(path, [this, name = QString::fromStdString(record.name), finish](bool shown) {
            if (shown) {
                setNotice(QStringLiteral("„%1“ je sdílený jen ke čtení – změny se do Tarvik Cloudu "
                                         "neuloží. Vlastní kopii uložíš v okně Tarvik Cloud ▸ "
                                         "Uložit kopii do mého cloudu.")
                              .arg(name));
            }
            finish();
        });
    });
}

// The copy is a new project made by `create` from the content just downloaded. It takes the name
// from the service's answer, not from the caller's record, and is opened once it exists.
void CloudLibrary::copyToMyCloud(const Project& project, std::function<void()> done) {
    serviceCall<Content>(download(project.id), [this, done](Outcome<Content> outcome) {
        std::optional<std::vector<std::uint8_t>> bytes;
        if (!outcome.ok()) {
            reportFailure(outcome.error);
        } else {
            bytes = decodedContent(*outcome.value);
        }
        // Covers a failed download as well as unreadable content; both have been reported above.
        if (!bytes) {
            if (done) {
                done();
            }
            return;
        }
        create(QString::fromStdString(outcome.value->project.name), std::move(*bytes), true,
               [done](bool) {
                   if (done) {
                       done();
                   }
               });
    });
}

// The project is made in the service, written here, given its preview, synced and then opened if
// asked. `done` gets false when a step fails, including the case where the project exists but its
// document couldn't be shown.
void CloudLibrary::create(const QString& name, std::vector<std::uint8_t> data, bool open,
                          std::function<void(bool)> done) {
    const auto finish = [done](bool created) {
        if (done) {
            done(created);
        }
    };
    std::vector<std::uint8_t> local = inForm(data, QvnProject::FileFormat::tarvik);
    // Converted from `local`, not from `data`, so the file here and the content in the service
    // come from the same form.
    std::vector<std::uint8_t> upload = inForm(local, QvnProject::FileFormat::tarvikXML);
    serviceCall<Project>(
        [name = name.toStdString(), upload = std::move(upload)](
            const TarvikIDClient& client, const TarvikIDCredential& credential,
            std::stop_token stop) { return client.createProject(name, upload, credential, stop); },
        [this, local = std::move(local), open, finish](Outcome<Project> outcome) {
            if (!outcome.ok()) {
                reportFailure(outcome.error);
                finish(false);
                return;
            }
            const Project record = *outcome.value;
            try {
                writeLocalCopy(record, local);
            } catch (...) {
                // The project stays in the service; the next opening downloads it.
                reportFailure(std::current_exception());
                finish(false);
                return;
            }
            upsert(record);
            m_previewDue[record.id] = local;
            uploadPreviews([this, id = record.id, open, finish] {
                sync([this, id, open, finish] {
                    // The path is looked up after the sync, which may have changed it. Without one
                    // there is nothing to open, but the project was created, so the result is
                    // still true.
                    const std::optional<QString> path = open ? localURL(id) : std::nullopt;
                    if (!path) {
                        finish(true);
                        return;
                    }
                    show(*path, finish);
                });
            });
        });
}

// The local copy is removed after the service has confirmed the leaving. If that fails, the
// project stays usable here.
void CloudLibrary::leaveShared(const Project& project, std::function<void()> done) {
    serviceCall<Done>(
        [id = project.id](const TarvikIDClient& client, const TarvikIDCredential& credential,
                          std::stop_token stop) { client.leaveShared(id, credential, stop); },
        [this, id = project.id, done](Outcome<Done> outcome) {
            if (!outcome.ok()) {
                reportFailure(outcome.error);
                if (done) {
                    done();
                }
                return;
            }
            removeLocalCopy(id);
            sync(done);
        });
}

// The list is shared so that the steps of importFrom, each started from the previous one's
// callback, don't copy all the paths.
void CloudLibrary::importFiles(std::vector<QString> paths, std::function<void()> done) {
    importFrom(std::make_shared<const std::vector<QString>>(std::move(paths)), 0, std::move(done));
}

// The loop itself just passes over files that aren't projects. The first good one goes to
// `create`, whose callback resumes at next + 1. For good, bad, good it creates the first, reports
// the second, creates the third and calls `done` when `next` reaches 3.
void CloudLibrary::importFrom(std::shared_ptr<const std::vector<QString>> paths, std::size_t next,
                              std::function<void()> done) {
    for (; next < paths->size(); ++next) {
        const QString& path = (*paths)[next];
        std::string bytes;
        bool isProject = !FileBytes::read(path.toStdString(), bytes);
        if (isProject) {
            try {
                // Parsed as a test alone, with the result dropped. `create` gets the file's own
                // bytes and converts them itself.
                QvnProject::read(bytes);
            } catch (const std::exception&) {
                isProject = false;
            }
        }
        if (!isProject) {
            setError(QFileInfo(path).fileName() + QStringLiteral(" není projekt Tarviku."));
            continue;
        }
        // A project is opened when it was the only path given. The count includes files that were
        // refused, so one good file out of two stays closed. The callback ignores its result, so a
        // failed creation doesn't stop the rest, unlike in changeFrom.
        create(QFileInfo(path).completeBaseName(),
               std::vector<std::uint8_t>(bytes.begin(), bytes.end()), paths->size() == 1,
               [this, paths, next, done](bool) { importFrom(paths, next + 1, done); });
        return;
    }
    if (done) {
        done();
    }
}

} // namespace tarvik
