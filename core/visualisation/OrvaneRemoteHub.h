#pragma once

#include "project/QvnProject.h"
#include "visualisation/OrvaneRemoteProvider.h"
#include "visualisation/OrvaneScadaUsers.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class OrvaneHost;
class OrvaneScadaServer;
class OrvaneSource;
class OrvaneStation;

/// Serves one running visualisation to viewers on other machines: one outgoing queue per
/// viewer, drained by its polls, and a check of every message a viewer posts (PIN unlock,
/// sign-in, rights) before it reaches the host. It has no network code and reads no clock:
/// the caller hands it polls, posted bodies and the time in seconds since 1970, and calls
/// tick() every 0.5 s. Main thread only.
///
/// A viewer id carries the viewer's unlocked state, user and session, so only ids of 32 to 64
/// hexadecimal digits (128 random bits or more) make a viewer; any other gets an empty poll
/// and a refused post.
class OrvaneRemoteHub {
public:
    /// A queued message; one text serves every viewer it is queued for.
    using Text = std::shared_ptr<const std::string>;
    using Stations = std::map<std::string, std::shared_ptr<OrvaneStation>>;

    /// The PIN check of remote operation; the PIN itself is not kept.
    struct Control {
        std::function<bool(const std::string& pin)> check;
        std::string salt;
        /// Lower-case hexadecimal SHA-256 of the PIN with the salt (pinHash).
        std::string hash;

        /// A fresh random salt and the salted hash of the PIN.
        static Control forPin(const std::string& pin);
        /// The check over a given salt and hash.
        static Control forHash(std::string salt, std::string hash);
        /// Any check; salt and hash stay empty.
        static Control forCheck(std::function<bool(const std::string&)> check);
    };

    struct PollResult {
        /// What the viewer sends back with its next poll.
        std::int64_t seq = 0;
        /// Oldest first.
        std::vector<Text> messages;
    };

    static constexpr std::size_t maxViewers = 300;
    static constexpr std::size_t maxQueued = 200;
    static constexpr double viewerExpiry = 30;
    static constexpr double failureWindow = 60;
    /// Blocked with more failures than these on record within the window.
    static constexpr std::size_t viewerFailuresAllowed = 4;
    static constexpr std::size_t hubFailuresAllowed = 14;
    static constexpr std::size_t maxBodyBytes = 262143;
    /// Bodies from this size on are taken only for "recipes", and only with a SCADA server.
    static constexpr std::size_t largeBodyBytes = 4096;
    static constexpr std::size_t maxPinCharacters = 64;
    static constexpr std::size_t maxNameCharacters = 120;
    static constexpr std::size_t maxAlarmIDCharacters = 200;

    explicit OrvaneRemoteHub(std::shared_ptr<OrvaneRemoteProvider> host);
    /// With a host of its own for the project.
    explicit OrvaneRemoteHub(QvnProject project);
    /// Tied to the server, which owns users, sessions and rights; its host is the hub's.
    explicit OrvaneRemoteHub(std::shared_ptr<OrvaneScadaServer> scada);
    ~OrvaneRemoteHub();
    OrvaneRemoteHub(const OrvaneRemoteHub&) = delete;
    OrvaneRemoteHub& operator=(const OrvaneRemoteHub&) = delete;

    // ---- Viewer traffic ----

    /// The viewer's messages newer than `after`, at once; a poll keeps the viewer alive.
    PollResult poll(const std::string& id, std::int64_t after, double now);
    /// Acts on a posted body; true when the message was acted on.
    bool handleClientMessage(const std::string& id, std::string_view data, double now);
    /// Drops silent viewers and queues fresh values (and a fresh load after a document change).
    void tick(double now);

    // ---- State and forwarding ----

    const std::optional<Control>& control() const { return m_control; }
    /// Setting or removing a control locks every viewer and tells each; replacing one by
    /// another changes nothing for the viewers.
    void setControl(std::optional<Control> control);
    const std::optional<OrvaneScadaUsers>& users() const { return m_users; }
    /// A change of the enabled state signs every viewer out and tells each.
    void setUsers(std::optional<OrvaneScadaUsers> users);
    /// The live source of the hub's own host; none without one.
    std::shared_ptr<OrvaneSource> source() const;
    /// Replaces the own host's source and resends the connection to every viewer.
    void setSource(std::shared_ptr<OrvaneSource> source);
    /// The own host's stations; empty without an own host.
    Stations stations() const;
    /// Replaces the own host's stations; does nothing without one.
    void setStations(Stations stations);
    const std::shared_ptr<OrvaneScadaServer>& scada() const { return m_scada; }
    std::size_t viewerCount() const { return m_viewers.size(); }
    /// Queues the connection message and then each viewer's writable message to every viewer.
    void resendConnection();

    /// Whether an id may name a viewer: 32 to 64 hexadecimal digits.
    static bool isViewerID(std::string_view id);
    /// Lower-case hex SHA-256 of a fixed prefix, the salt, ":" and the PIN.
    static std::string pinHash(const std::string& pin, const std::string& salt);
    /// Byte comparison that looks at every byte when the lengths agree.
    static bool constantTimeEqual(std::string_view a, std::string_view b);

private:
    using Document = std::optional<std::vector<std::uint8_t>>;
    using SharedDocument = std::shared_ptr<const Document>;

    struct Entry {
        std::int64_t seq;
        Text message;
        bool values;
    };
    struct Viewer {
        std::string id;
        std::deque<Entry> queue;
        double lastSeen = 0;
        bool unlocked = false;
        std::optional<OrvaneScadaUsers::User> user;
        std::vector<double> failures;
        /// The document of the last load queued; compared by identity with the hub's.
        SharedDocument sentDoc;
    };
    /// The provider's texts, each asked for at most once per round and shared by all viewers.
    struct Round;

    OrvaneRemoteHub(std::shared_ptr<OrvaneRemoteProvider> host,
                    std::shared_ptr<OrvaneScadaServer> scada);

    /// The provider's document, kept as the same object while its bytes do not change.
    const SharedDocument& currentDocument();
    void refreshUsers();
    Viewer& viewer(const std::string& id, double now);
    void enqueue(Viewer& viewer, Text message, bool values = false);
    void queueState(Viewer& viewer, Round& round, const std::optional<std::string>& text = {});
    Text writableMessage(const Viewer& viewer, Round& round);
    std::string remoteState(const Viewer& viewer, const std::optional<std::string>& text);
    bool usersEnabled();
    bool hasRight(const Viewer& viewer, const std::string& right) const;
    /// Whether the viewer may use what the right guards: with SCADA users the server's
    /// answer, else the viewer's user's rights or, without users, the unlocked PIN.
    bool allowed(const Viewer& viewer, const std::string& right, const std::string* key);
    bool blocked(Viewer& viewer, double now);
    void recordFailure(Viewer& viewer, double now);
    bool login(Viewer& viewer, const nlohmann::json& message, double now, Round& round);
    bool unlock(Viewer& viewer, const nlohmann::json& message, double now, Round& round);

    std::shared_ptr<OrvaneRemoteProvider> m_host;
    std::shared_ptr<OrvaneHost> m_ownHost;
    std::map<std::string, Viewer> m_viewers;
    std::vector<double> m_hubFailures;
    std::int64_t m_seq = 0;
    std::shared_ptr<OrvaneScadaServer> m_scada;
    std::optional<OrvaneScadaUsers> m_users;
    SharedDocument m_usersOfDoc;
    /// The load of viewers joining until the next tick, and the document it was made of: a
    /// crowd opening the page at once costs one load, not one each.
    std::optional<std::pair<SharedDocument, Text>> m_joinLoad;
    std::optional<Control> m_control;
    SharedDocument m_document;
};

} // namespace tarvik
