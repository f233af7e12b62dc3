#pragma once

#include "comm/LogoMonitor.h"
#include "comm/LogoWatchItem.h"
#include "connection/LogoMonitorFactory.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class SettingsStore;

/// The state behind the window "LOGO! 8": the LOGO!'s address (kept under LogoHost), the
/// connection through a LogoMonitor that polls on its own thread, the latest state it
/// delivered and the user's VM watch list (kept under LogoWatch). Monitoring only reads.
/// Main thread only; the signals of `state` and `monitor` fire on every assignment, the others
/// on real changes.
class LogoMonitorController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* hostKey = "LogoHost";
    static constexpr const char* watchKey = "LogoWatch";
    /// The address of a LOGO! as it leaves the factory.
    static constexpr const char* fallbackHost = "192.168.0.3";
    static constexpr std::uint16_t defaultPort = 102;
    static constexpr std::chrono::milliseconds pollInterval{250};

    /// Reads the address and the watch list from the settings; stores nothing.
    explicit LogoMonitorController(SettingsStore& settings, LogoMonitorFactory factory = {},
                                   QObject* parent = nullptr);
    ~LogoMonitorController() override;

    /// The controller of the process, on the shared settings; never released.
    static LogoMonitorController& shared();
    /// The address stored under LogoHost, when there is one (each reader has its own fallback).
    static std::optional<std::string> storedHost(const SettingsStore& settings);

    /// As the user typed it.
    const QString& host() const { return m_host; }
    /// Stores the text untrimmed under LogoHost.
    void setHost(const QString& host);
    std::uint16_t port() const { return m_port; }
    void setPort(std::uint16_t port);
    const LogoMonitor::State& state() const { return m_state; }
    /// From a connect to its disconnect, also while still connecting.
    bool running() const { return m_running; }
    const std::vector<LogoWatchItem>& watch() const { return m_watch; }
    /// Hands the list to the running monitor, then stores it under LogoWatch.
    void setWatch(std::vector<LogoWatchItem> watch);
    /// The monitor of the current connection; set exactly while running.
    const std::shared_ptr<LogoMonitor>& monitor() const { return m_monitor; }

    /// Connects when there is no monitor, else disconnects.
    void toggle();
    /// The window's status line.
    QString statusText() const;
    /// The list stored under LogoWatch; empty when missing or unreadable.
    std::vector<LogoWatchItem> loadWatch() const;

signals:
    void hostChanged();
    void portChanged();
    void stateChanged();
    void runningChanged();
    void watchChanged();
    void monitorChanged();

private:
    void connectMonitor();
    void disconnectMonitor();
    void setState(LogoMonitor::State state);
    void setRunning(bool running);

    SettingsStore& m_settings;
    LogoMonitorFactory m_factory;
    QString m_host;
    std::uint16_t m_port = defaultPort;
    LogoMonitor::State m_state;
    bool m_running = false;
    std::vector<LogoWatchItem> m_watch;
    std::shared_ptr<LogoMonitor> m_monitor;
};

/// `text` without blanks and tabs at either end; line breaks stay.
std::string trimBlanks(const std::string& text);

} // namespace tarvik
