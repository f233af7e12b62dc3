/*
 * Turns the project document into the server's working state and runs the periodic cycle on it.
 * reload() does nothing while the document's bytes stay the same; otherwise it rebuilds the logs,
 * alarm definitions, users, tags and write roles. tick() reloads, reads the needed keys through
 * value(), feeds the historian and steps the alarm tracker. Each alarm transition then goes to
 * memory, the log file, the callback and the caller. The remaining functions report station states
 * and archive size, and read or write the document's "scada" settings.
 */
#include "visualisation/OrvaneScadaServer.h"

#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneBinding.h"
#include "visualisation/OrvaneFaceplates.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneHostServices.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

namespace tarvik {

namespace {

using OrvaneJson::numberMember;
using OrvaneJson::textMember;

/// The objects of an array member; nothing for anything else.
std::vector<const nlohmann::json*> objectsOf(const nlohmann::json& object, std::string_view key) {
    // The pointers lead into the object passed in, so they are valid only while it lives
    // unchanged. The builders below use them within one call and store none.
    std::vector<const nlohmann::json*> objects;
    const nlohmann::json* list = OrvaneJson::member(object, key);
    if (list != nullptr && list->is_array()) {
        for (const nlohmann::json& element : *list) {
            if (element.is_object()) {
                objects.push_back(&element);
            }
        }
    }
    return objects;
}

/// The program key of a module, a pin and an optional station, as the pages write it; the
/// numbers have their fractions cut off and saturate rather than overflow.
std::optional<std::string> programKey(const nlohmann::json& object) {
    const nlohmann::json* module = OrvaneJson::member(object, "module");
    const nlohmann::json* pin = OrvaneJson::member(object, "pin");
    const auto moduleID = module != nullptr ? OrvaneJson::truncated(*module) : std::nullopt;
    const auto pinIndex = pin != nullptr ? OrvaneJson::truncated(*pin) : std::nullopt;
    // Module and pin are both required; only the station may be missing.
    if (!moduleID || !pinIndex) {
        return std::nullopt;
    }
    const std::string* station = textMember(object, "station");
    return OrvaneHost::keyText(*moduleID, OrvaneBinding::clampedPin(*pinIndex),
                               station ? std::optional(*station) : std::nullopt);
}

bool isBasicType(const std::string& type) {
    // Types whose tag holds a single value. A tag of another type is looked up among the
    // document's own types and split into members.
    return type == "bool" || type == "int" || type == "long" || type == "float";
}

std::uintmax_t fileSize(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A file that is missing or cannot be read counts as 0 bytes instead of throwing.
    return error ? 0 : size;
}

} // namespace

OrvaneScadaServer::OrvaneScadaServer(std::shared_ptr<OrvaneHost> host,
                                     std::shared_ptr<OrvaneHistorian> historian,
                                     std::shared_ptr<OrvaneAudit> audit,
                                     std::optional<std::filesystem::path> alarmLog)
    : m_host(std::move(host)), m_historian(std::move(historian)), m_audit(std::move(audit)),
      m_alarmLog(std::move(alarmLog)) {
    // The host is used at once, so it must not be null; the historian, the audit and the alarm log
    // may be absent.
    m_host->setAudit(m_audit);
    // Fills the state before the first tick, since const functions such as value() cannot reload.
    reload();
}

std::unique_ptr<OrvaneScadaServer> OrvaneScadaServer::forProject(QvnProject project) {
    // Taken before the project is moved into the host. The arguments below may be evaluated in any
    // order, so reading the id among them could meet a project already moved from.
    const std::string id = project.projectID();
    return std::make_unique<OrvaneScadaServer>(
        std::make_shared<OrvaneHost>(std::move(project), OrvaneHostServices::standard()),
        OrvaneHistorian::forProject(id), std::make_shared<OrvaneAudit>(id),
        OrvaneHistorian::directory(id) / "alarms.jsonl");
}

void OrvaneScadaServer::reload() {
    auto raw = m_host->documentData();
    // m_loaded lets the first call through even without a document, when the missing data would
    // equal the still empty cache.
    if (m_loaded && raw == m_cachedRaw) {
        return;
    }
    m_loaded = true;
    m_cachedRaw = std::move(raw);
    // Without a document an empty object is used, so the steps below run the same way and clear
    // what an earlier document left.
    const nlohmann::json document =
        m_cachedRaw ? OrvaneJson::object(std::span<const std::uint8_t>(*m_cachedRaw))
                    : nlohmann::json::object();

    const nlohmann::json* logsValue = OrvaneJson::member(document, "logs");
    auto logs = OrvaneLog::list(logsValue != nullptr ? *logsValue : nlohmann::json());
    // The historian is told only when the logs themselves differ, not at every edit elsewhere in
    // the document.
    if (logs != m_logs) {
        m_logs = std::move(logs);
        if (m_historian) {
            m_historian->setLogs(m_logs, currentTime());
        }
    }
    // OrvaneAlarmDef::list() takes text with the document under "doc", hence the wrapping and
    // writing out again.
    m_alarmDefs =
        OrvaneAlarmDef::list(OrvaneJson::write(nlohmann::json{{"doc", document}}).value_or("{}"));
    m_users = OrvaneScadaUsers::fromDocument(document);
    // A session lasts only while a user with the same name and role exists. Moving a user from
    // operator to admin therefore logs that user out, while a new PIN alone does not.
    std::erase_if(m_sessions, [&](const auto& entry) {
        const Session& session = entry.second;
        return std::none_of(m_users.users.begin(), m_users.users.end(), [&](const auto& user) {
            return user.name == session.name && user.role == session.role;
        });
    });
    // Must run before buildWriteRoles(), which finds the program key of a bound tag in m_tags.
    buildTags(document);
    buildWriteRoles(document);
}

void OrvaneScadaServer::buildTags(const nlohmann::json& document) {
    m_tags.clear();
    std::map<std::string, const nlohmann::json*> types;
    for (const nlohmann::json* type : objectsOf(document, "types")) {
        if (const std::string* name = textMember(*type, "name")) {
            // Of several types with one name the first stays, as emplace does not overwrite.
            types.emplace(*name, type);
        }
    }
    const auto signals = objectsOf(document, "signals");
    const auto add = [&](const std::string& key, const nlohmann::json* source,
                         std::optional<double> scale, std::optional<double> offset) {
        Tag tag;
        // Values pass unchanged unless the tag has a scale of its own and a usable signal scale
        // below.
        tag.toTag = [](double v) { return v; };
        const std::string* kind = source ? textMember(*source, "kind") : nullptr;
        // Only a source of kind "plc" gets a program key. For other tags plc stays empty and
        // value() returns nothing.
        if (kind != nullptr && *kind == "plc") {
            tag.plc = programKey(*source);
        }
        // A tag with neither k nor q keeps the value as the source delivers it, with the signal's
        // scale in it.
        if (tag.plc && (scale || offset)) {
            double sk = 1;
            double sq = 0;
            const auto module = numberMember(*source, "module");
            const auto pin = numberMember(*source, "pin");
            // The first signal on the same module and pin gives the scale to undo. If none
            // matches, 1 and 0 remain and the tag's scale applies directly to the delivered value.
            for (const nlohmann::json* signal : signals) {
                if (numberMember(*signal, "module") == module &&
                    numberMember(*signal, "pin") == pin) {
                    sk = numberMember(*signal, "k").value_or(1);
                    sq = numberMember(*signal, "q").value_or(0);
                    break;
                }
            }
            // A signal scale of 0 cannot be undone by division, so the value then passes
            // unchanged.
            if (sk != 0) {
                // The source delivers signal values already scaled; the tag's own scale
                // replaces the signal's.
                const double k = scale.value_or(1);
                const double q = offset.value_or(0);
                // With signal k 2 and q 10, a raw 5 arrives as 20; a tag with k 3 and q 1 makes it
                // (20 - 10) / 2 * 3 + 1 = 16. The numbers are captured by value because the
                // function outlives this call.
                tag.toTag = [sk, sq, k, q](double v) { return (v - sq) / sk * k + q; };
            }
        }
        // Of several tags with one name the last wins, unlike the types above.
        m_tags[key] = std::move(tag);
    };
    for (const nlohmann::json* tag : objectsOf(document, "tags")) {
        const std::string* name = textMember(*tag, "name");
        const std::string* type = textMember(*tag, "type");
        if (name == nullptr || type == nullptr) {
            continue;
        }
        if (isBasicType(*type)) {
            const nlohmann::json* source = OrvaneJson::member(*tag, "source");
            // A source that is not an object counts as none; the tag is still stored, only without
            // a program key.
            add("tag:" + *name, source && source->is_object() ? source : nullptr,
                numberMember(*tag, "k"), numberMember(*tag, "q"));
            continue;
        }
        const auto found = types.find(*type);
        if (found == types.end()) {
            continue;
        }
        const nlohmann::json* sources = OrvaneJson::member(*tag, "members");
        for (const nlohmann::json* member : objectsOf(*found->second, "members")) {
            const std::string* memberName = textMember(*member, "name");
            const std::string* memberType = textMember(*member, "type");
            if (memberName == nullptr || memberType == nullptr || !isBasicType(*memberType)) {
                continue;
            }
            const nlohmann::json* source =
                sources != nullptr ? OrvaneJson::member(*sources, *memberName) : nullptr;
            // Each member becomes a tag of its own, such as "tag:Pump.speed". Members pass no
            // scale, so their values stay as delivered.
            add("tag:" + *name + "." + *memberName,
                source && source->is_object() ? source : nullptr, std::nullopt, std::nullopt);
        }
    }
}

void OrvaneScadaServer::buildWriteRoles(const nlohmann::json& document) {
    m_writeRoles.clear();
    // A std::function, because the lambda calls itself for nested elements.
    std::function<void(const nlohmann::json&)> process = [&](const nlohmann::json& elements) {
        // Faceplates are expanded first, so the bindings inside them count as well.
        const nlohmann::json expanded = OrvaneFaceplates::expand(elements, document);
        if (!expanded.is_array()) {
            return;
        }
        for (const nlohmann::json& element : expanded) {
            if (!element.is_object()) {
                continue;
            }
            if (const nlohmann::json* children = OrvaneJson::member(element, "children");
                children != nullptr && children->is_array()) {
                nlohmann::json objects = nlohmann::json::array();
                for (const nlohmann::json* child : objectsOf(element, "children")) {
                    objects.push_back(*child);
                }
                // Children go through the whole process again, including the expansion. The
                // parent's own binding is still looked at afterwards.
                process(objects);
            }
            const nlohmann::json* binding = OrvaneJson::member(element, "binding");
            if (binding == nullptr || !binding->is_object()) {
                continue;
            }
            std::optional<std::string> key;
            // A binding that names a tag is resolved through that tag alone. When the tag is
            // unknown or has no program key, the element sets no role, even if it also has a
            // module and a pin.
            if (const std::string* tag = textMember(*binding, "tag")) {
                const auto found = m_tags.find("tag:" + *tag);
                if (found != m_tags.end()) {
                    key = found->second.plc;
                }
            } else {
                key = programKey(*binding);
            }
            if (!key) {
                continue;
            }
            const nlohmann::json* props = OrvaneJson::member(element, "props");
            const std::string* asked = props ? textMember(*props, "writeRole") : nullptr;
            const std::string role = asked ? *asked : "operator";
            // When several elements write one key, the lowest role wins: with "admin" (3) on one
            // page and "technician" (2) on another, the key asks for technician.
            const auto [stored, added] = m_writeRoles.emplace(*key, role);
            if (!added && roleLevel(role) < roleLevel(stored->second)) {
                stored->second = role;
            }
        }
    };
    for (const nlohmann::json* page : objectsOf(document, "pages")) {
        if (const nlohmann::json* elements = OrvaneJson::member(*page, "elements")) {
            process(*elements);
        }
    }
    // Elements of the template count the same way as those on the pages.
    if (const nlohmann::json* templ = OrvaneJson::member(document, "template")) {
        if (const nlohmann::json* elements = OrvaneJson::member(*templ, "elements")) {
            process(*elements);
        }
    }
}

std::optional<double> OrvaneScadaServer::value(const std::string& key) const {
    // A tag is read by calling this function again with its program key and converting the result.
    // An unknown tag, or one without a program key, has no value.
    if (key.starts_with("tag:")) {
        const auto found = m_tags.find(key);
        if (found == m_tags.end() || !found->second.plc) {
            return std::nullopt;
        }
        const auto raw = value(*found->second.plc);
        return raw ? std::optional(found->second.toTag(*raw)) : std::nullopt;
    }
    const std::optional<OrvaneBinding> binding = OrvaneBinding::fromKey(key);
    const auto routed = binding ? m_host->route(*binding) : std::nullopt;
    // A disconnected source counts as having no value, whatever it may still hold.
    if (!routed || routed->source->connection().kind == OrvaneConnection::Kind::disconnected) {
        return std::nullopt;
    }
    // Asks with the binding that route() returned, not with the one parsed from the key.
    return routed->source->value(routed->binding);
}

double OrvaneScadaServer::currentTime() const {
    // The time given to the last tick() or handle() comes first, so history and alarms follow the
    // caller's clock. The system clock serves only until then, as for the reload in the
    // constructor.
    if (m_now > 0) {
        return m_now;
    }
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<OrvaneScadaAlarmEvent> OrvaneScadaServer::tick(double now) {
    // Set before reload(), which may need the time for the historian.
    m_now = now;
    reload();
    // A set, so that a key recorded by several logs is read once per cycle.
    std::set<std::string> keys;
    for (const OrvaneLog& log : m_logs) {
        keys.insert(log.keys.begin(), log.keys.end());
    }
    std::map<std::string, double> values;
    for (const std::string& key : keys) {
        // A key without a value is left out rather than recorded as 0.
        if (const auto v = value(key)) {
            values.emplace(key, *v);
        }
    }
    if (m_historian) {
        // Without values (a board gone) the rows recorded last are still written in time.
        if (values.empty()) {
            m_historian->writeDue(now);
        } else {
            m_historian->record(values, now);
        }
    }

    std::map<std::string, std::optional<double>> inputs;
    for (const OrvaneAlarmDef& def : m_alarmDefs) {
        // Unlike the history values, a missing input stays in the map as an empty optional, so the
        // tracker can tell it from a number.
        inputs[def.key] = value(def.key);
        if (def.suppressKey) {
            inputs[*def.suppressKey] = value(*def.suppressKey);
        }
    }
    std::vector<OrvaneScadaAlarmEvent> events;
    for (const OrvaneAlarmTracker::Event& step : m_tracker.step(m_alarmDefs, inputs, now)) {
        OrvaneScadaAlarmEvent event{step.def.id, step.def.text, step.def.level,
                                    step.raised, now,           step.def.mail};
        // m_activeAlarms holds the latest raised event by alarm id, and the cleared transition
        // removes it.
        if (event.raised) {
            m_activeAlarms[event.id] = event;
        } else {
            m_activeAlarms.erase(event.id);
        }
        // Newest first: if one step yields A and then B, the list begins B, A. The returned events
        // keep the tracker's order.
        m_recentAlarms.insert(m_recentAlarms.begin(), event);
        appendAlarmLine(event);
        if (m_onAlarm) {
            m_onAlarm(event);
        }
        // Moved from only here, after the lists, the log and the callback have used it.
        events.push_back(std::move(event));
    }
    // Cutting the end drops the oldest events, as new ones enter at the front.
    if (m_recentAlarms.size() > recentLimit) {
        m_recentAlarms.resize(recentLimit);
    }
    // An alarm whose definition has left the document is removed here, even when the tracker
    // reports no transition for it.
    std::erase_if(m_activeAlarms, [&](const auto& entry) {
        return std::none_of(m_alarmDefs.begin(), m_alarmDefs.end(),
                            [&](const OrvaneAlarmDef& def) { return def.id == entry.first; });
    });
    return events;
}

void OrvaneScadaServer::appendAlarmLine(const OrvaneScadaAlarmEvent& event) const {
    if (!m_alarmLog) {
        return;
    }
    // The event's time is in seconds, the log's in milliseconds.
    const nlohmann::json line{{"at", event.at * 1000.0},
                              {"id", event.id},
                              {"kind", event.raised ? "raised" : "cleared"},
                              {"level", event.level},
                              {"text", event.text}};
    if (const auto text = OrvaneJson::write(line)) {
        // The newline ends the record, giving one JSON object per line.
        OrvaneAudit::appendBytes(*m_alarmLog, *text + "\n");
    }
}

std::vector<OrvaneScadaServer::StationState> OrvaneScadaServer::stationStates() const {
    const auto state = [](const std::shared_ptr<OrvaneSource>& source) {
        // A missing source becomes an empty optional, which stateText() reports as not connected.
        return stateText(source ? std::optional(source->connection()) : std::nullopt);
    };
    std::vector<StationState> states;
    const auto [mainText, mainOk] = state(m_host->source());
    // The main station comes first and has an empty id.
    states.push_back({"", "Hlavní stanice", mainText, mainOk});
    // The map keeps its keys in ascending text order.
    for (const auto& [id, station] : m_host->stations()) {
        const auto [text, ok] = state(station ? station->source() : nullptr);
        // A null station is still listed, under its id in place of a name.
        states.push_back({id, station ? station->name() : id, text, ok});
    }
    return states;
}

std::pair<std::string, bool>
OrvaneScadaServer::stateText(const std::optional<OrvaneConnection>& connection) {
    // No connection at all reads differently from a lost one, which adds its reason at the end.
    if (!connection) {
        return {"nepřipojeno", false};
    }
    switch (connection->kind) {
    case OrvaneConnection::Kind::simulation:
        return {"simulace", true};
    case OrvaneConnection::Kind::plc:
        return {"PLC připojeno", true};
    case OrvaneConnection::Kind::logo:
        return {"LOGO! připojeno", true};
    case OrvaneConnection::Kind::disconnected:
        break;
    }
    return {"odpojeno – " + connection->reason, false};
}

std::uintmax_t OrvaneScadaServer::archiveSize() const {
    if (!m_historian) {
        return 0;
    }
    const std::filesystem::path& url = m_historian->url();
    // SQLite's write-ahead log keeps recent rows in a "-wal" file beside the database until a
    // checkpoint, so both count. A missing one adds 0.
    return fileSize(url) + fileSize(std::filesystem::path(url.string() + "-wal"));
}

int OrvaneScadaServer::roleLevel(const std::optional<std::string>& role) {
    if (!role) {
        return 0;
    }
    // Roles are compared by these levels. A missing or unknown role gets 0, below operator.
    return *role == "operator" ? 1 : *role == "technician" ? 2 : *role == "admin" ? 3 : 0;
}

std::pair<bool, bool>
OrvaneScadaServer::settings(const std::optional<std::vector<std::uint8_t>>& document) {
    if (!document) {
        return {false, false};
    }
    const nlohmann::json object = OrvaneJson::object(std::span<const std::uint8_t>(*document));
    const nlohmann::json* scada = OrvaneJson::member(object, "scada");
    if (scada == nullptr || !scada->is_object()) {
        return {false, false};
    }
    const nlohmann::json* autoStart = OrvaneJson::member(*scada, "autoStart");
    const std::string* source = textMember(*scada, "source");
    // The pair is auto start, then simulation. Only a real boolean true starts automatically, not
    // the text "true", and any source other than "simulation" gives false.
    return {autoStart != nullptr && autoStart->is_boolean() && autoStart->get<bool>(),
            source != nullptr && *source == "simulation"};
}

std::optional<std::string>
OrvaneScadaServer::setSettings(const std::optional<std::vector<std::uint8_t>>& document,
                               bool autoStart, bool simulation) {
    const std::string text = document ? std::string(document->begin(), document->end()) : "{}";
    auto object = OrvaneJson::parse(std::string_view(text));
    // A document that cannot be parsed, or is not an object, gives nothing, so its contents are
    // not replaced by settings alone. A missing document starts from "{}".
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    (*object)["scada"] = {{"autoStart", autoStart}, {"source", simulation ? "simulation" : "plc"}};
    // The "scada" member was replaced as a whole, so other entries inside it are gone, while the
    // document's other members are kept.
    return OrvaneJson::write(*object);
}

} // namespace tarvik
