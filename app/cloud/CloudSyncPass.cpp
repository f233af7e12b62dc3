// One sync pass: the three listings, the downloads of newer revisions into unchanged copies,
// and the copies of projects gone from the service.
#include "cloud/CloudLibrary.h"

#include "account/TarvikAccount.h"
#include "cloud/CloudDocuments.h"
#include "service/TarvikIDError.h"

#include <QPointer>

namespace tarvik {

namespace {

const QString kVanished = QStringLiteral(
    "Projekt už v Tarvik Cloudu není. Změny z tohoto počítače ulož příkazem Soubor ▸ Uložit do "
    "Tarvik Cloudu.");

} // namespace

/// The steps of one pass in order; it keeps itself alive through the callbacks of its
/// requests and ends by calling back once. The steps between two requests run without a
/// break on the main thread, so the index they look at is the one they change.
class CloudSyncPass : public std::enable_shared_from_this<CloudSyncPass> {
public:
    using Project = CloudLibrary::Project;

    CloudSyncPass(CloudLibrary& library, std::function<void()> done)
        : m_library(&library), m_client(library.m_account.client()), m_done(std::move(done)) {}

    // Signed out, the pass calls back without listing and without setting an error. The object
    // must already belong to a shared_ptr, because the callbacks take shared_from_this.
    void start() {
        CloudLibrary& library = *m_library;
        if (!library.m_account.signedIn()) {
            if (m_done) {
                m_done();
            }
            return;
        }
        // Set before the first request, so the tick measures from the start of the pass, and a
        // failed pass also puts off the next listing by the tick.
        library.m_lastListing = library.now();
        library.setLoading(true);
        library.withCredential([self = shared_from_this()](Outcome<TarvikIDCredential> outcome) {
            if (!outcome.ok()) {
                return self->fail(outcome.error);
            }
            self->m_credential = std::move(*outcome.value);
            self->listOwn();
        });
    }

private:
    // Runs the call in the background on copies of the client and the credential, then hands the
    // result to next. A failure ends the pass instead, so a step runs only when all requests
    // before it succeeded. The steps may capture a bare this, since self holds the pass while next
    // runs. Result must be named at the call, as it cannot be deduced from a lambda.
    template <class Result, class Next>
    void
    request(std::function<Result(const TarvikIDClient&, const TarvikIDCredential&, std::stop_token)>
                call,
            Next next) {
        m_library->inBackground(
            [call = std::move(call), client = m_client, credential = m_credential](
                std::stop_token stop) { return call(client, credential, stop); },
            [self = shared_from_this(), next = std::move(next)](Outcome<Result> outcome) mutable {
                if (!outcome.ok()) {
                    return self->fail(outcome.error);
                }
                next(std::move(*outcome.value));
            });
    }

    void listOwn() {
        request<TarvikIDClient::CloudListing>(
            [](const TarvikIDClient& client, const TarvikIDCredential& credential,
               std::stop_token stop) {
                return client.listProjects(false, std::nullopt, credential, stop);
            },
            [this](TarvikIDClient::CloudListing listing) {
                // Each listing is published as it arrives. If a later one fails, the new projects
                // stand beside the trash and shared lists of an earlier pass.
                m_library->setProjects(std::move(listing.projects));
                m_library->setQuota(listing.quota);
                listTrash();
            });
    }

    void listTrash() {
        request<TarvikIDClient::CloudListing>(
            [](const TarvikIDClient& client, const TarvikIDCredential& credential,
               std::stop_token stop) {
                return client.listProjects(true, std::nullopt, credential, stop);
            },
            [this](TarvikIDClient::CloudListing listing) {
                m_library->setTrash(std::move(listing.projects));
                listShared();
            });
    }

    void listShared() {
        request<std::vector<Project>>(
            [](const TarvikIDClient& client, const TarvikIDCredential& credential,
               std::stop_token stop) { return client.listShared(credential, stop); },
            [this](std::vector<Project> shared) {
                m_library->setSharedProjects(std::move(shared));
                afterListings();
            });
    }

    void afterListings() {
        CloudLibrary& library = *m_library;
        library.setError(std::nullopt);
        // Three answered listings show that the service accepts this version again, so the mark
        // and the states that went with it are lifted.
        if (library.m_unsupportedAt) {
            library.m_unsupportedAt.reset();
            setEveryIndexed(CloudLibrary::SyncState::of(CloudLibrary::SyncState::Kind::synced));
        }
        // Fixed once: a listing that arrives meanwhile does not change what this pass fetches.
        m_candidates = library.m_projects;
        m_candidates.insert(m_candidates.end(), library.m_sharedProjects.begin(),
                            library.m_sharedProjects.end());
        nextDownload();
    }

    /// Whether the candidate's copy may be replaced: indexed at an older revision, not being
    /// sent, and without changes on disk or in its open document that the service lacks.
    bool replaceable(const Project& candidate) const {
        const CloudLibrary& library = *m_library;
        const auto found = library.m_index.find(candidate.id);
        // Only copies that already exist are renewed; a project without an index entry is not
        // fetched here. With a copy at revision 7, a listed 7 is skipped and an 8 is downloaded.
        if (found == library.m_index.end() || found->second.revision >= candidate.revision ||
            library.m_busy.contains(candidate.id) || library.hasUnsentChanges(found->second)) {
            return false;
        }
        return !library.m_documents->isEdited(*library.localURL(candidate.id));
    }

    // Downloads run one after another, each answer calling this again. A candidate is tested just
    // before its turn, not up front, because the user may edit a copy while earlier ones download.
    // Example: of A, B and C only B is older; A is skipped, B is fetched with m_next at 2, then C
    // is skipped and the pass moves on.
    void nextDownload() {
        while (m_next < m_candidates.size() && !replaceable(m_candidates[m_next])) {
            ++m_next;
        }
        if (m_next == m_candidates.size()) {
            return afterDownloads();
        }
        // The position moves on before the request, so no candidate is tried twice in one pass,
        // even when its content is dropped.
        const std::string id = m_candidates[m_next++].id;
        m_downloading = id;
        request<TarvikIDClient::CloudContent>(
            [id, progress = m_library->progressOf(id, false)](const TarvikIDClient& client,
                                                              const TarvikIDCredential& credential,
                                                              std::stop_token stop) {
                return client.downloadProject(id, credential, stop, progress);
            },
            [this](TarvikIDClient::CloudContent content) {
                endDownload();
                // Content that is not Base64 is dropped; the next pass tries again.
                if (const auto bytes = content.data()) {
                    // An exception leaving this callback would bypass finish: the loading mark
                    // would stay on and the caller would not be called back.
                    try {
                        m_library->writeLocalCopy(content.project, *bytes);
                    } catch (...) {
                        return fail(std::current_exception());
                    }
                }
                nextDownload();
            });
    }

    void afterDownloads() {
        CloudLibrary& library = *m_library;
        using Kind = CloudLibrary::SyncState::Kind;
        auto states = library.m_states;
        for (const auto& [id, entry] : library.m_index) {
            const auto state = states.find(id);
            // The service has just answered, so offline no longer holds. Other states, such as a
            // problem, stay as they are.
            if (state != states.end() && state->second.kind == Kind::offline) {
                state->second = CloudLibrary::SyncState::of(Kind::synced);
            }
        }
        // Must come before forgetVanished: the copy was taken earlier and would overwrite the
        // problem states set there.
        library.setStates(std::move(states));
        forgetVanished();
        queuePreviews();
        finish();
    }

    // Relies on all three listings of this pass having succeeded; with one missing, its projects
    // would look vanished and lose their copies. A project in the trash still counts as listed and
    // keeps its copy.
    void forgetVanished() {
        CloudLibrary& library = *m_library;
        std::set<std::string> listed;
        for (const auto* list :
             {&library.m_projects, &library.m_trash, &library.m_sharedProjects}) {
            for (const Project& project : *list) {
                listed.insert(project.id);
            }
        }
        // The loop walks a copy, so removeLocalCopy may take entries out of the index meanwhile.
        const auto entries = library.m_index;
        for (const auto& [id, entry] : entries) {
            if (listed.contains(id) || library.m_busy.contains(id)) {
                continue;
            }
            // Edits not yet autosaved count as much as those on disk: closing the document
            // with the copy would lose them.
            if (library.hasUnsentChanges(entry) ||
                library.m_documents->isEdited(*library.localURL(id))) {
                library.setState(id, CloudLibrary::SyncState::problem(kVanished));
            } else {
                library.removeLocalCopy(id);
            }
        }
    }

    // Queues the local contents of own projects that have no preview at the service and none sent
    // from here. The tick calls uploadPreviews once the pass is over. A copy that cannot be read
    // is passed over and looked at again in the next pass.
    void queuePreviews() {
        CloudLibrary& library = *m_library;
        for (const Project& project : library.m_projects) {
            const auto entry = library.m_index.find(project.id);
            if (project.preview.value_or(false) || library.m_previewSent.contains(project.id) ||
                entry == library.m_index.end()) {
                continue;
            }
            if (const auto bytes = library.readLocal(entry->second)) {
                library.m_previewDue[project.id] = {bytes->begin(), bytes->end()};
            }
        }
    }

    void setEveryIndexed(const CloudLibrary::SyncState& state) {
        CloudLibrary& library = *m_library;
        // Starts from the present states, so those of projects outside the index survive.
        auto states = library.m_states;
        for (const auto& [id, entry] : library.m_index) {
            states[id] = state;
        }
        library.setStates(std::move(states));
    }

    void endDownload() {
        // The exchange empties m_downloading, so a second call does nothing. That happens when
        // writing a copy fails: the answer has ended the download already, and fail ends it again.
        if (const auto id = std::exchange(m_downloading, std::nullopt)) {
            m_library->setProgress(*id, std::nullopt);
        }
    }

    // Ends the pass from any step. Being offline marks every indexed project, and a refused
    // version goes to markUnsupported; other errors only show their message and leave the states
    // alone.
    void fail(const std::exception_ptr& error) {
        endDownload();
        CloudLibrary& library = *m_library;
        if (const auto service = TarvikAccount::serviceError(error)) {
            const QString message = QString::fromStdString(service->message);
            library.setError(message);
            if (service->code == "offline") {
                setEveryIndexed(
                    CloudLibrary::SyncState::of(CloudLibrary::SyncState::Kind::offline));
            } else if (service->code == "version_unsupported") {
                library.markUnsupported(message);
            }
        } else {
            library.setError(TarvikAccount::errorMessage(error));
        }
        finish();
    }

    // The loading mark goes off before the callback, which may start further work, such as the
    // next watch of the change feed.
    void finish() {
        if (m_library) {
            m_library->setLoading(false);
        }
        if (m_done) {
            m_done();
        }
    }

    QPointer<CloudLibrary> m_library;
    TarvikIDClient m_client;
    // Fetched once in start and used for every request of the pass.
    TarvikIDCredential m_credential;
    std::function<void()> m_done;
    std::vector<Project> m_candidates;
    std::size_t m_next = 0;
    /// The project whose download runs.
    std::optional<std::string> m_downloading;
};

void CloudLibrary::sync(std::function<void()> done) {
    // The pointer made here is gone when start returns; from then on the callbacks of the pending
    // request own the pass.
    std::make_shared<CloudSyncPass>(*this, std::move(done))->start();
}

// Unlike sync, which returns quietly when signed out, this asks for a credential first and reports
// the failure if there is none.
void CloudLibrary::refresh() {
    if (m_account.signedIn()) {
        sync();
        return;
    }
    withCredential([this](Outcome<TarvikIDCredential> outcome) {
        if (outcome.ok()) {
            // Signed in meanwhile.
            sync();
        } else {
            reportFailure(outcome.error);
        }
    });
}

} // namespace tarvik
