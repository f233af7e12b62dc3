/*
 * Couples a running simulation to a LOGO!: the inputs in the monitor's last state go into the
 * simulator, and the simulator's first four outputs go back to the monitor. start sets up both
 * sides and the timer, and tick then does the copying with whatever state applyState stored last.
 * Monitor callbacks are posted to the main thread, so the controller's members are used on one
 * thread. stop takes both sides down, and tick calls it once the simulation has ended.
 */
#include "connection/LogoDriveController.h"

#include "comm/CommProfile.h"
#include "connection/ConnectionWorkers.h"
#include "connection/LogoMonitorController.h"
#include "simulation/SimulationController.h"
#include "simulator/VirtualBoard.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

QString firstLine(const std::string& text) {
    // Without a line break find returns npos, and substr then takes the whole text.
    return QString::fromStdString(text.substr(0, text.find('\n')));
}

/// The entries of a prefix's list, none when the state has no such list.
const std::vector<int>* valuesOf(const LogoMonitor::State& state, const char* prefix) {
    const auto found = state.values.find(prefix);
    return found == state.values.end() ? nullptr : &found->second;
}

} // namespace

LogoDriveController::LogoDriveController(SettingsStore& settings, LogoMonitorFactory monitors,
                                         Clock clock, QObject* parent)
    : QObject(parent), m_settings(settings),
      m_monitors(monitors ? std::move(monitors) : LogoMonitorFactory(makeLogoMonitor)),
      m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {
    // Qt's default coarse timer may be off by about 5 percent of the interval; the precise one
    // aims at milliseconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, &LogoDriveController::tick);
}

LogoDriveController::~LogoDriveController() {
    // Retires the monitor directly instead of calling stop(), so destruction emits no signals and
    // leaves the simulation alone.
    retireLogoMonitor(std::move(m_monitor));
}

void LogoDriveController::setPort(std::uint16_t port) {
    if (m_port != port) {
        m_port = port;
        emit portChanged();
    }
}

void LogoDriveController::start(QvnProject& project, SimulationController& simulation) {
    if (m_active) {
        return;
    }
    // A unit at this computer's address is a LOGO! emulated here only on the S7 port; any other
    // port there means the unit was never set to a LOGO!, which then is the last one connected.
    const CommProfile unit(project, "Projekt");
    if (!unit.host.empty() && (unit.host != "127.0.0.1" || unit.port == 102)) {
        setHost(QString::fromStdString(unit.host));
    } else {
        // This is the address LogoMonitorController::setHost saved, with its fallback when none is
        // stored. A project without an address ends up here too.
        setHost(QString::fromStdString(LogoMonitorController::storedHost(m_settings)
                                           .value_or(LogoMonitorController::fallbackHost)));
    }
    // The simulation has to run before the first tick, which ends the drive when it finds the
    // simulation stopped.
    simulation.start(project);
    m_sim = &simulation;

    std::shared_ptr<LogoMonitor> monitor = m_monitors(LogoMonitorRequest{
        .host = m_host.toStdString(),
        .port = m_port,
        .map = LogoMap::logo8(),
        .interval = monitorInterval,
        .tsaps = LogoMonitor::defaultTsaps(),
    });
    // These are the three lists that tick and applyState look up by the same names.
    monitor->selectAreas({"I", "AI", "Q"});
    monitor->setControl(LogoMonitor::Control{});
    // Set before the monitor starts, because a posted state is dropped unless its sender is the
    // current monitor.
    m_monitor = monitor;
    setActive(true);
    setWarning(std::nullopt);
    m_mismatchSince.reset();
    // Without this reset, tick could feed the last inputs of an earlier drive into the new
    // simulation.
    m_state = LogoMonitor::State{};
    emit stateChanged();

    // A posted state can arrive after the controller is gone or another monitor has taken over, so
    // both are checked on delivery. The monitor is held weakly because a shared pointer inside its
    // own callback could keep it alive.
    QPointer<LogoDriveController> self(this);
    const std::weak_ptr<LogoMonitor> sender = monitor;
    monitor->start([self, sender](const LogoMonitor::State& state) {
        postToMainThread([self, sender, state] {
            if (self && sameMonitor(sender, self->m_monitor)) {
                self->applyState(state);
            }
        });
    });
    m_timer.start();
}

void LogoDriveController::stop() {
    if (!m_active) {
        return;
    }
    // A monitor in control writes 0 to the outputs before it lets the LOGO! go.
    retireLogoMonitor(std::move(m_monitor));
    m_monitor = nullptr;
    m_timer.stop();
    setActive(false);
    if (SimulationController* simulation = m_sim) {
        // Cleared before the simulation stops. The drive is already inactive here too, so a stop()
        // reached through the simulation's signals returns at once.
        m_sim = nullptr;
        simulation->stop();
    }
}

void LogoDriveController::applyState(const LogoMonitor::State& state) {
    m_state = state;
    emit stateChanged();
    // A refused write explains outputs that don't follow, so it takes precedence and the
    // comparison below is skipped.
    if (state.writeError) {
        setWarning(QStringLiteral("LOGO! odmítá zápis výstupů (") +
                   QString::fromStdString(*state.writeError) +
                   QStringLiteral(") – je v režimu Slave? (Network ▸ Set M/S Mode ▸ Slave)"));
        return;
    }
    const std::vector<int>* outputs = valuesOf(state, "Q");
    // Nothing can be compared without a connection, control and four outputs read back; the
    // warning then stays as it was.
    if (!state.connected || !state.controlling || outputs == nullptr || outputs->size() < 4) {
        return;
    }
    std::uint8_t readBack = 0;
    // Packs the outputs in the same bit order as tick: Q1 and Q3 on give 0b0101, which is 5.
    for (int i = 0; i < 4; ++i) {
        if ((*outputs)[static_cast<std::size_t>(i)] == 1) {
            readBack |= static_cast<std::uint8_t>(1u << i);
        }
    }
    if (readBack == state.outputsSent) {
        m_mismatchSince.reset();
        setWarning(std::nullopt);
    } else if (!m_mismatchSince) {
        // A read-back may lag behind a write, so the first difference just starts the clock. If
        // states keep differing, one 1500 ms later still passes and one at 1600 ms warns; a single
        // match in between starts the count afresh.
        m_mismatchSince = m_clock();
    } else if (m_clock() - *m_mismatchSince > mismatchLimit) {
        setWarning(QStringLiteral("výstupy Q1–Q4 nereagují – je LOGO! v režimu Slave a má jako "
                                  "IP mastera tento počítač?"));
    }
}

void LogoDriveController::tick() {
    if (!m_sim || !m_monitor) {
        return;
    }
    // The local shared pointer keeps the simulator alive until this tick is done.
    const std::shared_ptr<Simulator> simulator = m_sim->simulator();
    if (m_sim->status() == SimulationController::Status::stopped || !simulator) {
        stop();
        return;
    }
    // While the LOGO! is away no inputs are copied, so the simulator isn't fed from an outdated
    // state.
    if (m_state.connected) {
        if (const std::vector<int>* inputs = valuesOf(m_state, "I")) {
            for (std::size_t i = 0; i < std::min<std::size_t>(8, inputs->size()); ++i) {
                simulator->setDigitalInput(static_cast<int>(i), (*inputs)[i] == 1);
            }
        }
        if (const std::vector<int>* analog = valuesOf(m_state, "AI")) {
            for (std::size_t i = 0; i < std::min<std::size_t>(4, analog->size()); ++i) {
                // Limited before narrowing: 40000 becomes 32767, where a plain cast would wrap it
                // to -25536.
                const int value =
                    std::clamp((*analog)[i], int{std::numeric_limits<std::int16_t>::min()},
                               int{std::numeric_limits<std::int16_t>::max()});
                simulator->setAnalogInput(static_cast<int>(i), static_cast<std::int16_t>(value));
            }
        }
    }
    // Outputs go out also while the LOGO! is away: the monitor writes the latest once it is back.
    const VirtualBoard::Snapshot snapshot = VirtualBoard::snapshot(*simulator);
    std::uint8_t outputs = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, snapshot.dout.size()); ++i) {
        // An output without a value counts as off.
        if (snapshot.dout[i].value_or(false)) {
            outputs |= static_cast<std::uint8_t>(1u << i);
        }
    }
    m_monitor->setOutputs(outputs);
}

QString LogoDriveController::statusText() const {
    const QString lead = QStringLiteral("Řízení LOGO! ") + m_host;
    // A lost connection outranks a warning, since the warning describes outputs that can't be
    // checked at the moment.
    if (!m_state.connected) {
        return lead + QStringLiteral(": ") +
               (m_state.error ? firstLine(*m_state.error) : QStringLiteral("připojuji…"));
    }
    if (m_warning) {
        return lead + QStringLiteral(": \u26A0\uFE0E ") + *m_warning;
    }
    return lead + QStringLiteral(" – program běží v Tarviku, LOGO! dává vstupy a spíná výstupy");
}

void LogoDriveController::setActive(bool active) {
    if (m_active != active) {
        m_active = active;
        emit activeChanged();
    }
}

void LogoDriveController::setHost(const QString& host) {
    if (m_host != host) {
        m_host = host;
        emit hostChanged();
    }
}

void LogoDriveController::setWarning(const std::optional<QString>& warning) {
    if (m_warning != warning) {
        m_warning = warning;
        emit warningChanged();
    }
}

} // namespace tarvik
