#pragma once

#include "account/BackgroundCall.h"
#include "extensions/StoreManifest.h"
#include "service/StoreRecords.h"
#include "shell/ExtensionStore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvik {

class AccountTimers;
class BlockCatalog;
class ExtensionLibrary;
class QvnDocument;
class SettingsStore;
class TarvikAccount;

/// The extension store of the signed-in account: the listing, installs and uninstalls, the
/// packages kept in a folder and registered in the extension library, and the update check
/// that fetches missing packages, updates outdated ones (or offers them when automatic updates
/// are off) and notes when a newer program is needed, every six hours in the background.
///
/// Main thread only. Operations never throw: a failure leaves its Czech text in error(). They
/// may overlap; each calls its `done` when it has finished.
class Extensions : public ExtensionStore {
    Q_OBJECT

public:
    using Notice = ExtensionNotice;
    using StoreItem = TarvikIDClient::StoreItem;
    using Finished = std::function<void()>;

    static constexpr const char* kAutoUpdateKey = "TarvikExtensionsAutoUpdate";

    /// Everything the model works with; tests give their own.
    struct Setup {
        TarvikAccount* account = nullptr;
        ExtensionLibrary* library = nullptr;
        /// The catalog that packages are checked against.
        std::function<const BlockCatalog&()> catalog;
        SettingsStore* settings = nullptr;
        std::shared_ptr<AccountTimers> timers;
        /// The package folder; made when a package is first written.
        std::filesystem::path folder;
        /// The folder the example projects are written to.
        std::filesystem::path examples;
        /// The running program's version, compared with an extension's minApp.
        std::string appVersion;
        /// The wait before the background loop's first check, in seconds.
        std::function<double()> firstDelay;
    };

    /// What the model asks of the program's windows, which stand above it; set at start-up.
    struct WindowActions {
        /// Takes a new untitled document over and shows it in a window; false when it could not.
        std::function<bool(QvnDocument*)> showDocument;
        /// Opens a project file in a window; the reader's message when it cannot.
        std::function<std::optional<QString>(const QString& path)> openFile;
        /// Opens the account window, or brings it forward.
        std::function<void()> openAccountWindow;
    };

    explicit Extensions(Setup setup, QObject* parent = nullptr);
    ~Extensions() override;

    /// The program's store, on the shared account and library, created on first use.
    static Extensions& shared();
    void setWindowActions(WindowActions actions) { m_windows = std::move(actions); }
    const WindowActions& windowActions() const { return m_windows; }
    TarvikAccount& account() const { return *m_setup.account; }
    ExtensionLibrary& library() const { return *m_setup.library; }
    /// The built-in title of an id the listing may lack.
    static const std::map<std::string, std::string, std::less<>>& fallbackTitles();

    // ---- State ----

    const std::vector<StoreItem>& items() const { return m_items; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<std::string>& busy() const { return m_busy; }
    void setBusy(const std::optional<std::string>& id);
    const std::set<std::string>& pendingOn() const { return m_pendingOn; }
    const std::set<std::string>& pendingOff() const { return m_pendingOff; }
    std::int64_t generation() const override { return m_generation; }
    /// Newer store versions of installed extensions, waiting to be installed by hand.
    const std::map<std::string, StoreManifest>& available() const { return m_available; }
    /// Extensions whose store version needs a newer program: that version's minApp.
    const std::map<std::string, std::string>& needsApp() const { return m_needsApp; }
    const std::vector<Notice>& notices() const override { return m_notices; }
    void dismissNotice(const Notice& notice) override;
    bool autoUpdate() const { return m_autoUpdate; }
    /// Stores the value; switched on it also starts a check.
    void setAutoUpdate(bool value);
    /// Whether the background loop runs.
    bool looping() const { return m_looping; }
    const std::filesystem::path& folder() const { return m_setup.folder; }
    const std::string& appVersion() const { return m_setup.appVersion; }

    /// The account's extensions with the pending installs, without the pending uninstalls;
    /// empty when signed out.
    std::set<std::string> installed() const override;
    QString title(const std::string& id) const override;
    void openStore(QWidget* window, const QString& profile) override;

    // ---- Operations ----

    void refresh(Finished done = {});
    void checkUpdates(bool refreshFirst, Finished done = {});
    void install(const std::string& id, Finished done = {});
    void uninstall(const std::string& id, Finished done = {});
    /// Downloads, stores and registers the package; with notify a changed version leaves a
    /// notice. Leaves busy() alone.
    void fetchAndInstall(const std::string& id, bool notify, Finished done = {});
    void syncPending(Finished done = {});
    /// The account's snapshot changed its signed-in state or its extensions.
    void accountDidChange();
    /// Registers the packages of the folder; once at start-up, before documents open.
    void loadInstalled();
    /// Starts the background loop; later calls do nothing.
    void startLoop();
    /// Opens the first example project of the extension as a new untitled document.
    void openExample(const std::string& id, Finished done = {});

signals:
    /// Any of the listing, loading, error, busy, pending, available, needsApp or autoUpdate
    /// changed.
    void changed();

private:
    template <class T> using Callback = std::function<void(Outcome<T>)>;
    using StoreCall = std::function<TarvikIDClient::StoreListing(
        const TarvikIDClient&, const TarvikIDClient::Auth&, std::stop_token)>;

    void setItems(std::vector<StoreItem> items);
    void setLoading(bool value);
    void setError(const std::optional<QString>& value);
    void setPending(std::set<std::string> on, std::set<std::string> off);
    void setAvailable(const std::string& id, const std::optional<StoreManifest>& manifest);
    void setNeedsApp(const std::string& id, const std::optional<std::string>& minApp);
    void setNotices(std::vector<Notice> notices);
    void bumpGeneration();

    /// A store call that answers with the listing, on the thread pool with a fresh credential.
    void listingCall(StoreCall call, Callback<TarvikIDClient::StoreListing> done);
    void fetchPackage(const std::string& id, Callback<ExtensionPackage> done);
    void installChanged(const std::string& id, Finished done);
    void visitUpdates(std::vector<StoreItem> entries, std::size_t next, Finished done);
    /// Writes the package to its file; the error text, none on success.
    std::optional<QString> writePackage(const ExtensionPackage& package) const;
    void registerPackage(ExtensionPackage package);
    void loopPass();
    void openExampleFrom(const ExtensionPackage& package, const Finished& finish);

    Setup m_setup;
    WindowActions m_windows;
    std::vector<StoreItem> m_items;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<std::string> m_busy;
    std::set<std::string> m_pendingOn;
    std::set<std::string> m_pendingOff;
    std::int64_t m_generation = 0;
    std::map<std::string, StoreManifest> m_available;
    std::map<std::string, std::string> m_needsApp;
    std::vector<Notice> m_notices;
    bool m_autoUpdate = true;
    bool m_looping = false;
};

} // namespace tarvik
