// The background machinery: the 4-second tick, the change-feed watcher, and the reset when
// the library's contents belong to an account that is no longer signed in.
#include "cloud/CloudLibrary.h"

#include "account/AccountTimers.h"
#include "account/TarvikAccount.h"

#include <QPointer>

namespace tarvik {

namespace {

using namespace std::chrono_literals;

constexpr auto kTickInterval = 4s;
/// The tick lists only when the last pass began longer ago than this.
constexpr auto kListingAge = 60s;
/// The watcher's wait while nobody is signed in or the service refused this version.
constexpr auto kIdleWait = 5s;
constexpr auto kFailureWait = 20s;

} // namespace

void CloudLibrary::installAccountHooks() {
    TarvikAccount::Hooks& hooks = m_account.hooks();
    const QPointer<CloudLibrary> library(this);
    hooks.flushPending = [library](std::function<void()> done) {
        if (library) {
            library->flushPending(std::move(done));
        } else {
            done();
        }
    };
    hooks.moveUnsentAside = [library]() -> std::optional<QString> {
        return library ? library->moveUnsentAside() : std::nullopt;
    };
    hooks.resetCloud = [library] {
        if (library) {
            library->reset();
        }
    };
}

void CloudLibrary::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    scheduleTick();
    watch(std::nullopt);
}

void CloudLibrary::scheduleTick() {
    m_seams.timers->after(kTickInterval, [library = QPointer<CloudLibrary>(this)] {
        if (library) {
            // Ticks do not wait for each other: busy and lastListing keep them apart.
            library->scheduleTick();
            library->tick();
        }
    });
}

void CloudLibrary::tick(std::function<void()> done) {
    const auto& profile = m_account.snapshot().profile;
    if (m_owner && profile && profile->id != *m_owner) {
        // Nothing is sent first: the changes belong to the previous account.
        const auto folder = moveUnsentAside();
        setNotice(folder ? std::optional(
                               QStringLiteral("Neodeslané změny předchozího účtu jsou ve složce ") +
                               *folder + QLatin1Char('.'))
                         : std::nullopt);
        reset();
    }
    if (!profile) {
        if (done) {
            done();
        }
        return;
    }
    flushPending([library = QPointer<CloudLibrary>(this), done = std::move(done)]() mutable {
        if (!library) {
            return;
        }
        auto previews = [library, done = std::move(done)]() mutable {
            if (library) {
                library->uploadPreviews(std::move(done));
            }
        };
        if (!library->m_lastListing || library->now() - *library->m_lastListing > kListingAge) {
            return library->sync(std::move(previews));
        }
        previews();
    });
}

void CloudLibrary::watchAfter(std::chrono::milliseconds delay, std::optional<std::string> cursor) {
    m_seams.timers->after(
        delay, [library = QPointer<CloudLibrary>(this), cursor = std::move(cursor)]() mutable {
            if (library) {
                library->watch(std::move(cursor));
            }
        });
}

void CloudLibrary::watch(std::optional<std::string> cursor) {
    if (!m_account.signedIn() || holdingOff()) {
        return watchAfter(kIdleWait, std::nullopt);
    }
    withCredential([this, cursor](Outcome<TarvikIDCredential> credential) mutable {
        if (!credential.ok()) {
            return watchAfter(kFailureWait, std::move(cursor));
        }
        inBackground(
            [client = m_account.client(), credential = std::move(*credential.value), cursor](
                std::stop_token stop) { return client.changesSince(cursor, credential, stop); },
            [this, cursor](Outcome<TarvikIDClient::CloudChanges> answer) mutable {
                if (!answer.ok()) {
                    return watchAfter(kFailureWait, std::move(cursor));
                }
                // The first answer only says where the feed stands.
                if (cursor && answer.value->changed) {
                    return sync(
                        [library = QPointer<CloudLibrary>(this), next = answer.value->cursor] {
                            if (library) {
                                library->watch(next);
                            }
                        });
                }
                watch(answer.value->cursor);
            });
    });
}

void CloudLibrary::reset() {
    const auto entries = m_index;
    for (const auto& [id, entry] : entries) {
        if (!m_keptThroughReset.contains(id)) {
            removeLocalCopy(id);
        }
    }
    m_keptThroughReset.clear();
    // A copy kept for want of a place keeps its account too, so the next switch retries.
    if (m_index.empty()) {
        m_owner.reset();
    }
    saveIndex();
    setProjects({});
    setTrash({});
    setSharedProjects({});
    setQuota(std::nullopt);
    setStates({});
    setPreviews({});
    setFound(std::nullopt);
    m_previewRevision.clear();
    m_previewDue.clear();
    m_previewSent.clear();
}

} // namespace tarvik
