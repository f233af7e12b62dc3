/*
 * Keeps at most one watch running, on a board or on a LOGO!, and brings its results to the main
 * thread. A board is polled by a worker that holds its own share of the session, while a LOGO!
 * reports through its monitor's callback. Each posted result is compared with m_task or m_logo
 * first, so one from an ended watch is dropped. stop lets go at once, but a worker or a write may
 * still hold the session; m_connections counts such sessions until they are deleted, and
 * releasePort waits for it to reach zero.
 */
#include "connection/WatchController.h"

#include "comm/LogoProfile.h"
#include "comm/QbnSerialMaster.h"
#include "connection/ConnectionWorkers.h"
#include "connection/LogoMonitorController.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "shell/ProgramCompile.h"

#include <QPointer>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace tarvik {

/// Ends a poll loop: set once by the main thread, waited on by the loop's pause.
struct WatchController::PollStop {
    void stop() {
        {
            // The flag changes under the lock, so it cannot slip in between the check in `sleep`
            // and the start of its wait, which would lose the wake-up.
            const std::lock_guard<std::mutex> guard(lock);
            stopped = true;
        }
        wake.notify_all();
    }
    bool isStopped() {
        const std::lock_guard<std::mutex> guard(lock);
        return stopped;
    }
    /// Sleeps `pause` on the monotonic clock unless stopped first; true when stopped.
    bool sleep(std::chrono::milliseconds pause) {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is tested before waiting and after each wake-up: a stop that came earlier
        // returns true at once, and a spurious wake-up goes on waiting for the same deadline.
        return wake.wait_until(guard, std::chrono::steady_clock::now() + pause,
                               [this] { return stopped; });
    }

    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
};

namespace {

QString firstLine(const std::string& text) {
    // Without a newline `find` gives npos, and `substr` then keeps the whole text.
    return QString::fromStdString(text.substr(0, text.find('\n')));
}

} // namespace

WatchController::WatchController(SettingsStore& settings, MasterOpener openMaster, PortList ports,
                                 LogoMonitorFactory monitors, QObject* parent)
    : QObject(parent), m_settings(settings),
      m_openMaster(openMaster ? std::move(openMaster)
                              : MasterOpener([](const CommProfile& unit, int timeoutMs) {
                                    return unit.makeMaster(std::nullopt, timeoutMs);
                                })),
      m_ports(ports ? std::move(ports) : PortList(&QbnSerialMaster::availablePorts)),
      m_monitors(monitors ? std::move(monitors) : LogoMonitorFactory(makeLogoMonitor)) {}

WatchController::~WatchController() {
    // Only a signal: the worker owns its shares of the stop flag and the session and may outlive
    // this object. Whatever it posts afterwards finds a null QPointer and does nothing, so
    // callbacks still waiting in m_releaseWaiters are not called.
    if (m_task) {
        m_task->stop();
    }
    retireLogoMonitor(std::move(m_logoMonitor));
}

const LiveValues* WatchController::liveValues() const {
    if (m_session) {
        return m_session.get();
    }
    return m_logo.get();
}

CommProfile WatchController::unitOf(QvnProject& project) const {
    CommProfile unit(project, "Projekt");
    // The same order of choice as UploadUnitRow::unitProfile, so that watch and upload reach the
    // same device; change both together.
    if (const std::optional<std::string> stored = m_settings.stringValue(serialPortKey)) {
        unit.serialPort = *stored;
    } else {
        const std::vector<std::string> present = m_ports();
        unit.serialPort = present.empty() ? std::string() : present.front();
    }
    return unit;
}

std::unique_ptr<QbnMaster> WatchController::openMaster(const CommProfile& unit) const {
    return m_openMaster(unit, answerTimeoutMs);
}

void WatchController::start(QvnProject& project) {
    if (isWatching()) {
        return;
    }
    if (LogoProfile::isLogo(project.root()->attribute("PROFILE").value_or(""))) {
        startLogo(project);
    } else {
        startBoard(project);
    }
}

void WatchController::startBoard(QvnProject& project) {
    // The compiler's findings are the upload's business: the watch reads whatever program the
    // project makes.
    CompiledProgram program = compileProject(project);
    const CommProfile unit = unitOf(project);
    const QString label =
        QString::fromStdString(CommProfile::isUdp(unit.kind) ? unit.host : unit.serialPort);

    std::shared_ptr<WatchSession> session;
    try {
        std::shared_ptr<QbnMaster> master = openMaster(unit);
        // The port is free once the session, the only owner of its master, is gone: whoever
        // waits for it hears so on the main thread.
        QPointer<WatchController> self(this);
        session = std::shared_ptr<WatchSession>(
            new WatchSession(project, std::move(program), std::move(master)),
            [self](WatchSession* released) {
                // This runs on whichever thread drops the last reference. Deleting before posting
                // means the master is already gone when connectionReleased counts down.
                delete released;
                postToMainThread([self] {
                    if (self) {
                        self->connectionReleased();
                    }
                });
            });
    } catch (const std::exception& error) {
        setStatus(QString::fromUtf8(error.what()));
        return;
    }
    // Counted only after the session exists: a failed open has already returned, and no deleter
    // would count it down again.
    ++m_connections;
    m_session = session;
    m_task = std::make_shared<PollStop>();
    emit sessionChanged();
    setStatus(QStringLiteral("Sledování ") + label);

    QPointer<WatchController> self(this);
    runOnConnectionWorker([session, task = m_task, self, label]() mutable {
        while (!task->isStopped()) {
            const bool answered = session->poll();
            // A poll can block while it waits for an answer, so a stop may have come in the
            // meantime; its result is then not worth posting.
            if (task->isStopped()) {
                break;
            }
            postToMainThread([self, task, answered, label] {
                // Comparing the task, not just asking whether something is watched, matters after
                // a quick stop and start: a result of the old loop would otherwise set the old
                // label on the new watch.
                if (!self || self->m_task != task) {
                    return;
                }
                self->bumpFrame();
                self->setStatus(answered ? QStringLiteral("Sledování ") + label
                                         : QStringLiteral("PLC neodpovídá (") + label +
                                               QStringLiteral(")"));
            });
            // The pause follows the poll instead of being part of a fixed period: a poll of 40 ms
            // gives a cycle of about 240 ms, and a slow board is never polled twice at once by
            // this loop.
            if (task->sleep(pollPause)) {
                break;
            }
        }
        // Gives up the worker's share as soon as the loop ends. If it is the last one, the
        // session's deleter runs here, on the worker.
        session.reset();
    });
}

void WatchController::startLogo(QvnProject& project) {
    const CommProfile unit(project, "Projekt");
    // A LOGO! unit left at this computer's address means the LOGO! the user last connected to.
    std::string host = unit.host;
    if (host.empty() || host == "127.0.0.1") {
        host = LogoMonitorController::storedHost(m_settings)
                   .value_or(LogoMonitorController::fallbackHost);
    }
    auto logo = std::make_shared<LogoLiveValues>(project);
    std::shared_ptr<LogoMonitor> monitor = m_monitors(LogoMonitorRequest{
        .host = host,
        .port = logoPort,
        .map = LogoMap::logo8(),
        .interval = logoInterval,
        .tsaps = LogoMonitor::defaultTsaps(),
    });
    // Set before the monitor starts, because the handler posted from its callback accepts a state
    // only while m_logo is still this object.
    m_logo = logo;
    m_logoMonitor = monitor;
    emit logoChanged();
    const QString hostText = QString::fromStdString(host);
    setStatus(QStringLiteral("Připojuji k LOGO! ") + hostText + QStringLiteral("…"));

    QPointer<WatchController> self(this);
    monitor->start([self, logo, hostText](const LogoMonitor::State& state) {
        // Readers on the main thread see the values before the frame announces them.
        logo->update(state);
        postToMainThread([self, logo, hostText, connected = state.connected, error = state.error] {
            if (!self || self->m_logo != logo) {
                return;
            }
            self->bumpFrame();
            // A state that is neither connected nor carries an error leaves the status as it was,
            // such as the "Připojuji" text.
            if (connected) {
                self->setStatus(QStringLiteral("Sledování LOGO! ") + hostText +
                                QStringLiteral(" – vstupy a výstupy"));
            } else if (error) {
                self->setStatus(QStringLiteral("LOGO! ") + hostText + QStringLiteral(": ") +
                                firstLine(*error));
            }
        });
    });
}

void WatchController::stop() {
    if (m_task) {
        m_task->stop();
        m_task.reset();
    }
    if (m_session) {
        // Drops only the controller's share; the session lives on until a poll or write in
        // progress has finished with it.
        m_session.reset();
        emit sessionChanged();
    }
    if (m_logoMonitor) {
        retireLogoMonitor(std::move(m_logoMonitor));
        m_logoMonitor = nullptr;
    }
    if (m_logo) {
        m_logo.reset();
        emit logoChanged();
    }
    bumpFrame();
}

void WatchController::releasePort(std::function<void()> done) {
    stop();
    if (m_connections == 0) {
        done();
    } else {
        m_releaseWaiters.push_back(std::move(done));
    }
}

void WatchController::connectionReleased() {
    // Stopping and restarting while an old poll still hangs gives two connections. The first
    // release leaves 1 and the waiters stay; the second reaches 0 and calls them.
    if (--m_connections > 0) {
        return;
    }
    // The list is emptied before the calls, since a callback may start a new watch and call
    // releasePort again, which would otherwise grow the vector being walked.
    const std::vector<std::function<void()>> waiting = std::exchange(m_releaseWaiters, {});
    for (const std::function<void()>& done : waiting) {
        done();
    }
}

void WatchController::toggleBoolVar(std::int64_t module, const std::string& blockType) {
    if (!m_session || blockType != "BoolVar") {
        return;
    }
    const std::optional<PinState> current = m_session->outputValue(module, 0);
    // No known value counts as false, so the click writes true; a known true writes false.
    const bool value = !(current && current->value.isTrue());
    // The canvas shows the new value after the next poll; a write that fails is not told.
    runOnConnectionWorker(
        [session = m_session, module, value] { (void)session->write(module, 0, SimValue(value)); });
}

void WatchController::setStatus(const QString& status) {
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
}

void WatchController::bumpFrame() {
    ++m_frame;
    emit frameChanged();
}

} // namespace tarvik
