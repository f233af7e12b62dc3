/*
 * Moves messages between a visualisation's provider and its remote viewers. Outgoing texts are
 * numbered from one shared counter and wait in each viewer's queue until a poll acknowledges them;
 * tick() adds values and, when the document object has changed, a new load. Posts are checked for
 * id, size and type, offered to the SCADA server if there is one, and then judged by the rights in
 * force: the server's users, the hub's own users, or the PIN unlock. Any change to a viewer's
 * unlock or sign-in must be followed by queued state, or its page shows the old one.
 */
#include "visualisation/OrvaneRemoteHub.h"

#include "visualisation/OrvaneJson.h"

#include "Uuid.h"
#include "service/SHA256Digest.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneScadaServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace tarvik {

namespace {

using OrvaneJson::textMember;

// Goes to a viewer that may not operate, so its page gets a definite empty list in place of the
// host's keys.
constexpr const char* kEmptyWritable = R"({"t":"writable","keys":[]})";
constexpr const char* kWrongPin = "špatný PIN";
constexpr const char* kTooManyAttempts = "příliš mnoho pokusů, zkus to za minutu";
constexpr const char* kNoSignIn = "přihlášení tady není k dispozici – ovládání povolí vlastník "
                                  "vizualizace PINem (Ovládat)";
// Keeps these hashes apart from every other hash of the system; never stored or sent.
constexpr std::string_view kPinPrefix = "tarvik-remote:";
// A hash made with another prefix no longer matches, so a new prefix voids every salt and hash
// kept so far. The assert notices only a change of length.
static_assert(kPinPrefix.size() == 14);

OrvaneRemoteHub::Text shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

} // namespace

// Lives on the stack for one operation, so its texts are never older than that operation. Each is
// made on first use, which spares the provider texts that no viewer needs.
struct OrvaneRemoteHub::Round {
    explicit Round(OrvaneRemoteProvider& provider) : host(provider) {}

    OrvaneRemoteProvider& host;
    std::optional<Text> load;
    std::optional<Text> connection;
    std::optional<Text> writable;

    Text viewerLoad() {
        if (!load) {
            load = shared(host.viewerLoadMessage());
        }
        return *load;
    }
    Text connectionText() {
        if (!connection) {
            connection = shared(host.connectionMessage());
        }
        return *connection;
    }
    Text writableKeys() {
        if (!writable) {
            writable = shared(host.writableKeysMessage());
        }
        return *writable;
    }
};

// ---- Control ----

OrvaneRemoteHub::Control OrvaneRemoteHub::Control::forPin(const std::string& pin) {
    std::string salt = newUuidText();
    // The salt is new on each call, so setting the same PIN again gives a different hash.
    std::string hash = pinHash(pin, salt);
    return forHash(std::move(salt), std::move(hash));
}

OrvaneRemoteHub::Control OrvaneRemoteHub::Control::forHash(std::string salt, std::string hash) {
    Control control;
    // The lambda takes its own copies before salt and hash are moved out below; captured after the
    // moves, they could be empty and the check would fail.
    control.check = [salt, hash](const std::string& pin) {
        return constantTimeEqual(pinHash(pin, salt), hash);
    };
    control.salt = std::move(salt);
    control.hash = std::move(hash);
    return control;
}

OrvaneRemoteHub::Control
OrvaneRemoteHub::Control::forCheck(std::function<bool(const std::string&)> check) {
    Control control;
    control.check = std::move(check);
    return control;
}

std::string OrvaneRemoteHub::pinHash(const std::string& pin, const std::string& salt) {
    // Salt "ab" and PIN "1234" give the digest of "tarvik-remote:ab:1234".
    return SHA256Digest::hex(std::string(kPinPrefix) + salt + ":" + pin);
}

bool OrvaneRemoteHub::constantTimeEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Stopping at the first mismatch would let the time taken tell how much of the hash agreed.
    // The differences are gathered by OR instead, and stay zero only if every byte pair is equal.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

bool OrvaneRemoteHub::isViewerID(std::string_view id) {
    // Both letter cases pass, but ids are later compared as text, so the same digits in another
    // case name another viewer.
    return id.size() >= 32 && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// ---- Creation ----

OrvaneRemoteHub::OrvaneRemoteHub(std::shared_ptr<OrvaneRemoteProvider> host,
                                 std::shared_ptr<OrvaneScadaServer> scada)
    : m_host(std::move(host)), m_ownHost(std::dynamic_pointer_cast<OrvaneHost>(m_host)),
      m_scada(std::move(scada)) {}

OrvaneRemoteHub::OrvaneRemoteHub(std::shared_ptr<OrvaneRemoteProvider> host)
    : OrvaneRemoteHub(std::move(host), nullptr) {}

OrvaneRemoteHub::OrvaneRemoteHub(QvnProject project)
    : OrvaneRemoteHub(std::make_shared<OrvaneHost>(std::move(project)), nullptr) {}

// The pointer is copied, not moved: the order in which arguments are evaluated is open, and a move
// could empty it before scada->host() runs.
OrvaneRemoteHub::OrvaneRemoteHub(std::shared_ptr<OrvaneScadaServer> scada)
    : OrvaneRemoteHub(scada->host(), scada) {}

OrvaneRemoteHub::~OrvaneRemoteHub() = default;

// ---- Document and users ----

const OrvaneRemoteHub::SharedDocument& OrvaneRemoteHub::currentDocument() {
    // The bytes are fetched and compared on each call. Equal bytes keep the earlier object, which
    // lets sentDoc, m_usersOfDoc and m_joinLoad be checked by pointer instead of by content.
    // Having no document is a value too: an empty optional behind a non-null pointer.
    Document bytes = m_host->documentData();
    if (!m_document || *m_document != bytes) {
        m_document = std::make_shared<const Document>(std::move(bytes));
    }
    return m_document;
}

void OrvaneRemoteHub::refreshUsers() {
    // Only a hub with its own host and no server reads users from the document; otherwise they
    // come through setUsers() alone.
    if (m_scada || !m_ownHost) {
        return;
    }
    const SharedDocument& document = currentDocument();
    if (document == m_usersOfDoc) {
        return;
    }
    // Noted before parsing, so a document that cannot be read is tried once and not at every tick.
    // It then counts as an empty object, and the users of the document before it are replaced all
    // the same.
    m_usersOfDoc = document;
    nlohmann::json object = nlohmann::json::object();
    if (*document) {
        nlohmann::json parsed = nlohmann::json::parse(**document, nullptr, false);
        if (parsed.is_object()) {
            object = std::move(parsed);
        }
    }
    setUsers(OrvaneScadaUsers::fromDocument(object));
}

bool OrvaneRemoteHub::usersEnabled() {
    if (m_scada) {
        return m_scada->usersEnabled();
    }
    return m_users && m_users->enabled;
}

// ---- Viewers and queues ----

OrvaneRemoteHub::Viewer& OrvaneRemoteHub::viewer(const std::string& id, double now) {
    // Polls and posts both come here after isViewerID(), so either one creates an unknown viewer
    // and either one keeps a known viewer alive.
    if (const auto known = m_viewers.find(id); known != m_viewers.end()) {
        known->second.lastSeen = now;
        return known->second;
    }
    // When the hub is full, the viewer silent for longest gives way, and its queue, unlock and
    // sign-in go with it. On equal times the first in id order goes.
    if (m_viewers.size() >= maxViewers) {
        auto oldest = m_viewers.begin();
        for (auto it = m_viewers.begin(); it != m_viewers.end(); ++it) {
            if (it->second.lastSeen < oldest->second.lastSeen) {
                oldest = it;
            }
        }
        m_viewers.erase(oldest);
    }
    Viewer& created = m_viewers[id];
    created.id = id;
    created.lastSeen = now;
    // Marks the document as sent, so the next tick does not queue the same load again.
    created.sentDoc = currentDocument();
    Round round(*m_host);
    if (!m_joinLoad || m_joinLoad->first != created.sentDoc) {
        m_joinLoad.emplace(created.sentDoc, round.viewerLoad());
    }
    // The load goes first and the values last, the same order tick() uses after a document change.
    enqueue(created, m_joinLoad->second);
    enqueue(created, round.connectionText());
    enqueue(created, writableMessage(created, round));
    enqueue(created, shared(remoteState(created, std::nullopt)));
    if (std::optional<std::string> values = m_host->valuesMessage()) {
        enqueue(created, shared(std::move(*values)), true);
    }
    return created;
}

void OrvaneRemoteHub::enqueue(Viewer& viewer, Text message, bool values) {
    // The counter is shared by all viewers, so numbers rise within one queue but may have gaps.
    ++m_seq;
    // A values message carries every current value, so a newer one replaces the one still waiting.
    // A slow viewer thus holds at most one.
    if (values) {
        std::erase_if(viewer.queue, [](const Entry& entry) { return entry.values; });
    }
    // Measured after the erase above. With 200 entries waiting, a new one makes 201 and the oldest
    // is dropped; if an old values entry has just gone, 199 become 200 and nothing is lost.
    const bool full = viewer.queue.size() >= maxQueued;
    viewer.queue.push_back({m_seq, std::move(message), values});
    while (full && viewer.queue.size() > maxQueued) {
        viewer.queue.pop_front();
    }
}

void OrvaneRemoteHub::queueState(Viewer& viewer, Round& round,
                                 const std::optional<std::string>& text) {
    // Both texts depend on the viewer's unlock and sign-in, so they are queued as a pair.
    enqueue(viewer, writableMessage(viewer, round));
    enqueue(viewer, shared(remoteState(viewer, text)));
}

OrvaneRemoteHub::Text OrvaneRemoteHub::writableMessage(const Viewer& viewer, Round& round) {
    if (m_scada) {
        // Asking the server whether users are on brings it up to the current document.
        if (m_scada->usersEnabled()) {
            return shared(m_scada->writableKeysMessage(viewer.id));
        }
    }
    // With a server whose users are off, the hub's own users are passed over and the PIN unlock
    // decides.
    const bool may = !m_scada && usersEnabled() ? hasRight(viewer, "ovladat") : viewer.unlocked;
    return may ? round.writableKeys() : shared(kEmptyWritable);
}

std::string OrvaneRemoteHub::remoteState(const Viewer& viewer,
                                         const std::optional<std::string>& text) {
    nlohmann::ordered_json state{
        {"t", "remote"}, {"control", m_control.has_value()}, {"unlocked", viewer.unlocked}};
    std::optional<std::pair<std::string, std::string>> user;
    bool usersMode = false;
    if (m_scada) {
        usersMode = m_scada->usersEnabled();
        if (const auto session = m_scada->session(viewer.id)) {
            user.emplace(session->name, session->role);
        }
    } else {
        usersMode = usersEnabled();
        if (viewer.user) {
            user.emplace(viewer.user->name, viewer.user->role);
        }
    }
    // Users take the place of the PIN, so control is reported as false. A null "user" means that
    // users are on and nobody is signed in; with users off the member is absent.
    if (usersMode) {
        state["control"] = false;
        state["user"] = user ? nlohmann::ordered_json{{"name", user->first}, {"role", user->second}}
                             : nlohmann::ordered_json();
    }
    if (text) {
        state["message"] = *text;
    }
    // dump() throws on text that is not valid UTF-8, which a name, role or message could contain.
    // The viewer then gets an empty object and the exception goes no further.
    try {
        return state.dump();
    } catch (const nlohmann::json::exception&) {
        return "{}";
    }
}

bool OrvaneRemoteHub::hasRight(const Viewer& viewer, const std::string& right) const {
    if (!viewer.user || !m_users) {
        return false;
    }
    // The role is the one copied at sign-in, but its rights are looked up in the present users.
    const std::vector<std::string> rights = m_users->rightsOf(viewer.user->role);
    return std::ranges::find(rights, right) != rights.end();
}

bool OrvaneRemoteHub::allowed(const Viewer& viewer, const std::string& right,
                              const std::string* key) {
    if (m_scada) {
        if (m_scada->usersEnabled()) {
            // A key narrows the question to that one value. The hub's own users have no rights per
            // key, so the branch below ignores it.
            return key ? m_scada->canWrite(viewer.id, *key) : m_scada->hasRight(viewer.id, right);
        }
        return m_control && viewer.unlocked;
    }
    if (usersEnabled()) {
        return hasRight(viewer, right);
    }
    return m_control && viewer.unlocked;
}

// ---- Polls and ticks ----

OrvaneRemoteHub::PollResult OrvaneRemoteHub::poll(const std::string& id, std::int64_t after,
                                                  double now) {
    if (!isViewerID(id)) {
        return {after, {}};
    }
    Viewer& polled = viewer(id, now);
    // `after` acknowledges what the viewer has received. Entries leave the queue only here, so an
    // answer lost on the way is sent again. With 5, 6 and 9 queued and `after` 6, the first two go
    // and 9 is returned with seq 9.
    while (!polled.queue.empty() && polled.queue.front().seq <= after) {
        polled.queue.pop_front();
    }
    if (polled.queue.empty()) {
        // Nothing waits for this viewer, so it may skip the numbers used for others: with `after`
        // 7 and m_seq 12 it gets 12, and its next message will be 13 or higher.
        return {std::max(after, m_seq), {}};
    }
    PollResult result{polled.queue.back().seq, {}};
    result.messages.reserve(polled.queue.size());
    for (const Entry& entry : polled.queue) {
        result.messages.push_back(entry.message);
    }
    return result;
}

void OrvaneRemoteHub::tick(double now) {
    // The program's signals may have changed meanwhile: the next viewer's load is made anew.
    m_joinLoad.reset();
    refreshUsers();
    // A dropped viewer loses its unlock and sign-in; the same id coming back starts as a new
    // viewer.
    std::erase_if(m_viewers,
                  [&](const auto& item) { return now - item.second.lastSeen >= viewerExpiry; });
    // Done before the early return below, so the server also gets the empty set when the last
    // viewer has gone.
    if (m_scada) {
        std::set<std::string> ids;
        for (const auto& [id, viewer] : m_viewers) {
            ids.insert(id);
        }
        m_scada->keepSessions(ids);
    }
    if (m_viewers.empty()) {
        return;
    }
    const SharedDocument document = currentDocument();
    std::optional<std::string> values = m_host->valuesMessage();
    const Text valuesText = values ? shared(std::move(*values)) : nullptr;
    Round round(*m_host);
    for (auto& [id, viewer] : m_viewers) {
        // A pointer comparison is enough, since currentDocument() keeps the object while the bytes
        // are equal. The new load is followed by connection, writable keys and state, as for a
        // viewer that has just joined.
        if (viewer.sentDoc != document) {
            viewer.sentDoc = document;
            enqueue(viewer, round.viewerLoad());
            enqueue(viewer, round.connectionText());
            queueState(viewer, round);
        }
        if (valuesText) {
            enqueue(viewer, valuesText, true);
        }
    }
}

// ---- Posted messages ----

bool OrvaneRemoteHub::blocked(Viewer& viewer, double now) {
    // A failure exactly 60 s old still counts. Five recent failures block the viewer's sixth try,
    // and fifteen over the whole hub block everyone. Blocked tries are not recorded, so a block
    // ends as the old failures age out.
    const auto old = [now](double at) { return now - at > failureWindow; };
    std::erase_if(viewer.failures, old);
    std::erase_if(m_hubFailures, old);
    return viewer.failures.size() > viewerFailuresAllowed ||
           m_hubFailures.size() > hubFailuresAllowed;
}

void OrvaneRemoteHub::recordFailure(Viewer& viewer, double now) {
    viewer.failures.push_back(now);
    // The hub's list outlives the viewer, so a new id does not clear earlier failures.
    m_hubFailures.push_back(now);
}

bool OrvaneRemoteHub::login(Viewer& viewer, const nlohmann::json& message, double now,
                            Round& round) {
    if (!usersEnabled()) {
        enqueue(viewer, shared(remoteState(viewer, kNoSignIn)));
        return false;
    }
    const std::string* name = textMember(message, "name");
    const std::string* pin = textMember(message, "pin");
    // Missing or overlong members are refused without a reply and without counting as a failure.
    if (!name || !pin || OrvaneAudit::longerThan(*name, maxNameCharacters) ||
        OrvaneAudit::longerThan(*pin, maxPinCharacters)) {
        return false;
    }
    // Asked before the PIN is checked, so even the right PIN is refused during a block.
    if (blocked(viewer, now)) {
        enqueue(viewer, shared(remoteState(viewer, kTooManyAttempts)));
        return false;
    }
    if (std::optional<OrvaneScadaUsers::User> user = m_users->authenticate(*name, *pin)) {
        viewer.user = std::move(user);
        queueState(viewer, round);
        return true;
    }
    recordFailure(viewer, now);
    // A failed sign-in also signs out the user who was there, so the writable keys are queued
    // again along with the state.
    viewer.user.reset();
    queueState(viewer, round, kWrongPin);
    return false;
}

bool OrvaneRemoteHub::unlock(Viewer& viewer, const nlohmann::json& message, double now,
                             Round& round) {
    const std::string* pin = textMember(message, "pin");
    if (!m_control || !pin) {
        return false;
    }
    if (blocked(viewer, now)) {
        enqueue(viewer, shared(remoteState(viewer, kTooManyAttempts)));
        return false;
    }
    // An overlong PIN is not hashed but does count as a failure. The test of check itself matters
    // because calling an empty std::function throws.
    if (!OrvaneAudit::longerThan(*pin, maxPinCharacters) && m_control->check &&
        m_control->check(*pin)) {
        viewer.unlocked = true;
        queueState(viewer, round);
        return true;
    }
    recordFailure(viewer, now);
    // A wrong PIN leaves the unlock as it was, so only the state with its message is sent.
    enqueue(viewer, shared(remoteState(viewer, kWrongPin)));
    return false;
}

bool OrvaneRemoteHub::handleClientMessage(const std::string& id, std::string_view data,
                                          double now) {
    if (!isViewerID(id) || data.size() > maxBodyBytes) {
        return false;
    }
    // Parsing without exceptions gives a discarded value on bad JSON, which is not an object and
    // so is refused below.
    const nlohmann::json message = nlohmann::json::parse(data, nullptr, false);
    const std::string* typeText = message.is_object() ? textMember(message, "t") : nullptr;
    if (!typeText) {
        return false;
    }
    const std::string type = *typeText;
    // This limit depends on the type, so it can only be applied after parsing. A "write" of 5000
    // bytes is refused here.
    if (data.size() >= largeBodyBytes && !(type == "recipes" && m_scada)) {
        return false;
    }
    // Runs before the sender is looked up, so the message is judged by the users of the current
    // document.
    refreshUsers();
    Viewer& sender = viewer(id, now);
    Round round(*m_host);
    if (m_scada) {
        // No answer means the server leaves the message to the hub, and the checks below go on
        // with it.
        if (auto answer = m_scada->handle(id, message, sender.unlocked, now)) {
            for (std::string& reply : answer->replies) {
                enqueue(sender, shared(std::move(reply)));
            }
            if (answer->message || answer->rightsChanged) {
                queueState(sender, round, answer->message);
            }
            return answer->accepted;
        }
    }
    if (type == "login" && !m_scada) {
        return login(sender, message, now, round);
    }
    if (type == "logout" && !m_scada) {
        sender.user.reset();
        queueState(sender, round);
        return true;
    }
    if (type == "unlock") {
        return unlock(sender, message, now, round);
    }
    if (type == "write" || type == "press" || type == "release") {
        const std::string* key = textMember(message, "key");
        // The server's users have rights per key, so a message naming none cannot be judged.
        if (m_scada && m_scada->usersEnabled() && !key) {
            return false;
        }
        if (!allowed(sender, "ovladat", m_scada ? key : nullptr) || !m_host->hasSource()) {
            return false;
        }
        m_host->receiveRemoteMessage(message);
        return true;
    }
    if (type == "alarmShelf") {
        const std::string* alarm = textMember(message, "id");
        const auto until = message.find("until");
        if (!alarm || alarm->empty() || OrvaneAudit::longerThan(*alarm, maxAlarmIDCharacters) ||
            until == message.end() || !until->is_number() || !std::isfinite(until->get<double>())) {
            return false;
        }
        if (!allowed(sender, "alarmy_odlozit", nullptr)) {
            return false;
        }
        m_host->shelveAlarm(*alarm, until->get<double>());
        return true;
    }
    return false;
}

// ---- State changes ----

void OrvaneRemoteHub::setControl(std::optional<Control> control) {
    const bool changed = control.has_value() != m_control.has_value();
    // In place before anything is queued, because remoteState() reads m_control.
    m_control = std::move(control);
    if (!changed) {
        return;
    }
    Round round(*m_host);
    for (auto& [id, viewer] : m_viewers) {
        viewer.unlocked = false;
        queueState(viewer, round);
    }
}

void OrvaneRemoteHub::setUsers(std::optional<OrvaneScadaUsers> users) {
    const bool wasEnabled = m_users && m_users->enabled;
    // The old enabled state has to be read before this line, and the new users have to be in place
    // before queueState() asks for them.
    m_users = std::move(users);
    if (wasEnabled == (m_users && m_users->enabled)) {
        return;
    }
    Round round(*m_host);
    for (auto& [id, viewer] : m_viewers) {
        viewer.user.reset();
        queueState(viewer, round);
    }
}

std::shared_ptr<OrvaneSource> OrvaneRemoteHub::source() const {
    return m_ownHost ? m_ownHost->source() : nullptr;
}

void OrvaneRemoteHub::setSource(std::shared_ptr<OrvaneSource> source) {
    if (m_ownHost) {
        m_ownHost->setSource(std::move(source));
    }
    // Runs even without an own host; the viewers then get the provider's present connection again.
    resendConnection();
}

OrvaneRemoteHub::Stations OrvaneRemoteHub::stations() const {
    return m_ownHost ? m_ownHost->stations() : Stations{};
}

void OrvaneRemoteHub::setStations(Stations stations) {
    if (m_ownHost) {
        m_ownHost->stations() = std::move(stations);
    }
}

void OrvaneRemoteHub::resendConnection() {
    Round round(*m_host);
    for (auto& [id, viewer] : m_viewers) {
        enqueue(viewer, round.connectionText());
        enqueue(viewer, writableMessage(viewer, round));
    }
}

} // namespace tarvik
