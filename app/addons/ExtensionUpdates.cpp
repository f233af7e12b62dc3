// The store model's packages: download and registration, the update check, the packages kept
// on disk and the background loop.
#include "addons/Extensions.h"

#include "FileBytes.h"
#include "PrivateFile.h"
#include "SystemErrorText.h"
#include "account/AccountTimers.h"
#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "extensions/ExtensionLibrary.h"

#include <QPointer>
#include <QTimer>

namespace tarvik {

namespace {

constexpr std::chrono::seconds kLoopInterval{21'600};

/// The file's bytes, none for a file that cannot be read or is larger than any package.
std::optional<std::string> readPackageFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::string bytes;
    // Checked from left to right: a file of unknown or excessive size is never read, and a true
    // result of the read means it failed.
    if (error || size > ExtensionPackage::maxDocumentBytes || FileBytes::read(path, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

// When the model is gone by the time the answer comes, done is not called at all. The callbacks
// handed in here rely on that, since they capture a bare this.
void Extensions::fetchPackage(const std::string& id, Callback<ExtensionPackage> done) {
    m_setup.account->authorised<ExtensionPackage>(
        [id](const TarvikIDClient& client, const TarvikIDCredential& credential,
             std::stop_token stop) {
            return client.storeContent(id, TarvikIDClient::Bearer{credential}, stop);
        },
        [guard = QPointer<Extensions>(this),
         done = std::move(done)](Outcome<ExtensionPackage> outcome) {
            if (guard) {
                done(std::move(outcome));
            }
        });
}

// Returns nothing on success, otherwise the text for the user. The file name must stay the id plus
// ".json", because loadInstalled accepts a package only from a file named by its own id.
std::optional<QString> Extensions::writePackage(const ExtensionPackage& package) const {
    // Only an id of the store's own form becomes a file name.
    if (!StoreManifest::isValidID(package.manifest.id)) {
        return QStringLiteral("Rozšíření má neplatný identifikátor.");
    }
    const std::error_code error = PrivateFile::writeAtomically(
        package.toJson().dump(), m_setup.folder / (package.manifest.id + ".json"));
    if (error) {
        return QString::fromStdString(systemErrorText(error));
    }
    return std::nullopt;
}

// The library is given its whole list anew, so the other packages are copied over and the one with
// the same id is left out: adding a new "a" to a, b gives b, a. This changes the library only; the
// file is written by writePackage.
void Extensions::registerPackage(ExtensionPackage package) {
    std::vector<ExtensionPackage> all;
    for (const auto& registered : m_setup.library->allPackages()) {
        if (registered->manifest.id != package.manifest.id) {
            all.push_back(*registered);
        }
    }
    all.push_back(std::move(package));
    m_setup.library->install(all, m_setup.catalog());
}

// The package is written to disk before it is registered, so a failed write leaves the previous
// version in use. While the model lives, every path ends by calling done, which visitUpdates needs
// to reach its next entry.
void Extensions::fetchAndInstall(const std::string& id, bool notify, Finished done) {
    fetchPackage(id, [this, id, notify, done = std::move(done)](Outcome<ExtensionPackage> outcome) {
        const auto finish = [&done] {
            if (done) {
                done();
            }
        };
        if (!outcome.ok()) {
            const std::optional<TarvikIDError> service = TarvikAccount::serviceError(outcome.error);
            // Being offline is passed over in silence; any other failure is shown, including one
            // that is no service error.
            if (!service || service->code != "offline") {
                setError(TarvikAccount::errorMessage(outcome.error));
            }
            return finish();
        }
        ExtensionPackage package = std::move(*outcome.value);
        // A package of another extension than the one asked for is dropped.
        if (package.manifest.id != id) {
            return finish();
        }
        // The old version must be read before registerPackage replaces it; the notice below
        // depends on the difference.
        const std::shared_ptr<const ExtensionPackage> previous = m_setup.library->package(id);
        const std::optional<std::string> before =
            previous ? std::optional(previous->manifest.version) : std::nullopt;
        if (const std::optional<QString> failure = writePackage(package)) {
            setError(failure);
            return finish();
        }
        // Copied, because the package is moved away on the next line while its title, version and
        // changes are still needed.
        const StoreManifest manifest = package.manifest;
        registerPackage(std::move(package));
        bumpGeneration();
        setAvailable(id, std::nullopt);
        // Installed but without blocks is no success: the package stays, the user is told.
        if (!m_setup.library->problems(id).empty()) {
            setError(QStringLiteral("Bloky rozšíření ") + QString::fromStdString(manifest.title) +
                     QStringLiteral(" se nepodařilo načíst."));
        }
        // Going from 1.0 to 1.1 leaves a notice, fetching 1.0 again does not. An older notice of
        // the same extension is removed first, so the newest one takes its place.
        if (notify && before != manifest.version) {
            std::vector<Notice> notices = m_notices;
            std::erase_if(notices, [&](const Notice& notice) { return notice.id == id; });
            notices.push_back({.id = id,
                               .title = manifest.title,
                               .version = manifest.version,
                               .changes = manifest.changes.value_or(std::vector<std::string>{})});
            setNotices(std::move(notices));
        }
        finish();
    });
}

// With refreshFirst the store list is refreshed before the entries are visited, otherwise m_items
// is used as it stands. Each way out calls done, also when nobody is signed in or nothing is
// installed; loopPass depends on this to set its next timer.
void Extensions::checkUpdates(bool refreshFirst, Finished done) {
    if (!m_setup.account->signedIn() || installed().empty()) {
        if (done) {
            done();
        }
        return;
    }
    auto visit = [this, done = std::move(done)]() mutable {
        // An error standing at this moment ends the check before any entry is visited.
        if (m_error) {
            if (done) {
                done();
            }
            return;
        }
        visitUpdates(m_items, 0, std::move(done));
    };
    if (refreshFirst) {
        refresh(std::move(visit));
    } else {
        visit();
    }
}

// Walks the list from next on and handles entries that need no download within the loop. A
// download leaves the function, and its callback comes back with the following index. The list is
// passed by value, so the walk keeps its order and indexes even if m_items changes meanwhile.
void Extensions::visitUpdates(std::vector<StoreItem> entries, std::size_t next, Finished done) {
    for (std::size_t index = next; index < entries.size(); ++index) {
        const StoreManifest& listed = entries[index].manifest;
        // A copy, so the id does not depend on entries once that list is moved into the callback
        // below.
        const std::string id = listed.id;
        if (!installed().contains(id)) {
            continue;
        }
        const std::shared_ptr<const ExtensionPackage> local = m_setup.library->package(id);
        // Plain texts decide that a package is current: 1.0 and 1.0.0 differ.
        if (local && local->manifest.version == listed.version) {
            setAvailable(id, std::nullopt);
            setNeedsApp(id, std::nullopt);
            continue;
        }
        // Comes after the version comparison, so a package that is already current is not marked
        // even if its minApp is too high. With program version 2.0 and minApp 2.1 the entry is
        // marked and not downloaded.
        if (!StoreManifest::versionAtLeast(m_setup.appVersion, listed.minApp)) {
            setNeedsApp(id, listed.minApp);
            continue;
        }
        setNeedsApp(id, std::nullopt);
        // Without automatic updates a newer version is only offered. An installed extension with
        // no local package is downloaded regardless of that setting, and without a notice, since
        // notify is false for it.
        if (local && !m_autoUpdate) {
            setAvailable(id, listed);
            continue;
        }
        // Each download is waited for before the next entry.
        fetchAndInstall(id, local != nullptr,
                        [this, entries = std::move(entries), index, done = std::move(done)] {
                            visitUpdates(entries, index + 1, done);
                        });
        return;
    }
    if (done) {
        done();
    }
}

// Starts a check only when an installed extension has no package in the library. The zero timer
// puts the check off until control is back in the event loop, and it is dropped if the model is
// destroyed first.
void Extensions::accountDidChange() {
    if (!m_setup.account->signedIn()) {
        return;
    }
    bool missing = false;
    for (const std::string& id : installed()) {
        missing = missing || m_setup.library->package(id) == nullptr;
    }
    if (missing) {
        QTimer::singleShot(0, this, [this] { checkUpdates(true); });
    }
}

// Replaces the library's packages with those found on disk. A folder that is missing or cannot be
// listed gives no error, just an empty or shorter list.
void Extensions::loadInstalled() {
    std::vector<ExtensionPackage> packages;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(m_setup.folder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        const std::string id = path.stem().string();
        // Only files named by an id of the store's form: nothing else in the folder counts.
        if (path.extension() != ".json" || !StoreManifest::isValidID(id)) {
            continue;
        }
        const std::optional<std::string> bytes = readPackageFile(path);
        if (!bytes) {
            continue;
        }
        try {
            ExtensionPackage package = ExtensionPackage::read(*bytes);
            // The id inside must match the file name, so a renamed copy of a package is not
            // registered under a second name.
            if (package.manifest.id == id) {
                packages.push_back(std::move(package));
            }
        } catch (const std::exception&) {
            // A damaged or foreign file is skipped.
        }
    }
    m_setup.library->install(packages, m_setup.catalog());
    bumpGeneration();
}

// A second call does nothing, so two loops cannot run side by side.
void Extensions::startLoop() {
    if (m_looping) {
        return;
    }
    m_looping = true;
    // firstDelay gives seconds, possibly with a fraction: 2.5 becomes 2500 milliseconds, and
    // anything below a millisecond is cut off.
    const auto delay =
        std::chrono::milliseconds(static_cast<std::int64_t>(m_setup.firstDelay() * 1000.0));
    m_setup.timers->after(delay, [guard = QPointer<Extensions>(this)] {
        if (guard) {
            guard->loopPass();
        }
    });
}

// The timer is set in the callback that ends the check, so a long check delays the next pass
// instead of overlapping it. The guard is tested again when the timer fires, because the model may
// have gone during the wait.
void Extensions::loopPass() {
    // The next check comes six hours after this one ended.
    checkUpdates(true, [guard = QPointer<Extensions>(this)] {
        if (guard) {
            guard->m_setup.timers->after(kLoopInterval, [guard] {
                if (guard) {
                    guard->loopPass();
                }
            });
        }
    });
}

} // namespace tarvik
