/*
 * Holds the address, port and watch list for watching a LOGO!, runs at most one monitor at a time
 * and composes its status text. The address and the watch list come from the settings at
 * construction and are saved by their setters, while the port is not saved. toggle connects or
 * disconnects depending on whether a monitor exists. States from the monitor's callback are posted
 * to the main thread and accepted while that monitor is still the current one.
 */
#include "connection/LogoMonitorController.h"

#include "connection/ConnectionWorkers.h"
#include "settings/SettingsStore.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <utility>

namespace tarvik {

// loadWatch reads m_settings, so that member must be declared before m_watch: members are
// initialised in the order of declaration.
LogoMonitorController::LogoMonitorController(SettingsStore& settings, LogoMonitorFactory factory,
                                             QObject* parent)
    : QObject(parent), m_settings(settings),
      m_factory(factory ? std::move(factory) : LogoMonitorFactory(makeLogoMonitor)),
      m_host(QString::fromStdString(storedHost(settings).value_or(fallbackHost))),
      m_watch(loadWatch()) {}

LogoMonitorController::~LogoMonitorController() {
    retireLogoMonitor(std::move(m_monitor));
}

LogoMonitorController& LogoMonitorController::shared() {
    // Created on first use and not deleted, so the destructor doesn't run while the process shuts
    // down.
    static auto* controller = new LogoMonitorController(SettingsStore::shared());
    return *controller;
}

std::optional<std::string> LogoMonitorController::storedHost(const SettingsStore& settings) {
    return settings.stringValue(hostKey);
}

void LogoMonitorController::setHost(const QString& host) {
    // Saved even when the address is unchanged, so that confirming the fallback stores it. A
    // running monitor keeps the address it was made with; a new one applies from the next
    // connection.
    m_settings.set(hostKey, host.toStdString());
    if (m_host != host) {
        m_host = host;
        emit hostChanged();
    }
}

void LogoMonitorController::setPort(std::uint16_t port) {
    if (m_port != port) {
        m_port = port;
        emit portChanged();
    }
}

void LogoMonitorController::setWatch(std::vector<LogoWatchItem> watch) {
    // A running monitor takes the new list at once, without reconnecting.
    if (m_monitor) {
        m_monitor->setWatchItems(watch);
    }
    nlohmann::json list = nlohmann::json::array();
    for (const LogoWatchItem& item : watch) {
        list.push_back(item.toJson());
    }
    m_settings.set(watchKey, list.dump());
    if (m_watch != watch) {
        // The move comes last because the monitor and the JSON above still need the list.
        m_watch = std::move(watch);
        emit watchChanged();
    }
}

std::vector<LogoWatchItem> LogoMonitorController::loadWatch() const {
    const std::optional<std::string> stored = m_settings.stringValue(watchKey);
    if (!stored) {
        return {};
    }
    // With exceptions switched off, broken text gives a discarded value instead of throwing. That,
    // a missing setting and JSON that listFromJson can't turn into a list each lead to an empty
    // watch list.
    const nlohmann::json json = nlohmann::json::parse(*stored, nullptr, false);
    if (json.is_discarded()) {
        return {};
    }
    return LogoWatchItem::listFromJson(json).value_or(std::vector<LogoWatchItem>{});
}

void LogoMonitorController::toggle() {
    if (m_monitor) {
        disconnectMonitor();
    } else {
        connectMonitor();
    }
}

void LogoMonitorController::connectMonitor() {
    // Blanks around the address are cut for the request alone; m_host keeps the text as entered.
    std::shared_ptr<LogoMonitor> monitor = m_factory(LogoMonitorRequest{
        .host = trimBlanks(m_host.toStdString()),
        .port = m_port,
        .map = LogoMap::logo8(),
        .interval = pollInterval,
        .tsaps = LogoMonitor::defaultTsaps(),
    });
    monitor->setWatchItems(m_watch);
    // Must precede start, since the callback's states are compared with m_monitor and would be
    // dropped without it.
    m_monitor = monitor;
    emit monitorChanged();
    setRunning(true);
    // Clears the values and the error left from an earlier connection.
    setState(LogoMonitor::State{});
    QPointer<LogoMonitorController> self(this);
    const std::weak_ptr<LogoMonitor> sender = monitor;
    monitor->start([self, sender](const LogoMonitor::State& state) {
        postToMainThread([self, sender, state] {
            if (self && sameMonitor(sender, self->m_monitor)) {
                self->setState(state);
            }
        });
    });
}

void LogoMonitorController::disconnectMonitor() {
    retireLogoMonitor(std::move(m_monitor));
    // From here on, states still queued by the old monitor no longer match and can't overwrite the
    // one set below.
    m_monitor = nullptr;
    emit monitorChanged();
    setRunning(false);
    // The last values stay available after disconnecting; just the connected flag is cleared.
    LogoMonitor::State last = m_state;
    last.connected = false;
    setState(std::move(last));
}

void LogoMonitorController::setState(LogoMonitor::State state) {
    m_state = std::move(state);
    emit stateChanged();
}

void LogoMonitorController::setRunning(bool running) {
    if (m_running != running) {
        m_running = running;
        emit runningChanged();
    }
}

QString LogoMonitorController::statusText() const {
    if (!m_running) {
        return QStringLiteral("Odpojeno");
    }
    // A connected state without a TSAP falls through to the error or the "Připojuji" text.
    if (m_state.connected && m_state.tsap) {
        return QStringLiteral("Připojeno k ") + m_host + QStringLiteral(" · TSAP ") +
               QString::fromStdString(m_state.tsap->description()) + QStringLiteral(" · PDU ") +
               QString::number(m_state.pdu) + QStringLiteral(" B · čtení ") +
               QString::number(m_state.latencyMs) + QStringLiteral(" ms · ") +
               QString::number(m_state.reads) + QStringLiteral("×");
    }
    if (m_state.error) {
        // The monitor keeps trying while the button reads "Odpojit"; the first line says so,
        // since the explanation below it can run past what the status line shows.
        return QStringLiteral("Nepřipojeno – Tarvik to zkouší znovu, Odpojit pokusy zastaví.\n") +
               QString::fromStdString(*m_state.error);
    }
    return QStringLiteral("Připojuji k ") + m_host + QStringLiteral("…");
}

std::string trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    // For " abc " first is 1 and the last non-blank is at 3, so the length is 3 - 1 + 1 = 3. Text
    // made of blanks alone has returned above; line breaks are not cut.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace tarvik
