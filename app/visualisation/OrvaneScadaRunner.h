#pragma once

#include "connection/BoardConnections.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneAlarmMail.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvaneScadaAlarmEvent.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class OrvaneScadaServer;
class OrvaneSource;
class QbnMaster;
class QvnProject;
class Simulator;
class StationPoller;
class TarvikAccount;

/// What a test replaces in a SCADA runner; empty members take the real clocks, masters,
/// account and address.
struct OrvaneScadaRunnerOptions {
    /// The monotonic clock of retries and simulated time.
    std::function<std::chrono::steady_clock::time_point()> now;
    /// Seconds since 1970 for the SCADA server and its automation.
    std::function<double()> seconds;
    /// The board connection of an own PLC source; the window's watch opener by default,
    /// which shares an open serial line and its exchange lock with the window's watch.
    std::function<std::unique_ptr<QbnMaster>(QvnProject& project)> openMaster;
    /// The account alarm mails go through; the application's one by default.
    TarvikAccount* account = nullptr;
    /// Where the LAN server listens; every address of the computer by default.
    QString lanAddress = QStringLiteral("0.0.0.0");
};

/// Runs the visualisation of one open project as a SCADA server, whatever its project window
/// does: owns the project's SCADA server and ticks it once a second, feeds its host from the
/// window's running source or, while the window runs nothing, from sources of its own (a
/// simulation or a board connection per project), serves viewers on the local network through a
/// LAN server bound to its server, mails alarms that ask for it and writes recipes that clients
/// save back into the document. At most one per document. Main thread only; `changed` fires
/// whenever `revision`, `lanError` or `usingWindow` may have changed.
class OrvaneScadaRunner final : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using Options = OrvaneScadaRunnerOptions;

    static constexpr std::chrono::seconds tickInterval{1};
    static constexpr std::chrono::milliseconds stepInterval{50};
    /// Unhealthy own sources are rebuilt at most this often.
    static constexpr std::chrono::seconds retryPause{30};
    /// Simulation steps of one own simulation per stepping; a longer backlog is dropped.
    static constexpr int maxSteps = 200;
    /// A project window asking for an automatic start gets its runner this much later.
    static constexpr std::chrono::milliseconds autoStartDelay{1000};

    /// One own source: the live source given to the host or a station, with what drives it.
    struct Own {
        std::shared_ptr<OrvaneSource> source;
        /// Simulation mode only.
        std::shared_ptr<Simulator> sim;
        /// Creation time, origin of the simulated time.
        Clock::time_point start;
        /// Simulated milliseconds reached so far.
        double t = 0;
        /// PLC mode only: the poll thread of the board's watch session.
        std::unique_ptr<StationPoller> task;
    };

    /// A station of the visualisation document: its id, its name and its project file.
    struct StationEntry {
        std::string id;
        std::string name;
        std::string file;
        bool operator==(const StationEntry&) const = default;
    };

    // ---- The registry (keyed by the document's serial) ----

    /// The document's registered runner, or null.
    static OrvaneScadaRunner* running(QvnDocument& document);
    /// Shows the registered runner's window; otherwise makes, registers and starts a runner
    /// and shows its window.
    static OrvaneScadaRunner& open(QvnDocument& document, EditorState& state,
                                   BoardConnections& connections, Options options = {});
    /// Takes the document's runner out of the registry and stops it; nothing without one.
    static void stop(QvnDocument& document);
    /// Called as the project window opens a document: a login-launched project, or one whose
    /// settings ask for it, is opened autoStartDelay later; true when an opening was scheduled.
    static bool autoStart(QvnDocument& document, EditorState& state, BoardConnections& connections);
    /// The document's stations, sorted by id (equal ids keep their document order); empty when
    /// the list cannot be read.
    static std::vector<StationEntry> stationEntries(QvnDocument& document);
    /// The key of the own sources a document wants: "id=file" per station joined by ";", then
    /// "|sim" or "|plc".
    static std::string sourceKey(const std::vector<StationEntry>& stations, bool simulation);

    /// The project a login launch is about to open; autoStart consumes it.
    static std::optional<QString>& pendingLoginProject();

    // ---- Start at login (the runner's window) ----

    /// The stored login project's file path; none when none is stored.
    static std::optional<QString> loginProjectURL();
    /// Whether the file is the stored login project and the login item is enabled.
    static bool isLoginProject(const std::optional<QString>& path);
    /// Turns the start at login on for the project at the path, or off; throws Error.
    static void setLoginProject(bool on, const QString& path);
    /// What a launch knows of how it came about.
    struct LaunchFacts {
        /// The desktop started the program from its login item.
        bool loginItem = false;
        /// How long the system has been up; none when it does not say.
        std::optional<std::chrono::seconds> uptime;
        /// This launch's facts: the login item's launch flag and the system's uptime.
        static LaunchFacts current();
    };
    /// A launch this soon after the system start counts as one at login, however it came.
    static constexpr std::chrono::seconds loginUptime{600};
    /// Called once the launch's files are open: opens the login project when the program was
    /// started at login.
    static void openLoginProjectAtLaunch(const std::function<void(const QString& path)>& open,
                                         const LaunchFacts& launch = LaunchFacts::current());

    // ---- One runner ----

    OrvaneScadaRunner(QvnDocument& document, EditorState& state, BoardConnections& connections,
                      Options options = {});
    ~OrvaneScadaRunner() override;

    /// Starts the LAN server, the 1 s tick and one tick at once; nothing once the document or
    /// its window state has gone.
    void start();
    /// Ends the tick, the own sources, the LAN server serving this runner's server and the
    /// window. Does not touch the registry.
    void stop();
    /// Ends the runner when the document or its window has gone; else picks the source, ticks
    /// the server and its automation, and raises the revision.
    void tick();
    /// Rebuilds the own sources at the next chance, then ticks.
    void reconnect();
    /// Hands the host the window's source while the window runs one, else the own sources.
    void updateSource();
    void startOwnSources();
    void stopOwnSources();
    /// Runs every own simulation up to the time since its start, at most maxSteps steps.
    void stepSimulations();
    /// The server's alarm callback: an event that asks for mail is mailed through the account.
    void handleAlarm(const OrvaneScadaAlarmEvent& event);
    /// The server's recipe callback: the list becomes the document's "recipes" (an empty list
    /// removes the key), as one undo step.
    void saveRecipes(const nlohmann::json& recipes);
    /// Opens or raises the status window.
    void showWindow();

    /// The document's file name without its extension; "projekt" without one.
    QString projectName() const;

    const std::shared_ptr<OrvaneScadaServer>& server() const { return m_server; }
    OrvaneLanServer* lan() const { return m_lan; }
    QvnDocument* document() const { return m_document; }
    EditorState* state() const { return m_state; }
    BoardConnections* connections() const { return m_connections; }
    std::int64_t revision() const { return m_revision; }
    const std::optional<QString>& lanError() const { return m_lanError; }
    /// Set when the window's sharing could not keep its address as the runner took it over:
    /// the new address for the viewers.
    const std::optional<QString>& lanNotice() const { return m_lanNotice; }
    bool usingWindow() const { return m_usingWindow; }
    const std::map<std::string, std::unique_ptr<Own>>& own() const { return m_own; }
    const std::optional<std::string>& ownKey() const { return m_ownKey; }
    bool isStepping() const { return m_simTimer.isActive(); }
    bool isTicking() const { return m_timer.isActive(); }
    QWidget* window() const { return m_window; }

signals:
    void changed();

private:
    /// The path absolute and cleaned, as the login project is stored and compared.
    static QString standardisedPath(const QString& path);

    std::unique_ptr<Own> makeOwn(QvnProject& project, bool simulation) const;
    bool needsRetry() const;
    void setLanError(QString text);

    std::shared_ptr<OrvaneScadaServer> m_server;
    std::uint64_t m_id;
    QPointer<QvnDocument> m_document;
    QPointer<EditorState> m_state;
    QPointer<BoardConnections> m_connections;
    Options m_options;
    QPointer<OrvaneLanServer> m_lan;
    std::int64_t m_revision = 0;
    std::optional<QString> m_lanError;
    std::optional<QString> m_lanNotice;
    bool m_usingWindow = false;
    QTimer m_timer;
    QPointer<QWidget> m_window;
    std::map<std::string, std::unique_ptr<Own>> m_own;
    std::optional<std::string> m_ownKey;
    /// The key the document wants, as read at the document revision beside it.
    std::optional<std::string> m_wantedKey;
    std::int64_t m_wantedRevision = 0;
    Clock::time_point m_nextRetry = Clock::time_point::min();
    QTimer m_simTimer;
    std::shared_ptr<const void> m_windowOwner;
};

} // namespace tarvik
