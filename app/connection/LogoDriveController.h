#pragma once

#include "comm/LogoMonitor.h"
#include "connection/LogoMonitorFactory.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class QvnProject;
class SettingsStore;
class SimulationController;

/// Drive mode: the program runs in the window's simulation while a LOGO! 8 in slave mode gives
/// it the inputs I1–I8 and AI1–AI4 and switches Q1–Q4 from its first four outputs. A monitor
/// polls the LOGO! every 0.1 s; a 50 ms timer copies the values both ways and ends the drive
/// when the simulation stops. Watches whether the LOGO!'s outputs follow what was sent and
/// composes the window's status line. Main thread only; signals fire on real changes, `state`
/// on every assignment.
class LogoDriveController : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds tickInterval{50};
    static constexpr std::chrono::milliseconds monitorInterval{100};
    /// Outputs that differ from those sent for longer than this mean the LOGO! is not a slave.
    static constexpr std::chrono::milliseconds mismatchLimit{1500};

    /// Empty seams take the real monitors and the monotonic clock.
    explicit LogoDriveController(SettingsStore& settings, LogoMonitorFactory monitors = {},
                                 Clock clock = {}, QObject* parent = nullptr);
    ~LogoDriveController() override;

    bool active() const { return m_active; }
    /// The driven LOGO!'s address, chosen by each start.
    const QString& host() const { return m_host; }
    /// The S7 port; only a self-check changes it, before a start.
    std::uint16_t port() const { return m_port; }
    void setPort(std::uint16_t port);
    const LogoMonitor::State& state() const { return m_state; }
    const std::optional<QString>& warning() const { return m_warning; }
    const std::shared_ptr<LogoMonitor>& monitor() const { return m_monitor; }

    /// Starts the simulation of the project and drives the project's LOGO!; nothing while
    /// active.
    void start(QvnProject& project, SimulationController& simulation);
    /// Ends the drive: the LOGO!'s outputs go off, the simulation stops. Nothing while off.
    void stop();
    /// The status line the window shows while active.
    QString statusText() const;

    /// Takes a state of the current monitor as the main thread receives it.
    void applyState(const LogoMonitor::State& state);

signals:
    void activeChanged();
    void hostChanged();
    void portChanged();
    void stateChanged();
    void warningChanged();

private:
    void tick();
    void setActive(bool active);
    void setHost(const QString& host);
    void setWarning(const std::optional<QString>& warning);

    SettingsStore& m_settings;
    LogoMonitorFactory m_monitors;
    Clock m_clock;

    bool m_active = false;
    QString m_host;
    std::uint16_t m_port = 102;
    LogoMonitor::State m_state;
    std::optional<QString> m_warning;
    std::shared_ptr<LogoMonitor> m_monitor;
    QTimer m_timer;
    QPointer<SimulationController> m_sim;
    std::optional<std::chrono::steady_clock::time_point> m_mismatchSince;
};

} // namespace tarvik
