// The store model's state, the listing and the account's installs and uninstalls.
#include "addons/Extensions.h"

#include "AppData.h"
#include "Version.h"
#include "account/SystemAccountTimers.h"
#include "account/TarvikAccount.h"
#include "addons/ExampleFolder.h"
#include "addons/StoreSheet.h"
#include "catalog/BlockCatalog.h"
#include "extensions/ExtensionLibrary.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <random>

namespace tarvik {

namespace {

constexpr const char* kOfflineListing = "Obchod s rozšířeními je dostupný jen online.";
constexpr const char* kOfflineChange =
    "Bez připojení k internetu rozšíření nainstalovat ani odinstalovat nejde.";

/// The text of a failed store call: the offline text when the service cannot be reached,
/// else the error's own message.
QString failureText(const std::exception_ptr& error, const char* offline) {
    // Only a service error whose code is exactly "offline" gets the caller's text. Other service
    // errors, and exceptions that are no service error at all, fall through to errorMessage().
    const std::optional<TarvikIDError> service = TarvikAccount::serviceError(error);
    if (service && service->code == "offline") {
        return QString::fromUtf8(offline);
    }
    return TarvikAccount::errorMessage(error);
}

double randomFirstDelay() {
    // Seeded once, on the first call, and kept, so later calls continue one sequence.
    static std::mt19937_64 generator{std::random_device{}()};
    // The distribution excludes its upper bound, so the bound is the next double above 15.0. That
    // way 15.0 itself can still be drawn.
    std::uniform_real_distribution<double> seconds(8.0, std::nextafter(15.0, 16.0));
    return seconds(generator);
}

} // namespace

Extensions::Extensions(Setup setup, QObject* parent)
    : ExtensionStore(parent), m_setup(std::move(setup)) {
    // The parameter has been moved from by now, so the body reads m_setup. The settings pointer is
    // dereferenced here and must not be null.
    const std::optional<SettingValue> stored = m_setup.settings->value(kAutoUpdateKey);
    // A missing value, or one stored with another type than bool, counts as switched on.
    m_autoUpdate = stored && std::holds_alternative<bool>(*stored) ? std::get<bool>(*stored) : true;
}

Extensions::~Extensions() = default;

Extensions& Extensions::shared() {
    // The lambda runs once. The application object becomes the parent and so the owner, which
    // means it must exist before the first call, and the returned reference is good only while it
    // lives.
    static Extensions* store = [] {
        Setup setup;
        setup.account = &TarvikAccount::shared();
        setup.library = &ExtensionLibrary::shared();
        setup.catalog = []() -> const BlockCatalog& { return BlockCatalog::shared(); };
        setup.settings = &SettingsStore::shared();
        setup.timers = std::make_shared<SystemAccountTimers>();
        setup.folder = appDataLocation() / "Extensions";
        setup.examples = exampleFolder();
        setup.appVersion = kAppShortVersion;
        setup.firstDelay = randomFirstDelay;
        auto* made = new Extensions(std::move(setup), QCoreApplication::instance());
        return made;
    }();
    return *store;
}

const std::map<std::string, std::string, std::less<>>& Extensions::fallbackTitles() {
    static const std::map<std::string, std::string, std::less<>> titles{
        {"cutebot-pro", "Cutebot Pro"}};
    return titles;
}

// ---- State ----

void Extensions::setItems(std::vector<StoreItem> items) {
    // Like the setters below, this stores first and signals second, so a handler reads the new
    // value. An equal value emits nothing, which spares the views a redraw.
    if (items != m_items) {
        m_items = std::move(items);
        emit changed();
    }
}

void Extensions::setLoading(bool value) {
    if (value != m_loading) {
        m_loading = value;
        emit changed();
    }
}

void Extensions::setError(const std::optional<QString>& value) {
    if (value != m_error) {
        m_error = value;
        emit changed();
    }
}

void Extensions::setBusy(const std::optional<std::string>& id) {
    if (id != m_busy) {
        m_busy = id;
        emit changed();
    }
}

void Extensions::setPending(std::set<std::string> on, std::set<std::string> off) {
    // Both sets are compared, and then replaced, before either signal goes out. A handler that
    // calls installed() therefore never sees one new set beside one old one.
    if (on == m_pendingOn && off == m_pendingOff) {
        return;
    }
    m_pendingOn = std::move(on);
    m_pendingOff = std::move(off);
    emit changed();
    emit installedChanged();
}

namespace {

/// Sets or (with none) removes the entry; true when the map changed.
template <class Value>
bool putEntry(std::map<std::string, Value>& map, const std::string& id,
              const std::optional<Value>& value) {
    const auto found = map.find(id);
    if (!value) {
        if (found == map.end()) {
            return false;
        }
        map.erase(found);
        return true;
    }
    // An entry with an equal value is left alone and reported as unchanged, so the callers emit no
    // signal for it.
    if (found != map.end() && found->second == *value) {
        return false;
    }
    map[id] = *value;
    return true;
}

} // namespace

void Extensions::setAvailable(const std::string& id, const std::optional<StoreManifest>& manifest) {
    if (putEntry(m_available, id, manifest)) {
        emit changed();
    }
}

void Extensions::setNeedsApp(const std::string& id, const std::optional<std::string>& minApp) {
    if (putEntry(m_needsApp, id, minApp)) {
        emit changed();
    }
}

void Extensions::setNotices(std::vector<Notice> notices) {
    if (notices != m_notices) {
        m_notices = std::move(notices);
        emit noticesChanged();
    }
}

void Extensions::dismissNotice(const Notice& notice) {
    // Works on a copy for two reasons: setNotices() needs the old list to notice a difference, and
    // the argument may refer to an element of m_notices, which erasing in place would move or
    // destroy. An unknown notice leaves the copy equal and emits nothing.
    std::vector<Notice> kept = m_notices;
    std::erase(kept, notice);
    setNotices(std::move(kept));
}

void Extensions::bumpGeneration() {
    ++m_generation;
    emit generationChanged();
}

void Extensions::setAutoUpdate(bool value) {
    (void)m_setup.settings->set(kAutoUpdateKey, value);
    // The signal depends on a change, but the write above and the check below do not: passing true
    // while it is already on still starts a check.
    if (value != m_autoUpdate) {
        m_autoUpdate = value;
        emit changed();
    }
    if (value) {
        checkUpdates(true);
    }
}

std::set<std::string> Extensions::installed() const {
    const TarvikAccount::Snapshot& snapshot = m_setup.account->snapshot();
    if (!snapshot.isSignedIn()) {
        return {};
    }
    // Pending installs are added before pending uninstalls are taken away, so an id in both sets
    // would count as uninstalled. With a and b on the account, c pending on and b pending off, the
    // result is a and c.
    std::set<std::string> ids(snapshot.extensions.begin(), snapshot.extensions.end());
    ids.insert(m_pendingOn.begin(), m_pendingOn.end());
    for (const std::string& id : m_pendingOff) {
        ids.erase(id);
    }
    return ids;
}

QString Extensions::title(const std::string& id) const {
    // The listing's title wins, then the built-in one, and an id known to neither is shown as it
    // is. The text is therefore empty only if the title found or the id is.
    for (const StoreItem& item : m_items) {
        if (item.manifest.id == id) {
            return QString::fromStdString(item.manifest.title);
        }
    }
    const auto fallback = fallbackTitles().find(id);
    return QString::fromStdString(fallback != fallbackTitles().end() ? fallback->second : id);
}

void Extensions::openStore(QWidget* window, const QString& profile) {
    StoreSheet::present(*this, profile, window);
}

// ---- Listing, install and uninstall ----

void Extensions::listingCall(StoreCall call, Callback<TarvikIDClient::StoreListing> done) {
    // The call gets its own copy of everything it needs and does not touch the model. The answer
    // passes through a guard: once the store is destroyed, `done` is dropped uncalled, which is
    // why the callers' callbacks may capture a plain `this`.
    m_setup.account->authorised<TarvikIDClient::StoreListing>(
        [call = std::move(call)](const TarvikIDClient& client, const TarvikIDCredential& credential,
                                 std::stop_token stop) {
            return call(client, TarvikIDClient::Bearer{credential}, stop);
        },
        [guard = QPointer<Extensions>(this),
         done = std::move(done)](Outcome<TarvikIDClient::StoreListing> outcome) {
            if (guard) {
                done(std::move(outcome));
            }
        });
}

void Extensions::refresh(Finished done) {
    if (!m_setup.account->signedIn()) {
        // Signed out, the listing is emptied without a service call, and `done` runs before
        // refresh() returns. An earlier error text stays.
        setItems({});
        if (done) {
            done();
        }
        return;
    }
    setLoading(true);
    listingCall([](const TarvikIDClient& client, const TarvikIDClient::Auth& auth,
                   std::stop_token stop) { return client.listStore(auth, stop); },
                [this, done = std::move(done)](Outcome<TarvikIDClient::StoreListing> outcome) {
                    if (outcome.ok()) {
                        setItems(std::move(outcome.value->items));
                        setError(std::nullopt);
                    } else {
                        // The items are left as they were, so a failed refresh keeps the last
                        // listing on view beside the error.
                        setError(failureText(outcome.error, kOfflineListing));
                    }
                    setLoading(false);
                    if (done) {
                        done();
                    }
                });
}

void Extensions::install(const std::string& id, Finished done) {
    setBusy(id);
    listingCall([id](const TarvikIDClient& client, const TarvikIDClient::Auth& auth,
                     std::stop_token stop) { return client.installExtension(id, auth, stop); },
                [this, id, done = std::move(done)](Outcome<TarvikIDClient::StoreListing> outcome) {
                    // A refused install leaves the listing and the pending sets untouched, so
                    // there is nothing to sync and the operation ends here.
                    if (!outcome.ok()) {
                        setError(failureText(outcome.error, kOfflineChange));
                        setBusy(std::nullopt);
                        if (done) {
                            done();
                        }
                        return;
                    }
                    // The service answers with the whole listing, so no separate refresh is
                    // needed.
                    setItems(std::move(outcome.value->items));
                    setError(std::nullopt);
                    setBusy(std::nullopt);
                    installChanged(id, std::move(done));
                });
}

void Extensions::installChanged(const std::string& id, Finished done) {
    // Edits copies, because setPending() compares its arguments with the members; changing the
    // members directly would hide the change and suppress both signals. Removing the id from the
    // other set keeps the two disjoint.
    std::set<std::string> on = m_pendingOn;
    std::set<std::string> off = m_pendingOff;
    on.insert(id);
    off.erase(id);
    setPending(std::move(on), std::move(off));
    setBusy(id);
    // The id is already pending, so installed() contains it during the download. Only when the
    // fetch has finished is busy cleared and the account asked whether it lists the id.
    fetchAndInstall(id, false, [this, done = std::move(done)] {
        setBusy(std::nullopt);
        syncPending(done);
    });
}

void Extensions::uninstall(const std::string& id, Finished done) {
    setBusy(id);
    listingCall([id](const TarvikIDClient& client, const TarvikIDClient::Auth& auth,
                     std::stop_token stop) { return client.uninstallExtension(id, auth, stop); },
                [this, id, done = std::move(done)](Outcome<TarvikIDClient::StoreListing> outcome) {
                    if (outcome.ok()) {
                        setItems(std::move(outcome.value->items));
                        setError(std::nullopt);
                        setBusy(std::nullopt);
                        std::set<std::string> on = m_pendingOn;
                        std::set<std::string> off = m_pendingOff;
                        // The mirror of installChanged(): the id leaves installed() at once, even
                        // while the account's snapshot still lists it.
                        off.insert(id);
                        on.erase(id);
                        setPending(std::move(on), std::move(off));
                    } else {
                        setError(failureText(outcome.error, kOfflineChange));
                        setBusy(std::nullopt);
                    }
                    // The package and its file stay: projects that use its blocks still load.
                    syncPending(done);
                });
}

void Extensions::syncPending(Finished done) {
    m_setup.account->refresh([guard = QPointer<Extensions>(this),
                              done = std::move(done)](Outcome<Done>) {
        if (!guard) {
            return;
        }
        // The outcome of the refresh is not examined; the comparison uses whatever the snapshot
        // holds now.
        const std::vector<std::string>& listed = guard->m_setup.account->snapshot().extensions;
        // The set algorithms below need sorted input, and the snapshot's vector promises no order.
        const std::set<std::string> account(listed.begin(), listed.end());
        std::set<std::string> on;
        std::set<std::string> off;
        // An install stays pending while the account does not list it, an uninstall while the
        // account still does. With a and b pending on, c and d pending off, and an account of a
        // and c, what remains is b on and c off.
        std::ranges::set_difference(guard->m_pendingOn, account, std::inserter(on, on.end()));
        std::ranges::set_intersection(guard->m_pendingOff, account, std::inserter(off, off.end()));
        guard->setPending(std::move(on), std::move(off));
        if (done) {
            done();
        }
    });
}

} // namespace tarvik
