/*
 * Carries an update from offer to restart as a small state machine on the main thread. offer()
 * stores the release and asks through presentAlert(); the answer leads to postpone() or install(),
 * which the banner can also call. An install moves the phase from downloading to installing and
 * ends in a quit, or in a failed phase from which it can start again. The slow steps run in the
 * background on copies, and their outcomes come back to change the state here. State is stored
 * before `changed` is emitted, so listeners read the new values.
 */
#include "updater/Updater.h"

#include "AppData.h"
#include "Version.h"
#include "account/BackgroundCall.h"
#include "account/SystemAccountTimers.h"
#include "connection/ConnectionWorkers.h"
#include "service/CurlTransport.h"
#include "updater/RelaunchHelper.h"
#include "updater/ReleaseInstaller.h"
#include "updater/UpdateAlerts.h"
#include "updater/UpdateDownloader.h"
#include "updater/UpdateError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <unistd.h>

namespace tarvik {

Updater::Updater(std::shared_ptr<UpdateAlerts> alerts, std::shared_ptr<AccountTimers> timers,
                 Steps steps, QObject* parent)
    : QObject(parent), m_alerts(std::move(alerts)), m_timers(std::move(timers)),
      m_steps(std::move(steps)) {}

// The places move into one shared constant object, because the steps are copied into background
// runs: it lives until the last copy is gone, and no run can change it under another.
Updater::Steps Updater::releaseSteps(Places places) {
    auto shared = std::make_shared<const Places>(std::move(places));
    return {
        .download =
            [shared](const Release& release, std::stop_token stop) {
                return UpdateDownloader(shared->transport, shared->cacheFolder, shared->keys)
                    .download(release.url, release.sha256, release.version, std::move(stop));
            },
        .installArchive =
            [shared](const std::filesystem::path& archive, const Release& release) {
                ReleaseInstaller installer(
                    {.install = ReleaseInstall::locate(shared->executable),
                     .executable = shared->executable,
                     .openFolder =
                         [shared](const std::filesystem::path& folder) {
                             // The install runs off the main thread, while opening a folder
                             // belongs on it. The folder is copied because the call may run after
                             // the installer has returned.
                             postToMainThread([shared, folder] { shared->openFolder(folder); });
                         },
                     .startHelper = shared->startHelper,
                     .relaunchSwitch = shared->relaunchSwitch,
                     .process = ::getpid()});
                installer.installArchive(archive, release.version);
            },
        // Until the application sets its own: every window is asked to close first.
        .quit =
            [] {
                QApplication::closeAllWindows();
                QCoreApplication::quit();
            },
    };
}

Updater& Updater::shared() {
    using namespace std::chrono_literals;
    // Created once and owned by the application object, which must therefore exist before the
    // first call. The first call belongs on the main thread, as a QObject has to share its
    // parent's thread.
    static Updater* updater =
        new Updater(std::make_shared<SystemUpdateAlerts>(), std::make_shared<SystemAccountTimers>(),
                    releaseSteps({
                        // An archive of some hundred megabytes may take long on a school network; a
                        // stalled one ends after a minute without a byte.
                        .transport = std::make_shared<CurlTransport>(
                            CurlTransport::Timeouts{.connect = 30s, .idle = 60s, .transfer = 2h}),
                        .cacheFolder = appCacheLocation(),
                        .keys = builtInReleaseKeys(),
                        .executable = ReleaseInstall::runningExecutable(),
                        .openFolder =
                            [](const std::filesystem::path& folder) {
                                QDesktopServices::openUrl(
                                    QUrl::fromLocalFile(QString::fromStdString(folder.string())));
                            },
                        .startHelper = RelaunchHelper::startDetached,
                        .relaunchSwitch = "0",
                    }),
                    QCoreApplication::instance());
    return *updater;
}

QString Updater::currentVersion() {
    return QString::fromUtf8(kAppShortVersion);
}

// A repeated answer with the same release changes nothing, so a routine check neither asks again
// nor ends a postponement. An empty answer withdraws the release: the presentAlert() below then
// cancels the timer and returns without a question.
void Updater::offer(const std::optional<Release>& release) {
    if (release == m_available) {
        return;
    }
    m_available = release;
    // A failure belongs to the earlier release. A running download or install keeps its phase. The
    // field is set directly so that release and phase are announced by one signal.
    if (m_phase.kind == Phase::Kind::failed) {
        m_phase = Phase{};
    }
    emit changed();
    presentAlert();
}

void Updater::presentAlert() {
    // These two steps come before the check, so a pending timer is cancelled and the banner
    // returns even when no question can be asked, such as after a failure.
    ++m_wakeUp;
    setPostponed(false);
    if (!m_available || m_phase.kind != Phase::Kind::idle || m_asking) {
        return;
    }
    // Set before ask(), so that an answer arriving within the call would clear it and not be
    // overwritten.
    m_asking = true;
    // The answer is about this release, whatever is offered while the question is open.
    const Release release = *m_available;
    const QString informative =
        release.notes ? QString::fromStdString(*release.notes)
                      : QStringLiteral("Doporučujeme aktualizovat. Tvoje projekty zůstanou, jak "
                                       "jsou.");
    m_alerts->ask(QStringLiteral("Je dostupný Tarvik ") + QString::fromStdString(release.version),
                  informative, [guard = QPointer<Updater>(this), release](bool install) {
                      if (!guard) {
                          return;
                      }
                      guard->m_asking = false;
                      // A no holds for whatever is offered by now: if 2.2 replaced 2.1 while the
                      // question was open, 2.2 waits an hour too. A yes to 2.1 brings the question
                      // about 2.2 at once, and none if the offer was withdrawn.
                      if (!install) {
                          guard->postpone();
                      } else if (guard->m_available == release) {
                          guard->install();
                      } else {
                          // Another release came while the question was open: the yes was
                          // given to the one the question named, so the new one is asked about.
                          guard->presentAlert();
                      }
                  });
}

void Updater::postpone() {
    setPostponed(true);
    // Timers are not stopped but outdated. If this makes the number 5, the timer carries 5; a
    // later presentAlert() makes it 6, and the timer finds a mismatch and does nothing. Postponing
    // twice likewise leaves only the second timer in force.
    const int wakeUp = ++m_wakeUp;
    m_timers->after(std::chrono::duration_cast<std::chrono::milliseconds>(postponement),
                    [guard = QPointer<Updater>(this), wakeUp] {
                        if (guard && guard->m_wakeUp == wakeUp) {
                            guard->presentAlert();
                        }
                    });
}

// Starts from idle or from failed, so the banner's button also serves as a retry. A second call
// during a run is ignored. A url that strict parsing rejects leaves the phase unchanged.
void Updater::install() {
    if (!m_available || m_phase.kind == Phase::Kind::downloading ||
        m_phase.kind == Phase::Kind::installing) {
        return;
    }
    if (!QUrl(QString::fromStdString(m_available->url), QUrl::StrictMode).isValid()) {
        return;
    }
    // Set before the run starts, so that a further click already finds the update busy.
    setPhase({Phase::Kind::downloading, {}});
    // The run goes on with this release even when another one is offered meanwhile.
    const Release release = *m_available;
    // Quitting ends the download, which may otherwise run up to its two-hour limit.
    runInBackground(
        this,
        [download = m_steps.download, release](std::stop_token stop) {
            // Works on copies of the step and the release, so the background thread never touches
            // the Updater's members.
            return download(release, stop);
        },
        [this, release](Outcome<std::filesystem::path> outcome) {
            if (!outcome.ok()) {
                fail(outcome.error);
                return;
            }
            installDownloaded(*outcome.value, release);
        });
}

// Second half of install(), entered only with a finished archive. Unlike the download, this step
// is given no stop token, so a stop request does not reach it.
void Updater::installDownloaded(const std::filesystem::path& archive, const Release& release) {
    setPhase({Phase::Kind::installing, {}});
    runInBackground(
        this,
        [installArchive = m_steps.installArchive, archive, release] {
            installArchive(archive, release);
        },
        [this](Outcome<Done> outcome) {
            if (!outcome.ok()) {
                fail(outcome.error);
                return;
            }
            // A quit the user cancels leaves the phase at installing until the program ends.
            if (m_steps.quit) {
                // Read at this moment and not copied at the start, so a quit set during the
                // download still counts.
                m_steps.quit();
            }
        });
}

// Turns the error of either background step into the failed phase. A std::runtime_error saying
// "disk full" is shown as "Aktualizace se nepodařila: disk full". `error` must not be null, which
// holds as both callers check the outcome first.
void Updater::fail(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateError& failure) {
        setPhase(Phase::failed(QString::fromStdString(failure.message())));
    } catch (const std::exception& failure) {
        setPhase(Phase::failed(QStringLiteral("Aktualizace se nepodařila: ") +
                               QString::fromStdString(failure.what())));
    } catch (...) {
        setPhase(Phase::failed(QStringLiteral("Aktualizace se nepodařila.")));
    }
}

// The comparison includes the message, so a second failure with another text is announced, while
// an identical phase is not.
void Updater::setPhase(Phase phase) {
    if (phase != m_phase) {
        m_phase = std::move(phase);
        emit changed();
    }
}

void Updater::setPostponed(bool postponed) {
    if (postponed != m_postponed) {
        m_postponed = postponed;
        emit changed();
    }
}

} // namespace tarvik
