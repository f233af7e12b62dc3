#pragma once

#include "comm/CommProfile.h"
#include "comm/LogoTestServer.h"
#include "connection/BoardConnections.h"
#include "connection/LogoDriveController.h"
#include "connection/LogoMonitorFactory.h"
#include "connection/WatchController.h"
#include "shell/QvnDocument.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace tarvik::connection_test {

/// Runs the event loop until the condition holds or `limit` passes; the condition's value. The
/// limit is only a safety net, far beyond what the work takes even on a busy machine.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QTest::qWait(2);
    }
    return true;
}

/// A settings store of its own in a temporary folder.
struct TemporarySettings {
    QTemporaryDir folder;
    SettingsStore store{folder.filePath(QStringLiteral("settings.json")).toStdString()};
};

/// Makes real monitors with short pauses and remembers every request.
class RecordingFactory {
public:
    LogoMonitorFactory factory() {
        return [this](const LogoMonitorRequest& request) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            return std::make_shared<LogoMonitor>(m_port ? std::string("127.0.0.1") : request.host,
                                                 m_port ? m_port : request.port, request.map,
                                                 request.interval, request.tsaps, m_timing);
        };
    }
    /// Monitors connect here, whatever host they were asked for: tests reach only loopback.
    void redirectTo(std::uint16_t port) { m_port = port; }
    /// A long connect retry keeps a failing monitor quiet after its first report.
    void setTiming(LogoMonitor::Timing timing) { m_timing = timing; }
    std::vector<LogoMonitorRequest> requests() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

private:
    std::mutex m_lock;
    std::vector<LogoMonitorRequest> m_requests;
    std::uint16_t m_port = 0;
    LogoMonitor::Timing m_timing{std::chrono::milliseconds(100), std::chrono::milliseconds(100),
                                 500};
};

/// Makes the document a LOGO! 8 project at 127.0.0.1 whose watch and drive reach the server.
inline void logoProject(QvnDocument& document, BoardConnections& connections,
                        const LogoTestServer& logo) {
    document.project().root()->setAttribute("Siemens LOGO! 8", "PROFILE");
    CommProfile::logo8("127.0.0.1").write(document.project());
    connections.logoDrive().setPort(logo.port());
    connections.watch().logoPort = logo.port();
}

} // namespace tarvik::connection_test
