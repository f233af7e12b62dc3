/*
 * Builds the JSON texts a host hands to its page: the load message with document and signal list,
 * the recurring values, the connection state and the keys the page may write. Load texts start
 * from documentText, pass through loadText and pick up signalList on the way. Values and writable
 * keys are found by sending each document binding through route to the source that answers for it,
 * and then by asking the devices. The values object is kept in m_valueLayout between messages, so
 * fitValueLayout has to run before any slot in m_bindingSlots is written. loadMessage and
 * valuesMessage refresh the devices before they collect anything.
 */
#include "visualisation/OrvaneHost.h"

#include "project/XmlText.h"
#include "visualisation/OrvaneDeviceSource.h"
#include "visualisation/OrvaneDocument.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneSignals.h"
#include "visualisation/OrvaneStation.h"
#include "visualisation/OrvaneVariables.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvik {

namespace {

// JSON has no NaN or infinity, so a non-finite reading becomes null just like a missing one. A
// reading of 21.0 goes out as 21.
nlohmann::json finiteOrNull(std::optional<double> value) {
    return value && std::isfinite(*value) ? OrvaneJson::numberValue(*value) : nlohmann::json();
}

// Empty parts are skipped before the separator is considered, so {"", "timeout"} gives "timeout"
// and {"a", "", "b"} gives "a; b". With nothing but empty parts the result is empty, which
// connectionMessage tests for.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += "; ";
        }
        text += part;
    }
    return text;
}

// Text that is not UTF-8 anywhere in the message makes the write fail, and the page then gets
// "{}", a message without a "t".
std::string written(const nlohmann::json& message) {
    return OrvaneJson::write(message).value_or("{}");
}

} // namespace

// The project's own text wins. Without one the empty document stands in, and "{}" if even that
// cannot be had, so the result is never an empty string by way of the fallback.
std::string OrvaneHost::documentText() const {
    if (const std::string* text = m_project.orvaneText()) {
        return *text;
    }
    const auto empty = OrvaneDocument::empty();
    return empty ? std::string(empty->begin(), empty->end()) : std::string("{}");
}

// Lists the project's own signals first, with the unit and limits from the document's settings,
// then those of each station, which carry a "station" member instead of settings.
nlohmann::json OrvaneHost::signalList() {
    nlohmann::json list = nlohmann::json::array();
    std::vector<OrvaneSignalSettings> settings;
    if (const auto document = m_project.orvaneDocument()) {
        settings = OrvaneSignals::settings(*document);
    }
    for (const OrvaneSignal& signal : OrvaneSignals::signals(m_project)) {
        nlohmann::json entry{{"key", signal.binding.key()},
                             {"name", signal.name},
                             {"isVariable", signal.isVariable},
                             {"type", OrvaneVariables::typeText(signal.type)}};
        if (signal.label) {
            entry["label"] = *signal.label;
        }
        // Inside the lambda, entry is one of the settings, not the JSON entry being built. If two
        // settings share a binding, the first one counts.
        const auto own = std::find_if(settings.begin(), settings.end(), [&](const auto& entry) {
            return entry.binding == signal.binding;
        });
        if (own != settings.end()) {
            // Unset unit and limits are left out altogether, so the page sees no member rather
            // than an empty text or null.
            if (!own->unit.empty()) {
                entry["unit"] = own->unit;
            }
            if (own->min) {
                entry["min"] = OrvaneJson::numberValue(*own->min);
            }
            if (own->max) {
                entry["max"] = OrvaneJson::numberValue(*own->max);
            }
        }
        list.push_back(std::move(entry));
    }
    // The map can hold a key whose station is null; such a key adds no signals.
    for (const auto& [key, station] : m_stations) {
        if (!station) {
            continue;
        }
        for (const OrvaneSignal& signal : OrvaneSignals::signals(station->project())) {
            // The station's key goes into the signal key, which keeps the same module and pin
            // apart on two stations.
            nlohmann::json entry{
                {"key", keyText(signal.binding.moduleID, signal.binding.pin, key)},
                {"name", station->name() + " · " + signal.name},
                {"isVariable", signal.isVariable},
                {"type", OrvaneVariables::typeText(signal.type)},
                {"station", key}};
            if (signal.label) {
                entry["label"] = station->name() + " · " + *signal.label;
            }
            list.push_back(std::move(entry));
        }
    }
    return list;
}

std::string OrvaneHost::loadText(const std::string& document, const std::string& mode,
                                 const std::string& theme, nlohmann::json inputs) {
    // A document that fails the text check is replaced on its own. Left in, text that is not UTF-8
    // would make written reduce the whole message to "{}" and lose mode, theme and signals too.
    const bool utf8 = xmltext::checkText(document, false).fault == xmltext::TextFault::none;
    return written(nlohmann::json{{"t", "load"},
                                  {"doc", utf8 ? document : std::string("{}")},
                                  {"mode", mode},
                                  {"theme", theme},
                                  {"signals", signalList()},
                                  {"inputs", std::move(inputs)}});
}

// Remembers the mode, then refreshes the devices before the message is gathered. Only "edit"
// carries editorInputs; other modes send an empty array, so "inputs" is present either way.
std::string OrvaneHost::loadMessage(const std::string& mode, const std::string& theme) {
    m_lastMode = mode;
    refreshDevices();
    return loadText(documentText(), mode, theme,
                    mode == "edit" ? editorInputs() : nlohmann::json::array());
}

// Sends a fixed "run" mode and "light" theme and leaves m_lastMode as it was. The masking below
// works on a copy of the text, so the project's document keeps its PINs.
std::string OrvaneHost::viewerLoadMessage() {
    std::string document = documentText();
    if (auto parsed = OrvaneJson::parse(document)) {
        // The list sits at users.users. contains is asked before each [] because [] on a missing
        // key would add a null member to the document.
        nlohmann::json* users = parsed->is_object() && parsed->contains("users")
                                    ? &(*parsed)["users"]
                                    : nullptr;
        nlohmann::json* list = users != nullptr && users->is_object() && users->contains("users")
                                   ? &(*users)["users"]
                                   : nullptr;
        if (list != nullptr && list->is_array()) {
            for (nlohmann::json& user : *list) {
                // A user without a "pin" gets none added, so the page can still tell who has one.
                if (user.is_object() && user.contains("pin")) {
                    user["pin"] = "*";
                }
            }
            if (auto masked = OrvaneJson::write(*parsed)) {
                document = std::move(*masked);
            }
        }
    }
    return loadText(document, "run", "light", nlohmann::json::array());
}

// Rebuilds the key set only when the pair of counters differs from the one it was built for.
// bindingsAt is called before the pair is read, so a change it makes to m_bindingWalks is already
// counted.
void OrvaneHost::fitValueLayout(std::uint64_t generation) {
    const std::vector<OrvaneBinding>& bindings = bindingsAt(generation);
    const auto layoutOf = std::pair(m_bindingWalks, m_devicesBuilt);
    if (m_layoutOf == layoutOf) {
        return;
    }
    // The keys stay put between messages: only the values are refilled, in place, and a
    // slot's address stays valid as long as no key is added or removed.
    m_valueLayout = nlohmann::json::object();
    // The bare [] has an effect: it inserts the key with null. Bindings with equal keys end up in
    // one member.
    for (const OrvaneBinding& binding : bindings) {
        m_valueLayout[binding.key()];
    }
    if (m_devices) {
        for (const std::string& key : m_devices->keys()) {
            m_valueLayout[key];
        }
    }
    // Addresses are taken after the last insertion. There is one per binding in the same order, so
    // slot i belongs to bindings[i].
    m_bindingSlots.clear();
    for (const OrvaneBinding& binding : bindings) {
        m_bindingSlots.push_back(&m_valueLayout.find(binding.key()).value());
    }
    // Stored last, so a build broken off by an exception is not taken for a finished one.
    m_layoutOf = layoutOf;
}

// Returns the shared object itself, not a copy; the next call overwrites its values.
const nlohmann::json& OrvaneHost::valueObject(std::uint64_t generation) {
    fitValueLayout(generation);
    const std::vector<OrvaneBinding>& bindings = bindingsAt(generation);
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        // Starts empty for each binding, so one without a route is written as null and does not
        // keep its previous value.
        std::optional<double> value;
        if (const auto routed = route(bindings[i])) {
            value = routed->source->value(routed->binding);
        }
        *m_bindingSlots[i] = finiteOrNull(value);
    }
    // Devices are written after the bindings, so for a key found in both the device's value
    // stands.
    if (m_devices) {
        m_devices->eachValue([&](const std::string& key, std::optional<double> value) {
            // find is used instead of [] so that a key outside the layout is ignored and not
            // inserted.
            const auto slot = m_valueLayout.find(key);
            if (slot != m_valueLayout.end()) {
                *slot = finiteOrNull(value);
            }
        });
    }
    return m_valueLayout;
}

// Gives nothing while no source, device or station source exists, or until m_seenText is set. The
// generation is read once and passed on, so devices and bindings are matched to the same document
// state.
std::optional<std::string> OrvaneHost::valuesMessage() {
    const std::uint64_t generation = documentGeneration();
    refreshDevices(generation);
    const bool anyStation = std::any_of(m_stations.begin(), m_stations.end(), [](const auto& s) {
        return s.second && s.second->source();
    });
    if (!m_source && !m_devices && !anyStation) {
        return std::nullopt;
    }
    if (!m_seenText) {
        return std::nullopt;
    }
    // Written around the refilled object instead of copying it into a message object: its
    // values are already in their written form, and "t" sorts before "values".
    try {
        return R"({"t":"values","values":)" + valueObject(generation).dump() + "}";
    } catch (const nlohmann::json::exception&) {
        // The values are numbers or null, so only a key with text that is not UTF-8 can make dump
        // throw.
        return std::string("{}");
    }
}

std::string OrvaneHost::connectionMessage() const {
    nlohmann::json message{{"t", "connection"}};
    const std::optional<OrvaneConnection> connection =
        m_source ? std::optional(m_source->connection()) : std::nullopt;
    const auto stateText = [](OrvaneConnection::Kind kind) {
        switch (kind) {
        case OrvaneConnection::Kind::simulation:
            return "simulation";
        case OrvaneConnection::Kind::plc:
            return "plc";
        case OrvaneConnection::Kind::logo:
            return "logo";
        case OrvaneConnection::Kind::disconnected:
            // Leaves the switch so that this kind and any value outside the enum share the return
            // below it.
            break;
        }
        return "disconnected";
    };
    // Without devices the source alone decides, and a live connection is sent without a "reason".
    if (!m_devices) {
        if (!connection) {
            message["state"] = "disconnected";
            message["reason"] = "simulace ani PLC neběží";
        } else {
            message["state"] = stateText(connection->kind);
            if (connection->kind == OrvaneConnection::Kind::disconnected) {
                message["reason"] = connection->reason;
            }
        }
        return written(message);
    }
    // With devices "reason" is always sent, even if empty, because a device can have problems
    // while the source is connected.
    const std::string problems = joined(m_devices->problems());
    if (!connection) {
        // Devices running without a source are reported as "plc".
        message["state"] = "plc";
        message["reason"] = problems.empty() ? std::string("cizí zařízení") : problems;
    } else {
        message["state"] = stateText(connection->kind);
        // For a reason "timeout" and problems "a; b" the page gets "timeout; a; b"; an empty half
        // leaves no stray separator.
        message["reason"] = connection->kind == OrvaneConnection::Kind::disconnected
                                ? joined({connection->reason, problems})
                                : problems;
    }
    return written(message);
}

// The question goes to the routed source with the routed binding, but the key sent is the document
// binding's own, the one the page knows.
std::string OrvaneHost::writableKeysMessage() {
    nlohmann::json keys = nlohmann::json::array();
    for (const OrvaneBinding& binding : documentBindings()) {
        const auto routed = route(binding);
        if (routed && routed->source->isWritable(routed->binding)) {
            keys.push_back(binding.key());
        }
    }
    if (m_devices) {
        for (const std::string& key : m_devices->keys()) {
            if (m_devices->isWritable(key)) {
                keys.push_back(key);
            }
        }
    }
    return written(nlohmann::json{{"t", "writable"}, {"keys", std::move(keys)}});
}

} // namespace tarvik
