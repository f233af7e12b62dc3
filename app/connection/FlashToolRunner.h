#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class QProcess;

namespace tarvik {

/// Runs one outside flashing tool at a time with an argument list (no shell), turns its merged
/// output into log lines and a progress value, and its exit into a result. Main thread only.
class FlashToolRunner : public QObject {
    Q_OBJECT

public:
    /// Told whether the run succeeded; true when it has taken over (it starts the next run).
    using FailureHook = std::function<bool(bool succeeded)>;
    /// Lets go of the serial port and then calls its argument.
    using PortRelease = std::function<void(std::function<void()> released)>;

    explicit FlashToolRunner(PortRelease releasePort = {}, QObject* parent = nullptr);
    ~FlashToolRunner() override;

    const QStringList& log() const { return m_log; }
    void appendLog(const QString& line);
    /// A procedure's own steps (a copy, a bootloader search) set the run state directly.
    void replaceLog(QStringList lines);
    void setState(bool running, std::optional<bool> finished, std::optional<double> progress = {});
    double progress() const { return m_progress; }
    bool running() const { return m_running; }
    /// None before the first run ends; true for a green result, false for a red one.
    const std::optional<bool>& finished() const { return m_finished; }
    /// A failed run resets an ESP board on this port into its program.
    void setResetPort(std::optional<std::string> port) { m_resetPort = std::move(port); }

    /// Calls `then` once the application has let go of the serial port.
    void whenPortFree(std::function<void()> then);
    /// Starts the tool once the port is free; the hook hears of a non-zero exit.
    void runTool(const QString& path, const QStringList& arguments, FailureHook onFailure = {});
    /// One chunk of the tool's output: complete lines are handled, a cut one waits for the rest.
    void handleOutput(const QByteArray& chunk);

signals:
    void changed();

private:
    void start(const QString& path, const QStringList& arguments);
    void handleLine(const QByteArray& line);
    void toolExited(int status);

    PortRelease m_releasePort;
    QProcess* m_process = nullptr;
    FailureHook m_onFailure;
    QByteArray m_pending;
    QStringList m_log;
    double m_progress = 0;
    bool m_running = false;
    std::optional<bool> m_finished;
    std::optional<std::string> m_resetPort;
};

} // namespace tarvik
