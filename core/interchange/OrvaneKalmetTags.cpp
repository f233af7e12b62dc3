/*
 * Builds a table of tags from the document and uses it to turn tag names into PLC signal bindings.
 * The table and the device labels come first; the resolver then looks names up in them and notes
 * each failure in a loss list it shares with its caller, which reads the report lines after the
 * last lookup. The same table also yields the extra signal settings, laid over those of the
 * document. Nothing here changes the input JSON.
 */
#include "interchange/OrvaneKalmetTags.h"

#include "interchange/KalmetJson.h"
#include "interchange/KalmetSettingsIndex.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tarvik::OrvaneKalmetHMI {

namespace {

using Json = nlohmann::json;
using KalmetJson::numberAt;
using KalmetJson::objectsAt;
using KalmetJson::textAt;
using KalmetJson::truncatedAt;

// Any other type name is taken for a user type and looked up among the document's types.
bool isBaseType(const std::string& type) {
    static const std::array<std::string, 5> base{"bool", "int", "long", "float", "string"};
    return std::find(base.begin(), base.end(), type) != base.end();
}

// The set decides whether a name is new, while the vector keeps the order in which names were
// first met.
void noteOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
              const std::string& name) {
    if (seen.insert(name).second) {
        list.push_back(name);
    }
}

bool addsSettings(const Tag& tag) {
    return tag.unit || tag.k || tag.q || tag.precision || tag.description;
}

} // namespace

// A source without a kind compares unequal to "plc" and so has no binding. The pin is clamped by
// OrvaneBinding rather than rejected, and the station is passed on as an optional value.
std::optional<OrvaneBinding> Tag::binding() const {
    if (textAt(source, "kind") != "plc") {
        return std::nullopt;
    }
    const auto module = truncatedAt(source, "module");
    const auto pin = truncatedAt(source, "pin");
    if (!module || !pin) {
        return std::nullopt;
    }
    return OrvaneBinding(*module, OrvaneBinding::clampedPin(*pin), textAt(source, "station"));
}

TagTable tagTable(const Json& document) {
    // Types are collected before the tags that refer to them. Of two types with one name the first
    // counts, whereas for tags the later row wins.
    std::unordered_map<std::string, Json> types;
    for (const Json& type : objectsAt(document, "types")) {
        if (const auto name = textAt(type, "name")) {
            types.try_emplace(*name, type);
        }
    }
    TagTable table;
    const auto store = [&table](Tag row) {
        // The name is copied out first because the row holding it is moved in the same call.
        std::string name = row.name;
        table.insert_or_assign(std::move(name), std::move(row));
    };
    for (const Json& tagObject : objectsAt(document, "tags")) {
        const Json* tag = &tagObject;
        const auto name = textAt(*tag, "name");
        const auto type = textAt(*tag, "type");
        if (!name || !type) {
            continue;
        }
        if (isBaseType(*type)) {
            Tag row;
            row.name = *name;
            if (const Json* source = OrvaneJson::member(*tag, "source");
                source && source->is_object()) {
                row.source = *source;
            }
            row.unit = textAt(*tag, "unit");
            row.description = textAt(*tag, "description");
            row.k = numberAt(*tag, "k");
            row.q = numberAt(*tag, "q");
            if (const auto precision = truncatedAt(*tag, "precision")) {
                // The value is clamped before the cast, so a 64-bit number beyond the range of
                // int, such as 5000000000, ends at the largest int instead of being cut to
                // unrelated low bits.
                row.precision = static_cast<int>(std::clamp<std::int64_t>(
                    *precision, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            }
            store(std::move(row));
            continue;
        }
        // A tag of an unknown type gets no row, so a reference to it is later reported as missing.
        const auto userType = types.find(*type);
        if (userType == types.end()) {
            continue;
        }
        // On the tag "members" maps member names to sources, while on the type it lists the
        // definitions. A tag "pump" whose type has a member "run" gives the row "pump.run" with
        // the source found under "run".
        const Json* sources = OrvaneJson::member(*tag, "members");
        for (const Json& memberObject : objectsAt(userType->second, "members")) {
            const Json* member = &memberObject;
            const auto memberName = textAt(*member, "name");
            if (!memberName || !isBaseType(textAt(*member, "type").value_or(""))) {
                continue;
            }
            Tag row;
            row.name = *name + "." + *memberName;
            const Json* source = sources ? OrvaneJson::member(*sources, *memberName) : nullptr;
            // A member without a source object still gets a row, marked internal, so references to
            // it are reported as internal and not as missing.
            row.source = source && source->is_object() ? *source : Json{{"kind", "internal"}};
            row.unit = textAt(*member, "unit");
            row.description = textAt(*member, "description");
            store(std::move(row));
        }
    }
    return table;
}

DeviceDrivers deviceDrivers(const Json& devices) {
    DeviceDrivers drivers;
    if (!devices.is_array()) {
        return drivers;
    }
    for (const Json& device : devices) {
        if (!device.is_object()) {
            continue;
        }
        if (const auto id = textAt(device, "id")) {
            // Any driver other than "s7", or none at all, is labelled Modbus.
            drivers.try_emplace(*id, textAt(device, "driver") == "s7" ? "S7" : "Modbus");
        }
    }
    return drivers;
}

void TagLosses::internal(const std::string& name) {
    noteOnce(m_internal, m_seenInternal, name);
}

// The name alone decides whether the loss is new, so the label given first is the one reported.
void TagLosses::foreignDevice(const std::string& name, const std::string& label) {
    if (m_seenForeign.insert(name).second) {
        m_foreign.emplace_back(name, label);
    }
}

void TagLosses::missing(const std::string& name) {
    noteOnce(m_missing, m_seenMissing, name);
}

std::vector<std::string> TagLosses::lines() const {
    std::vector<std::string> lines;
    for (const std::string& name : m_internal) {
        lines.push_back("Tag " + name +
                        " je interní (žije jen ve Orvanu); Kalmet interní proměnné nemá, prvky s "
                        "ním jsou ve Kalmetu bez hodnoty.");
    }
    for (const auto& [name, label] : m_foreign) {
        lines.push_back("Tag " + name + " je z cizího zařízení (" + label +
                        "); Kalmet ho nezná, prvky s ním jsou ve Kalmetu bez hodnoty.");
    }
    for (const std::string& name : m_missing) {
        lines.push_back("Tag " + name +
                        " v tabulce tagů chybí, prvky s ním jsou ve Kalmetu bez hodnoty.");
    }
    return lines;
}

// Returns the binding or notes exactly one kind of loss. The missing row is checked first, then a
// foreign device; whatever else has no binding counts as internal.
std::optional<OrvaneBinding> TagResolver::resolveTag(const std::string& name) const {
    const auto row = m_tags.find(name);
    if (row == m_tags.end()) {
        m_losses.missing(name);
        return std::nullopt;
    }
    const Tag& tag = row->second;
    if (textAt(tag.source, "kind") == "device") {
        const auto driver = m_drivers.find(textAt(tag.source, "device").value_or(""));
        // When the device id is not in the table the driver is unknown, so the label names both.
        m_losses.foreignDevice(name, driver == m_drivers.end() ? "Modbus/S7" : driver->second);
        return std::nullopt;
    }
    auto binding = tag.binding();
    if (!binding) {
        m_losses.internal(name);
    }
    return binding;
}

Json TagResolver::resolveReferences(const Json& value) const {
    if (value.is_object()) {
        // Only an object whose sole member is a "tag" text is a reference. {"tag": "t"} is
        // replaced, whereas {"tag": "t", "x": 1} is walked member by member and keeps its tag
        // text.
        if (value.size() == 1) {
            if (const auto name = textAt(value, "tag")) {
                const auto binding = resolveTag(*name);
                return binding ? binding->toJson() : Json{{"unresolvedTag", *name}};
            }
        }
        Json resolved = Json::object();
        for (const auto& [key, member] : value.items()) {
            resolved[key] = resolveReferences(member);
        }
        return resolved;
    }
    if (value.is_array()) {
        Json resolved = Json::array();
        for (const Json& entry : value) {
            resolved.push_back(resolveReferences(entry));
        }
        return resolved;
    }
    return value;
}

Json TagResolver::resolveLogKeys(const Json& keys) const {
    Json resolved = Json::array();
    if (!keys.is_array()) {
        return resolved;
    }
    for (const Json& key : keys) {
        const auto text = OrvaneJson::text(key);
        // Keys without the prefix are copied as they are. For "tag:pump.run" the four prefix
        // characters are cut and "pump.run" is looked up.
        if (!text || !text->starts_with("tag:")) {
            resolved.push_back(key);
        } else if (const auto binding = resolveTag(text->substr(4))) {
            resolved.push_back(binding->key());
        }
    }
    return resolved;
}

TagSignals tagSignals(const TagTable& tags,
                      const std::vector<OrvaneSignalSettings>& documentSettings) {
    TagSignals signals;
    const OrvaneKalmetExport::SettingsIndex base(documentSettings);
    std::unordered_set<OrvaneBinding, OrvaneBindingHash> settled;
    for (const auto& [name, tag] : tags) {
        const auto binding = tag.binding();
        // Station signals are skipped before either result is touched, so they neither name a
        // signal nor add settings.
        if (!binding || binding->station) {
            continue;
        }
        // Tags arrive in name order and try_emplace keeps the first. Naming and settings are
        // decided separately: if "a" adds no settings and "b" on the same signal has a unit, "a"
        // names the signal and "b" gives its settings.
        signals.tagOf.try_emplace(*binding, tag);
        if (!addsSettings(tag) || settled.contains(*binding)) {
            continue;
        }
        // The document's own entry is copied as the base, so fields the tag does not set keep
        // their values; without one the defaults are used.
        const OrvaneSignalSettings* own = base.entry(*binding);
        OrvaneSignalSettings entry = own ? *own : OrvaneSignalSettings::defaults(*binding);
        // An empty unit, like an empty description below, does not overwrite the text already
        // there.
        if (tag.unit && !tag.unit->empty()) {
            entry.unit = *tag.unit;
        }
        entry.k = tag.k.value_or(entry.k);
        entry.q = tag.q.value_or(entry.q);
        if (tag.precision) {
            entry.precision = tag.precision;
        }
        if (tag.description && !tag.description->empty()) {
            entry.description = *tag.description;
        }
        // Marking the signal keeps later tags from adding a second entry for it.
        settled.insert(*binding);
        signals.settings.push_back(std::move(entry));
    }
    return signals;
}

} // namespace tarvik::OrvaneKalmetHMI
