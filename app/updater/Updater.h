#pragma once

#include "updater/ReleaseKeys.h"
#include "updater/UpdateRelease.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvik {

class AccountTimers;
class HttpTransport;
class UpdateAlerts;

/// The application's self-updater: holds the release the update check last reported, asks the
/// user about it (again an hour after a postponement), and downloads and installs it on the
/// user's word, with its phase for the banner.
class Updater : public QObject {
    Q_OBJECT

public:
    using Release = UpdateRelease;

    /// Where an update stands; `message` only when it failed.
    struct Phase {
        enum class Kind { idle, downloading, installing, failed };
        Kind kind = Kind::idle;
        QString message;

        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const Phase&) const = default;
    };

    /// The work of an update. `download` and `installArchive` run off the main thread and throw
    /// UpdateError (shown as it is) or another error (shown after a prefix); a stop request ends
    /// the download soon. `quit` runs on the main thread once the new release is in place.
    struct Steps {
        std::function<std::filesystem::path(const Release&, std::stop_token)> download;
        std::function<void(const std::filesystem::path& archive, const Release&)> installArchive;
        std::function<void()> quit;
    };

    /// Where the real steps download to and install into, and how they reach the system.
    struct Places {
        std::shared_ptr<const HttpTransport> transport;
        std::filesystem::path cacheFolder;
        ReleaseKeys keys;
        /// The running program, and so the release install it belongs to.
        std::filesystem::path executable;
        /// Runs on the main thread.
        std::function<void(const std::filesystem::path&)> openFolder;
        std::function<pid_t(const std::vector<std::string>&)> startHelper;
        std::string relaunchSwitch = "0";
    };
    /// Download into the cache folder, install into the program's release install; quits
    /// through the windows until the application sets its own quit.
    static Steps releaseSteps(Places places);

    Updater(std::shared_ptr<UpdateAlerts> alerts, std::shared_ptr<AccountTimers> timers,
            Steps steps, QObject* parent = nullptr);

    /// The one updater of the program, created on first use: downloads into the cache folder,
    /// installs into the release install the program runs from.
    static Updater& shared();
    /// The running program's version (the short version).
    static QString currentVersion();

    const std::optional<Release>& available() const { return m_available; }
    const Phase& phase() const { return m_phase; }
    bool postponed() const { return m_postponed; }
    UpdateAlerts& alerts() const { return *m_alerts; }
    /// How the program quits after an install; the application sets its own.
    void setQuit(std::function<void()> quit) { m_steps.quit = std::move(quit); }

    /// After every answered update check, with the answer's release (none withdraws it).
    void offer(const std::optional<Release>& release);
    /// Asks about the available release when the phase is idle; always ends a postponement.
    void presentAlert();
    /// The user waits: the banner hides and the question comes back in an hour.
    void postpone();
    /// The user updates now: download, then install, then quit.
    void install();

    static constexpr std::chrono::seconds postponement{3600};

signals:
    /// `available`, `phase` or `postponed` changed.
    void changed();

private:
    void setPhase(Phase phase);
    void setPostponed(bool postponed);
    void fail(const std::exception_ptr& error);
    void installDownloaded(const std::filesystem::path& archive, const Release& release);

    std::shared_ptr<UpdateAlerts> m_alerts;
    std::shared_ptr<AccountTimers> m_timers;
    Steps m_steps;
    std::optional<Release> m_available;
    Phase m_phase;
    bool m_postponed = false;
    /// The wake-up that is due: a timer that fires with another number was cancelled.
    int m_wakeUp = 0;
    /// A question is open: a second one (the menu command right after a new offer) would ask
    /// the same twice.
    bool m_asking = false;
};

} // namespace tarvik
