#pragma once

#include "visualisation/OrvaneAlarmDef.h"
#include "visualisation/OrvaneAlarmTracker.h"
#include "visualisation/OrvaneConnection.h"
#include "visualisation/OrvaneLog.h"
#include "visualisation/OrvaneScadaAlarmEvent.h"
#include "visualisation/OrvaneScadaUsers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class OrvaneAudit;
class OrvaneHistorian;
class OrvaneHost;
class QvnProject;

/// The run-time of one visualisation document served as a standalone SCADA system: follows the
/// document's logs, alarms, users, tags and write roles, records history and evaluates alarms
/// once a second, and answers the clients' logins and requests. Main thread only; moments are
/// seconds since 1970 from the caller's clock.
class OrvaneScadaServer {
public:
    /// A logged-in client.
    struct Session {
        std::string name;
        std::string role;
        bool operator==(const Session&) const = default;
    };
    /// What became of a client request.
    struct ClientAnswer {
        bool accepted = false;
        /// JSON texts for this client only.
        std::vector<std::string> replies;
        /// The client's login state changed: its writable keys and status go out again.
        bool rightsChanged = false;
        std::optional<std::string> message;
        bool operator==(const ClientAnswer&) const = default;
    };
    struct StationState {
        /// Empty for the main project.
        std::string id;
        std::string name;
        std::string state;
        bool ok = false;
        bool operator==(const StationState&) const = default;
    };
    /// A tag that reads a program key, and how a signal value becomes the tag's value.
    struct Tag {
        std::optional<std::string> plc;
        std::function<double(double)> toTag;
    };

    OrvaneScadaServer(std::shared_ptr<OrvaneHost> host, std::shared_ptr<OrvaneHistorian> historian,
                      std::shared_ptr<OrvaneAudit> audit,
                      std::optional<std::filesystem::path> alarmLog);
    /// The server of a project with its shared historian, its audit log and "alarms.jsonl" in
    /// the project's data folder.
    static std::unique_ptr<OrvaneScadaServer> forProject(QvnProject project);

    const std::shared_ptr<OrvaneHost>& host() const { return m_host; }
    void setOnAlarm(std::function<void(const OrvaneScadaAlarmEvent&)> onAlarm) {
        m_onAlarm = std::move(onAlarm);
    }
    void setOnRecipes(std::function<void(const nlohmann::json&)> onRecipes) {
        m_onRecipes = std::move(onRecipes);
    }

    /// Brings the configuration up to date when the document text changed.
    void reload();
    /// One cycle of history and alarms; the events in the order they happened.
    std::vector<OrvaneScadaAlarmEvent> tick(double now);
    /// The value of a program key or a tag key; none without one.
    std::optional<double> value(const std::string& key) const;
    /// The main project first, then the stations by id.
    std::vector<StationState> stationStates() const;
    /// Bytes of the history database and its "-wal" file; 0 without a historian.
    std::uintmax_t archiveSize() const;

    /// Newest first, at most recentLimit.
    const std::vector<OrvaneScadaAlarmEvent>& recentAlarms() const { return m_recentAlarms; }
    /// The raising event of every alarm that is on.
    const std::map<std::string, OrvaneScadaAlarmEvent>& activeAlarms() const {
        return m_activeAlarms;
    }
    const OrvaneScadaUsers& users() const { return m_users; }
    const std::map<std::string, Tag>& tags() const { return m_tags; }
    const std::map<std::string, std::string>& writeRoles() const { return m_writeRoles; }

    // ---- Users, sessions and client requests ----

    bool usersEnabled();
    std::size_t sessionCount() const { return m_sessions.size(); }
    std::optional<Session> session(const std::string& client) const;
    /// Forgets the sessions of every client not in the set.
    void keepSessions(const std::set<std::string>& clients);
    /// False while users are disabled or without a session; else whether its role allows it.
    bool hasRight(const std::string& client, const std::string& right);
    /// Whether the client's session may write the program key.
    bool canWrite(const std::string& client, const std::string& key);
    /// {"t": "writable", "keys": [...]}: the host's writable keys the client may write.
    std::string writableKeysMessage(const std::string& client);
    /// Login, logout, history and audit queries, audit entries and recipes; none for any other
    /// request, which the caller handles itself. unlocked counts only while users are disabled.
    std::optional<ClientAnswer> handle(const std::string& client, const nlohmann::json& message,
                                       bool unlocked, double now);

    // ---- Helpers ----

    /// "viewer" 0, "operator" 1, "technician" 2, "admin" 3, anything else 0.
    static int roleLevel(const std::optional<std::string>& role);
    /// The Czech state text and whether values flow, for a source's connection or none.
    static std::pair<std::string, bool> stateText(const std::optional<OrvaneConnection>& connection);
    /// (autoStart, simulation) of the document's "scada" settings.
    static std::pair<bool, bool> settings(const std::optional<std::vector<std::uint8_t>>& document);
    /// The document text with new "scada" settings; none when it is no JSON object.
    static std::optional<std::string>
    setSettings(const std::optional<std::vector<std::uint8_t>>& document, bool autoStart,
                bool simulation);

    static constexpr std::size_t recentLimit = 100;
    /// Failed logins within this many seconds count.
    static constexpr double failureWindow = 60;
    /// Failures of one client or one name that block it.
    static constexpr std::size_t failureLimit = 5;
    /// Failures of all clients together beyond which every login waits.
    static constexpr std::size_t serverFailureLimit = 14;
    static constexpr std::size_t auditLimit = 60;
    static constexpr std::size_t historyKeyLimit = 64;

private:
    ClientAnswer login(const std::string& client, const nlohmann::json& message, double now);
    ClientAnswer logout(const std::string& client, const nlohmann::json& message, double now);
    std::optional<ClientAnswer> historyQuery(const std::string& client,
                                             const nlohmann::json& message);
    std::optional<ClientAnswer> auditQuery(const std::string& client, const nlohmann::json& message,
                                           bool unlocked, double now);
    std::optional<ClientAnswer> auditEntry(const std::string& client, const nlohmann::json& message,
                                           bool unlocked, double now);
    std::optional<ClientAnswer> recipes(const std::string& client, const nlohmann::json& message,
                                        bool unlocked, double now);
    /// A logged-in client with the right, or an unlocked one while users are disabled.
    bool permitted(const std::string& client, const std::optional<std::string>& right,
                   bool unlocked) const;
    bool roleWrites(const Session& session, const std::string& key) const;
    void auditServer(const std::string& user, const std::string& action,
                     const std::string& reason, double now);
    void appendAlarmLine(const OrvaneScadaAlarmEvent& event) const;
    void buildTags(const nlohmann::json& document);
    void buildWriteRoles(const nlohmann::json& document);
    double currentTime() const;

    std::shared_ptr<OrvaneHost> m_host;
    std::shared_ptr<OrvaneHistorian> m_historian;
    std::shared_ptr<OrvaneAudit> m_audit;
    std::optional<std::filesystem::path> m_alarmLog;
    std::function<void(const OrvaneScadaAlarmEvent&)> m_onAlarm;
    std::function<void(const nlohmann::json&)> m_onRecipes;
    std::vector<OrvaneScadaAlarmEvent> m_recentAlarms;
    std::map<std::string, OrvaneScadaAlarmEvent> m_activeAlarms;
    OrvaneScadaUsers m_users;
    OrvaneAlarmTracker m_tracker;
    std::optional<std::vector<std::uint8_t>> m_cachedRaw;
    bool m_loaded = false;
    /// The caller's latest moment, which a reload hands the historian; 0 before the first call.
    double m_now = 0;
    std::vector<OrvaneLog> m_logs;
    std::vector<OrvaneAlarmDef> m_alarmDefs;
    std::map<std::string, Tag> m_tags;
    std::map<std::string, std::string> m_writeRoles;
    std::map<std::string, Session> m_sessions;
    std::map<std::string, std::vector<double>> m_failures;
    std::map<std::string, std::vector<double>> m_nameFailures;
    /// Every failed login of the last minute, whoever sent it, so rotating client ids and names
    /// does not make guessing unlimited.
    std::vector<double> m_serverFailures;
    std::map<std::string, std::vector<double>> m_auditWrites;
};

} // namespace tarvik
