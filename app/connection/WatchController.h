#pragma once

#include "comm/CommProfile.h"
#include "comm/LogoLiveValues.h"
#include "comm/QbnMaster.h"
#include "comm/WatchSession.h"
#include "connection/LogoMonitorFactory.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

class QvnProject;
class SettingsStore;

/// Shows the values of a program running on a real board live on the blocks of the project
/// window: a worker polls the board's variable memory through a WatchSession, one poll then
/// 0.2 s of pause, and each cycle bumps `frame` on the main thread. A project for the LOGO! 8
/// is watched over S7 through a LogoMonitor instead. Watching only reads, except the toggle of
/// a clicked BoolVar. Main thread only; signals fire on real changes, `frame` on every bump.
class WatchController : public QObject {
    Q_OBJECT

public:
    /// Opens the master of the watch for a unit with that answer time-out; throws CommError.
    using MasterOpener =
        std::function<std::unique_ptr<QbnMaster>(const CommProfile& unit, int timeoutMs)>;
    /// The serial device paths present now.
    using PortList = std::function<std::vector<std::string>()>;

    /// Every exchange of a board watch waits this long for its answer.
    static constexpr int answerTimeoutMs = 500;
    static constexpr std::chrono::milliseconds pollPause{200};
    static constexpr std::chrono::milliseconds logoInterval{250};
    static constexpr const char* serialPortKey = "TarvikSerialPort";

    /// Empty seams take the real masters, serial port list and monitors.
    explicit WatchController(SettingsStore& settings, MasterOpener openMaster = {},
                             PortList ports = {}, LogoMonitorFactory monitors = {},
                             QObject* parent = nullptr);
    /// Ends the watch without waiting for the board.
    ~WatchController() override;

    /// The S7 port of a watched LOGO!.
    std::uint16_t logoPort = 102;

    const std::shared_ptr<WatchSession>& session() const { return m_session; }
    const std::shared_ptr<LogoLiveValues>& logo() const { return m_logo; }
    const std::shared_ptr<LogoMonitor>& logoMonitor() const { return m_logoMonitor; }
    std::int64_t frame() const { return m_frame; }
    const QString& status() const { return m_status; }
    /// A board or a LOGO! is watched.
    bool isWatching() const { return m_session || m_logo; }
    /// The session, else the LOGO!'s live values, else null.
    const LiveValues* liveValues() const;

    /// The project's unit as this computer reaches it: the serial port kept in the project
    /// belongs to another computer, so the remembered one, else the first present, else none.
    CommProfile unitOf(QvnProject& project) const;
    /// Opens a master for the unit with the watch's answer time-out; throws CommError.
    std::unique_ptr<QbnMaster> openMaster(const CommProfile& unit) const;

    /// Starts watching the project unless something is watched already; a failure shows in
    /// `status` and leaves the controller idle.
    void start(QvnProject& project);
    /// Ends any watch and bumps `frame`; immediate, the worker lets the board go on its own.
    void stop();
    /// Stops the watch and calls `done` on the main thread once the poll worker has let its
    /// master go, so that another program can open the serial port; at once when no board
    /// connection is left.
    void releasePort(std::function<void()> done);
    /// A click on a watched block: a BoolVar gets the opposite of its value written.
    void toggleBoolVar(std::int64_t module, const std::string& blockType);

signals:
    void sessionChanged();
    void logoChanged();
    void frameChanged();
    void statusChanged();

private:
    struct PollStop;

    void startBoard(QvnProject& project);
    void startLogo(QvnProject& project);
    void setStatus(const QString& status);
    void bumpFrame();
    /// The board connection made by startBoard is gone (its master with it).
    void connectionReleased();

    SettingsStore& m_settings;
    MasterOpener m_openMaster;
    PortList m_ports;
    LogoMonitorFactory m_monitors;

    std::shared_ptr<WatchSession> m_session;
    std::shared_ptr<PollStop> m_task;
    std::shared_ptr<LogoLiveValues> m_logo;
    std::shared_ptr<LogoMonitor> m_logoMonitor;
    std::int64_t m_frame = 0;
    QString m_status;
    /// Board connections still held by a worker or a write.
    int m_connections = 0;
    std::vector<std::function<void()>> m_releaseWaiters;
};

} // namespace tarvik
