// The stored versions of a cloud project: listing them, fetching one, making one current.
#include "cloud/CloudLibrary.h"

#include "Error.h"
#include "cloud/CloudDocuments.h"
#include "cloud/CloudServiceCall.h"
#include "service/CloudRecords.h"

namespace tarvik {

// No failure is reported from here or from versionData: the outcome goes to `done` as it is, so
// the caller must check it for an error.
void CloudLibrary::versions(const ProjectID& id,
                            std::function<void(Outcome<std::vector<Version>>)> done) {
    serviceCall<std::vector<Version>>(
        [id](const TarvikIDClient& client, const TarvikIDCredential& credential,
             std::stop_token stop) { return client.listVersions(id, credential, stop); },
        std::move(done));
}

void CloudLibrary::versionData(const ProjectID& id, std::int64_t revision,
                               std::function<void(Outcome<std::vector<std::uint8_t>>)> done) {
    serviceCall<std::vector<std::uint8_t>>(
        [id, revision](const TarvikIDClient& client, const TarvikIDCredential& credential,
                       std::stop_token stop) {
            const auto bytes = client.downloadVersion(id, revision, credential, stop).data();
            // The call has to return plain bytes, so content that gives no data leaves it as an
            // exception.
            if (!bytes) {
                throw Error(corruptContent);
            }
            return *bytes;
        },
        std::move(done));
}

// Saves `content` as the project's newest version, on top of the current revision. `done` gets
// nullopt on success, otherwise the message to show.
void CloudLibrary::restoreVersion(const Project& project, std::vector<std::uint8_t> content,
                                  std::function<void(std::optional<QString>)> done) {
    const std::optional<QString> local = localURL(project.id);
    // Checked before anything is sent, because writeLocalCopy below would replace the file under a
    // document that still holds edits.
    if (local && m_documents->isEdited(*local)) {
        done(QStringLiteral(
            "Projekt je otevřený a má neuložené změny. Ulož ho nebo zavři a zkus to znovu."));
        return;
    }
    // Unsent edits of the copy go out first and become a version of their own, on which the
    // restored one is then stored.
    flushPending([this, project, content = std::move(content), done]() mutable {
        // Looked up after the flush, which may have raised the revision. If `project` says 7 and
        // the flush left 8 in the index, the save must go out with base 8. The list and then the
        // caller's record serve a project with no local copy.
        const auto entry = m_index.find(project.id);
        const auto listed = std::ranges::find(m_projects, project.id, &Project::id);
        const std::int64_t base = entry != m_index.end()       ? entry->second.revision
                                  : listed != m_projects.end() ? listed->revision
                                                               : project.revision;
        m_busy.insert(project.id);
        // Each branch below has to end in `finish`, or the project stays marked as busy.
        const auto finish = [this, id = project.id, done](std::optional<QString> message) {
            m_busy.erase(id);
            done(std::move(message));
        };
        // Made before the content moves into the answer's handler.
        std::vector<std::uint8_t> body = inForm(content, QvnProject::FileFormat::tarvikXML);
        serviceCall<Project>(
            [id = project.id, body = std::move(body), base](const TarvikIDClient& client,
                                                            const TarvikIDCredential& credential,
                                                            std::stop_token stop) {
                return client.saveProject(id, body, base, credential, stop);
            },
            [this, content = std::move(content), finish](Outcome<Project> outcome) {
                if (!outcome.ok()) {
                    const auto error = TarvikAccount::serviceError(outcome.error);
                    // The sync runs first and the message follows, so a new attempt starts from
                    // the state the sync brought.
                    if (error && error->code == "conflict") {
                        sync([finish] {
                            finish(QStringLiteral(
                                "Projekt se mezitím změnil na jiném zařízení. Zkus to znovu."));
                        });
                        return;
                    }
                    finish(TarvikAccount::errorMessage(outcome.error));
                    return;
                }
                const Project& record = *outcome.value;
                // The service has stored the version by now. A failure here concerns the local
                // file, and the list and the sync state are left as they were.
                try {
                    writeLocalCopy(record, content);
                } catch (...) {
                    finish(TarvikAccount::errorMessage(std::current_exception()));
                    return;
                }
                upsert(record);
                setState(record.id, SyncState::of(SyncState::Kind::synced));
                m_previewDue[record.id] = content;
                // The preview sent earlier shows other content, so its mark goes before the new
                // one is uploaded.
                m_previewSent.erase(record.id);
                uploadPreviews([finish] { finish(std::nullopt); });
            });
    });
}

} // namespace tarvik
