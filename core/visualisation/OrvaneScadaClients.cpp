/*
 * Answers the messages that remote clients send to the SCADA server and keeps track of who is
 * logged in. handle() refreshes the document state with reload(), picks a handler by the "t"
 * member and returns its ClientAnswer. Login stores the client's user name and role in m_sessions,
 * and the right checks look the client up there. Logout, a failed login, keepSessions() and a
 * reload that no longer finds the user all end a session. With users disabled, audit and recipe
 * messages depend on the caller's unlocked flag instead.
 */
#include "visualisation/OrvaneScadaServer.h"

#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneJson.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Both limits are checked before the name is folded or the PIN compared, so overlong input is
// turned away early.
constexpr std::size_t maxNameCharacters = 120;
constexpr std::size_t maxPinCharacters = 64;
// Used when a history query has no numeric "max"; the next constant caps what a client may ask
// for.
constexpr std::int64_t defaultHistoryPoints = 500;
constexpr std::int64_t maxHistoryPoints = 4000;
const char* const tooManyAttempts = "příliš mnoho pokusů, zkus to za minutu";
const char* const clientReason = "SCADA klient";

// The only actions a client may enter in the audit itself. Logins, logouts and stored recipes are
// absent because the server writes those through auditServer().
const char* const clientActions[] = {
    "zapis",         "stisk",        "alarm_potvrzen", "alarm_odlozen", "alarm_vracen",
    "recept_do_plc", "recept_z_plc", "zaznam_ulozen",  "zaznam_smazan", "recept_import"};

/// The times of the last minute.
std::vector<double> recent(const std::vector<double>& times, double now) {
    std::vector<double> kept;
    // A time exactly failureWindow old still counts.
    std::copy_if(times.begin(), times.end(), std::back_inserter(kept),
                 [&](double at) { return now - at <= OrvaneScadaServer::failureWindow; });
    return kept;
}

std::vector<double> recentOf(const std::map<std::string, std::vector<double>>& map,
                             const std::string& key, double now) {
    const auto found = map.find(key);
    // Uses find so that asking about an unknown client or name adds no entry to the map.
    return found == map.end() ? std::vector<double>() : recent(found->second, now);
}

/// Letter case folded for ASCII and the Czech letters alike, so "Eva" and "EVA" share a lock.
std::string folded(const std::string& name) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(name);
    std::string result;
    // foldCase() changes its string in place, hence the copy of the const one.
    return icu::UnicodeString(unicode).foldCase().toUTF8String(result);
}

OrvaneScadaServer::ClientAnswer answer(bool accepted, bool rightsChanged,
                                       std::optional<std::string> message = std::nullopt,
                                       std::vector<std::string> replies = {}) {
    // The struct takes the replies second, while the parameters put the often omitted ones last.
    return {accepted, std::move(replies), rightsChanged, std::move(message)};
}

/// A number taken as an integer with its fraction cut off; none for anything but a number.
std::optional<std::int64_t> integerOf(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = OrvaneJson::member(message, key);
    return value != nullptr && value->is_number() ? OrvaneJson::truncated(*value) : std::nullopt;
}

} // namespace

bool OrvaneScadaServer::usersEnabled() {
    // Reloading first makes a changed document count at once.
    reload();
    return m_users.enabled;
}

std::optional<OrvaneScadaServer::Session>
OrvaneScadaServer::session(const std::string& client) const {
    // Hands out a copy, which stays valid when the session ends. Being const, it cannot reload, so
    // it shows the sessions as the last reload left them.
    const auto found = m_sessions.find(client);
    return found == m_sessions.end() ? std::nullopt : std::optional(found->second);
}

void OrvaneScadaServer::keepSessions(const std::set<std::string>& clients) {
    // Ends the session of each client missing from the set, so an empty set ends them all. Unlike
    // logout(), it writes no audit line.
    std::erase_if(m_sessions, [&](const auto& entry) { return !clients.contains(entry.first); });
}

bool OrvaneScadaServer::hasRight(const std::string& client, const std::string& right) {
    // Must come before the lookup: reload() may erase sessions, which would leave the iterator
    // dangling.
    reload();
    const auto found = m_sessions.find(client);
    return m_users.enabled && found != m_sessions.end() &&
           m_users.allows(found->second.role, right);
}

bool OrvaneScadaServer::roleWrites(const Session& session, const std::string& key) const {
    // Two conditions hold together: the role has the right "ovladat", and its level reaches that
    // of the key. A key without an entry asks for operator. For a key marked "technician" (level
    // 2), an operator (1) is refused and an admin (3) passes.
    if (!m_users.allows(session.role, "ovladat")) {
        return false;
    }
    const auto role = m_writeRoles.find(key);
    return roleLevel(session.role) >=
           roleLevel(role != m_writeRoles.end() ? role->second : std::string("operator"));
}

bool OrvaneScadaServer::canWrite(const std::string& client, const std::string& key) {
    reload();
    const auto found = m_sessions.find(client);
    // With users disabled the answer is false for every client, whatever session it has.
    return m_users.enabled && found != m_sessions.end() && roleWrites(found->second, key);
}

std::string OrvaneScadaServer::writableKeysMessage(const std::string& client) {
    reload();
    nlohmann::json kept = nlohmann::json::array();
    const auto session = m_sessions.find(client);
    // The host's own list is the starting point, so the role can only narrow it. Without a
    // session, or when the list cannot be parsed, the client gets an empty one.
    const auto message = OrvaneJson::parse(std::string_view(m_host->writableKeysMessage()));
    const nlohmann::json* keys = message ? OrvaneJson::member(*message, "keys") : nullptr;
    if (m_users.enabled && session != m_sessions.end() && keys != nullptr && keys->is_array()) {
        for (const nlohmann::json& key : *keys) {
            if (key.is_string() && roleWrites(session->second, key.get_ref<const std::string&>())) {
                kept.push_back(key);
            }
        }
    }
    return OrvaneJson::write(nlohmann::json{{"t", "writable"}, {"keys", std::move(kept)}})
        .value_or("{}");
}

std::optional<OrvaneScadaServer::ClientAnswer>
OrvaneScadaServer::handle(const std::string& client, const nlohmann::json& message, bool unlocked,
                          double now) {
    // Set before reload(), which may pass currentTime() to the historian, and that takes its time
    // from m_now.
    m_now = now;
    reload();
    const nlohmann::json* typeValue = OrvaneJson::member(message, "t");
    if (typeValue == nullptr || !typeValue->is_string()) {
        return std::nullopt;
    }
    const std::string& type = typeValue->get_ref<const std::string&>();
    if (type == "login") {
        return login(client, message, now);
    }
    if (type == "logout") {
        return logout(client, message, now);
    }
    if (type == "historyQuery") {
        // A handler's nullopt means refused. It becomes an empty answer here, so the caller can
        // tell it from the nullopt that handle() returns for a type it does not know.
        return historyQuery(client, message).value_or(ClientAnswer());
    }
    if (type == "auditQuery") {
        return auditQuery(client, message, unlocked, now).value_or(ClientAnswer());
    }
    if (type == "audit") {
        return auditEntry(client, message, unlocked, now).value_or(ClientAnswer());
    }
    if (type == "recipes") {
        return recipes(client, message, unlocked, now).value_or(ClientAnswer());
    }
    return std::nullopt;
}

OrvaneScadaServer::ClientAnswer
OrvaneScadaServer::login(const std::string& client, const nlohmann::json& message, double now) {
    if (!m_users.enabled) {
        return {};
    }
    const auto name = OrvaneJson::text(message.value("name", nlohmann::json()));
    const auto pin = OrvaneJson::text(message.value("pin", nlohmann::json()));
    if (!name || !pin || OrvaneAudit::longerThan(*name, maxNameCharacters) ||
        OrvaneAudit::longerThan(*pin, maxPinCharacters)) {
        return {};
    }
    // Only the lock uses the folded name; authenticate() gets it as typed.
    const std::string nameKey = folded(*name);
    // Failures are counted per client, per name and for the whole server, so changing only the
    // client or only the name does not start from zero everywhere.
    auto clientFailures = recentOf(m_failures, client, now);
    auto nameFailures = recentOf(m_nameFailures, nameKey, now);
    m_serverFailures = recent(m_serverFailures, now);
    // Checked before the PIN, so even a right one is refused while the lock holds. A refused
    // attempt is not recorded, so the lock ends once enough old failures leave the window.
    if (clientFailures.size() >= failureLimit || nameFailures.size() >= failureLimit ||
        m_serverFailures.size() > serverFailureLimit) {
        return answer(false, false, tooManyAttempts);
    }
    if (const auto user = m_users.authenticate(*name, *pin)) {
        // Replaces any session the client already had, so one client holds one user at a time.
        m_sessions[client] = {user->name, user->role};
        auditServer(user->name, "prihlaseni", clientReason, now);
        return answer(true, true);
    }
    clientFailures.push_back(now);
    nameFailures.push_back(now);
    m_serverFailures.push_back(now);
    m_failures[client] = std::move(clientFailures);
    m_nameFailures[nameKey] = std::move(nameFailures);
    // The names come from clients, so each invented one adds an entry. Past 1000 entries, names
    // without a failure in the window are dropped, which loosens no lock.
    if (m_nameFailures.size() > 1000) {
        std::erase_if(m_nameFailures,
                      [&](const auto& entry) { return recent(entry.second, now).empty(); });
    }
    // A wrong PIN also ends the session the client had, which is why the answer reports changed
    // rights.
    m_sessions.erase(client);
    return answer(false, true, "špatný PIN");
}

OrvaneScadaServer::ClientAnswer
OrvaneScadaServer::logout(const std::string& client, const nlohmann::json& message, double now) {
    // Logging out without a session is accepted too, but leaves no audit line. The line is written
    // before the erase because it reads the name from the session.
    if (const auto found = m_sessions.find(client); found != m_sessions.end()) {
        const auto reason = OrvaneJson::text(message.value("reason", nlohmann::json()));
        auditServer(found->second.name, "odhlaseni", reason.value_or(clientReason), now);
        m_sessions.erase(found);
    }
    return answer(true, true);
}

std::optional<OrvaneScadaServer::ClientAnswer>
OrvaneScadaServer::historyQuery(const std::string& client, const nlohmann::json& message) {
    // Any session is enough here; no particular right is asked for.
    if (m_users.enabled && !m_sessions.contains(client)) {
        return std::nullopt;
    }
    const auto id = OrvaneJson::text(message.value("id", nlohmann::json()));
    const nlohmann::json* keys = OrvaneJson::member(message, "keys");
    const nlohmann::json* from = OrvaneJson::member(message, "from");
    const nlohmann::json* to = OrvaneJson::member(message, "to");
    // One key that is not a string refuses the whole query; converting the list to strings below
    // would throw on it.
    if (!id || keys == nullptr || !keys->is_array() || keys->size() > historyKeyLimit ||
        !std::all_of(keys->begin(), keys->end(), [](const auto& k) { return k.is_string(); }) ||
        from == nullptr || !from->is_number() || to == nullptr || !to->is_number()) {
        return std::nullopt;
    }
    // A "max" of 10000 becomes 4000, -5 becomes 0 and a missing one 500. The clamp also keeps the
    // later cast to int in range.
    const std::int64_t most = std::clamp<std::int64_t>(
        integerOf(message, "max").value_or(defaultHistoryPoints), 0, maxHistoryPoints);
    // Starts as an object so that without a historian the reply carries empty series, not null.
    nlohmann::json series = nlohmann::json::object();
    if (m_historian) {
        for (const auto& [key, points] :
             m_historian->query(keys->get<std::vector<std::string>>(), static_cast<int>(most),
                                from->get<double>(), to->get<double>())) {
            series[key] = points;
        }
    }
    const std::string reply =
        OrvaneJson::write(nlohmann::json{{"t", "history"}, {"id", *id}, {"series", series}})
            .value_or("{}");
    return answer(true, false, std::nullopt, {reply});
}

bool OrvaneScadaServer::permitted(const std::string& client,
                                  const std::optional<std::string>& right, bool unlocked) const {
    // With users disabled only unlocked decides. With users enabled unlocked is ignored: a session
    // is needed, and its role must have the right if one is named.
    if (!m_users.enabled) {
        return unlocked;
    }
    const auto found = m_sessions.find(client);
    return found != m_sessions.end() && (!right || m_users.allows(found->second.role, *right));
}

std::optional<OrvaneScadaServer::ClientAnswer>
OrvaneScadaServer::auditQuery(const std::string& client, const nlohmann::json& message,
                              bool unlocked, double now) {
    if (!permitted(client, "uzivatele", unlocked) || !m_audit) {
        return std::nullopt;
    }
    // Times here are in seconds, while the audit works in milliseconds.
    auto reply = m_audit->queryReply(message, now * 1000.0);
    if (!reply) {
        return std::nullopt;
    }
    return answer(true, false, std::nullopt, {std::move(*reply)});
}

std::optional<OrvaneScadaServer::ClientAnswer>
OrvaneScadaServer::auditEntry(const std::string& client, const nlohmann::json& message,
                              bool unlocked, double now) {
    const auto action = OrvaneJson::text(message.value("action", nlohmann::json()));
    if (!action || std::find(std::begin(clientActions), std::end(clientActions), *action) ==
                       std::end(clientActions)) {
        return std::nullopt;
    }
    if (!permitted(client, std::nullopt, unlocked)) {
        return std::nullopt;
    }
    // A limit per client over the same window as the failed logins. The new list is stored only
    // for an entry that passes, so refused ones do not prolong the wait.
    auto writes = recentOf(m_auditWrites, client, now);
    if (writes.size() >= auditLimit) {
        return std::nullopt;
    }
    writes.push_back(now);
    m_auditWrites[client] = std::move(writes);
    // The client's message is copied, then its user and time are overwritten, so a client cannot
    // write under another name or date.
    nlohmann::json entry = message;
    const auto found = m_sessions.find(client);
    entry["user"] = found != m_sessions.end() ? found->second.name : "vzdálený klient";
    entry["at"] = now * 1000.0;
    return answer(m_audit && m_audit->append(entry), false);
}

std::optional<OrvaneScadaServer::ClientAnswer>
OrvaneScadaServer::recipes(const std::string& client, const nlohmann::json& message, bool unlocked,
                           double now) {
    const nlohmann::json* list = OrvaneJson::member(message, "recipes");
    if (!permitted(client, "recepty", unlocked) || list == nullptr || !list->is_array()) {
        return std::nullopt;
    }
    if (m_onRecipes) {
        m_onRecipes(*list);
    }
    // The line needs a user name, so recipes sent without a session leave none.
    if (const auto found = m_sessions.find(client); found != m_sessions.end()) {
        auditServer(found->second.name, "recepty_ulozeny", clientReason, now);
    }
    return answer(true, false);
}

void OrvaneScadaServer::auditServer(const std::string& user, const std::string& action,
                                    const std::string& reason, double now) {
    if (m_audit) {
        m_audit->append(
            {{"at", now * 1000.0}, {"user", user}, {"action", action}, {"reason", reason}});
    }
}

} // namespace tarvik
