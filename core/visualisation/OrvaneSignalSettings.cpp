/*
 * Converts the settings of one signal between a JSON object and the struct. Reading starts from
 * the defaults and lays each member present over them, and a single member of the wrong type
 * discards the entry. Writing leaves out the optional numbers that are not set, which reading
 * takes as unset again.
 */
#include "visualisation/OrvaneSignalSettings.h"

#include "visualisation/OrvaneJson.h"

namespace tarvik {

namespace {

// A member that is missing or null leaves the field as it is; one of the wrong type fails the
// whole entry.
template <class Read, class Field>
bool readMember(const nlohmann::json& object, const char* key, const Read& read, Field& field) {
    const nlohmann::json* value = OrvaneJson::member(object, key);
    if (value == nullptr || value->is_null()) {
        return true;
    }
    auto read_value = read(*value);
    if (!read_value) {
        return false;
    }
    // Reached only after a successful read, so a failed one never changes the field.
    field = *read_value;
    return true;
}

// A value that is no integer gives none, which makes readMember fail the entry; an integer goes
// through the same clamping as a binding's pin.
std::optional<int> saturatedInt(const nlohmann::json& value) {
    const auto number = OrvaneJson::integer(value);
    if (!number) {
        return std::nullopt;
    }
    return OrvaneBinding::clampedPin(*number);
}

} // namespace

OrvaneSignalSettings OrvaneSignalSettings::defaults(const OrvaneBinding& binding) {
    OrvaneSignalSettings settings;
    // fromJson starts here too, so a station in the binding it read is dropped as well.
    settings.binding = binding.withoutStation();
    return settings;
}

std::optional<OrvaneSignalSettings> OrvaneSignalSettings::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto binding = OrvaneBinding::fromJson(value);
    if (!binding) {
        return std::nullopt;
    }
    OrvaneSignalSettings settings = defaults(*binding);
    const auto text = [](const nlohmann::json& v) { return OrvaneJson::text(v); };
    const auto number = [](const nlohmann::json& v) { return OrvaneJson::strictNumber(v); };
    // The outer optional tells readMember whether the read succeeded; the inner one is what it
    // stores in the field.
    const auto optionalNumber = [](const nlohmann::json& v) {
        const auto n = OrvaneJson::strictNumber(v);
        return n ? std::optional<std::optional<double>>(n) : std::nullopt;
    };
    const auto optionalInt = [](const nlohmann::json& v) {
        const auto n = saturatedInt(v);
        return n ? std::optional<std::optional<int>>(n) : std::nullopt;
    };
    // Stops at the first member that fails, and the half-filled settings are dropped. A "k" of
    // null keeps the default 1, while a "k" of true gives no settings at all.
    if (!readMember(value, "unit", text, settings.unit) ||
        !readMember(value, "min", optionalNumber, settings.min) ||
        !readMember(value, "max", optionalNumber, settings.max) ||
        !readMember(value, "k", number, settings.k) ||
        !readMember(value, "q", number, settings.q) ||
        !readMember(value, "precision", optionalInt, settings.precision) ||
        !readMember(value, "description", text, settings.description)) {
        return std::nullopt;
    }
    return settings;
}

// An ordered object keeps its keys as inserted, so the order of these assignments is the order in
// the written text.
nlohmann::ordered_json OrvaneSignalSettings::toJson() const {
    nlohmann::ordered_json object;
    object["module"] = binding.moduleID;
    object["pin"] = binding.pin;
    object["unit"] = unit;
    if (min) {
        object["min"] = OrvaneJson::numberValue(*min);
    }
    if (max) {
        object["max"] = OrvaneJson::numberValue(*max);
    }
    // Scaling, unit and description are written even when they equal the defaults.
    object["k"] = OrvaneJson::numberValue(k);
    object["q"] = OrvaneJson::numberValue(q);
    if (precision) {
        object["precision"] = *precision;
    }
    object["description"] = description;
    return object;
}

} // namespace tarvik
