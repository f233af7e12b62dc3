/*
 * Turns the alarms of a visualisation document into a flat list of conditions and evaluates single
 * conditions against a value. list() parses the text and hands each alarm entry to readEntry(),
 * which fills the shared fields once and then adds either one definition per limit or a single one
 * from "op" and "value". An entry that lacks a needed part adds nothing and does not stop the
 * others. message() and isActive() work on a finished definition and keep no state, so the caller
 * passes in whether the alarm was on.
 */
#include "visualisation/OrvaneAlarmDef.h"

#include "CzechNumber.h"
#include "visualisation/OrvaneJson.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvik {

namespace {

using OrvaneJson::numberMember;
using OrvaneJson::textMember;

using nlohmann::json;

/// A JSON number taken as an integer, the fraction dropped (and kept within 64 bits).
long long integer(double value) {
    // The negated comparisons also catch NaN, which ends up in this first branch. Both bounds come
    // before the cast because casting a double outside the range of the integer type is undefined.
    if (!(value > -9e18)) {
        return -9'000'000'000'000'000'000LL;
    }
    if (!(value < 9e18)) {
        return 9'000'000'000'000'000'000LL;
    }
    return static_cast<long long>(value);
}

// A tag wins over module and pin: {"tag": "T1"} gives "tag:T1", module 12 with pin 0 gives "12.0",
// and the station "Hala" makes that "Hala:12.0".
std::optional<std::string> bindingKey(const json& binding) {
    if (!binding.is_object()) {
        return std::nullopt;
    }
    if (const std::string* tag = textMember(binding, "tag")) {
        return "tag:" + *tag;
    }
    const auto module = numberMember(binding, "module");
    const auto pin = numberMember(binding, "pin");
    if (!module || !pin) {
        return std::nullopt;
    }
    const std::string program =
        std::to_string(integer(*module)) + "." + std::to_string(integer(*pin));
    if (const std::string* station = textMember(binding, "station")) {
        return *station + ":" + program;
    }
    // A station that is present but no text voids the binding; otherwise the key would name a
    // block of the project's own program instead.
    if (binding.contains("station")) {
        return std::nullopt;
    }
    return program;
}

/// A section of the document, taken only as a whole: a non-object element voids it.
json section(const json& doc, const char* key) {
    const auto found = doc.find(key);
    if (found == doc.end() || !found->is_array()) {
        return json::array();
    }
    for (const json& element : *found) {
        if (!element.is_object()) {
            return json::array();
        }
    }
    return *found;
}

// The keys built here carry neither a tag nor a station, so an alarm bound through one of those
// finds no unit. The first matching signal decides, even when it has no unit itself.
std::optional<std::string> signalUnit(const json& signals, const std::string& key) {
    for (const json& signal : signals) {
        const long long module = integer(numberMember(signal, "module").value_or(-99));
        const long long pin = integer(numberMember(signal, "pin").value_or(-99));
        if (std::to_string(module) + "." + std::to_string(pin) == key) {
            const std::string* unit = textMember(signal, "unit");
            return unit ? std::optional(*unit) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The three built-in names stand for themselves and any other class is looked up by its id. Its
// priority has the fraction dropped first: 2 gives "alarm", 3 and 3.9 give "warning", 4 gives
// "info". Without a usable class the entry's own "level" counts, and "alarm" when that is missing,
// too.
std::string levelOf(const std::string* alarmClass, const json& entry, const json& classes) {
    if (alarmClass) {
        if (*alarmClass == "alarm" || *alarmClass == "warning" || *alarmClass == "info") {
            return *alarmClass;
        }
        for (const json& candidate : classes) {
            const std::string* id = textMember(candidate, "id");
            if (!id || *id != *alarmClass) {
                continue;
            }
            if (const auto priority = numberMember(candidate, "priority")) {
                const long long rank = integer(*priority);
                return rank < 3 ? "alarm" : rank == 3 ? "warning" : "info";
            }
            // Only the first class with the id is asked; when it has no priority, the entry's
            // level decides.
            break;
        }
    }
    const std::string* level = textMember(entry, "level");
    return level ? *level : "alarm";
}

void readEntry(const json& entry, const json& classes, const json& signals,
               std::vector<OrvaneAlarmDef>& defs) {
    const std::string* id = textMember(entry, "id");
    const auto binding = entry.find("binding");
    if (!id || binding == entry.end()) {
        return;
    }
    const std::optional<std::string> key = bindingKey(*binding);
    if (!key) {
        return;
    }
    OrvaneAlarmDef common;
    common.key = *key;
    common.text = textMember(entry, "text") ? *textMember(entry, "text") : std::string();
    if (const std::string* unit = textMember(entry, "unit")) {
        common.unit = *unit;
    } else {
        // The entry's own unit goes first; the unit of the signal with the same key is only the
        // fallback.
        common.unit = signalUnit(signals, *key);
    }
    if (const auto mail = entry.find("mail"); mail != entry.end() && mail->is_boolean()) {
        common.mail = mail->get<bool>();
    }
    // isActive() relaxes the limit by adding or subtracting this number, so it must not be
    // negative, or a raised alarm would face a stricter limit.
    common.hysteresis = std::abs(numberMember(entry, "hysteresis").value_or(0));
    const double delay = numberMember(entry, "delay").value_or(0);
    common.delay = delay >= 0 ? delay : 0;
    if (const auto suppress = entry.find("suppressBy"); suppress != entry.end()) {
        // A "suppressBy" that names no readable binding leaves the key empty, and the alarm is
        // then not suppressed.
        common.suppressKey = bindingKey(*suppress);
    }
    const std::string* entryClass = textMember(entry, "class");

    // A "limits" object settles the kind of entry: its "op" and "value" are not read, even when no
    // limit turns out usable.
    if (const auto limits = entry.find("limits"); limits != entry.end() && limits->is_object()) {
        for (const char* name : {"HH", "H", "L", "LL"}) {
            const auto limit = limits->find(name);
            if (limit == limits->end() || !limit->is_object()) {
                continue;
            }
            const auto value = numberMember(*limit, "value");
            if (!value) {
                continue;
            }
            OrvaneAlarmDef def = common;
            // Each limit gets its own id, such as "pump.HH" for the entry "pump", because the
            // tracker keeps its state by id and the limits of an entry are raised and cleared
            // separately.
            def.id = *id + "." + name;
            if (const std::string* text = textMember(*limit, "text"); text && !text->empty()) {
                def.text = *text;
            } else {
                // For the limit HH, an entry text "Tlak" gives "Tlak: mez HH", and an entry
                // without text gives "Hodnota: mez HH".
                def.text =
                    (common.text.empty() ? std::string("Hodnota") : common.text) + ": mez " + name;
            }
            // The first letter gives the direction, so HH and H are upper limits and L and LL
            // lower ones. The comparison is strict: a value exactly on the limit does not raise
            // the alarm.
            def.op = name[0] == 'H' ? ">" : "<";
            def.value = *value;
            const std::string* limitClass = textMember(*limit, "class");
            // The class of the limit goes before the class of the entry, so HH can be an alarm
            // while H is a warning.
            def.level = levelOf(limitClass ? limitClass : entryClass, entry, classes);
            defs.push_back(std::move(def));
        }
        return;
    }
    const std::string* op = textMember(entry, "op");
    const auto value = numberMember(entry, "value");
    if (!op || !value) {
        return;
    }
    OrvaneAlarmDef def = common;
    def.id = *id;
    def.op = *op;
    def.value = *value;
    def.level = levelOf(entryClass, entry, classes);
    defs.push_back(std::move(def));
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot make the loop endless.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

} // namespace

std::vector<OrvaneAlarmDef> OrvaneAlarmDef::list(std::string_view text) {
    std::vector<OrvaneAlarmDef> defs;
    // With exceptions turned off, malformed text yields a discarded value, which is no object and
    // so ends in the empty list below.
    const json root = json::parse(text, nullptr, false);
    if (!root.is_object()) {
        return defs;
    }
    const auto doc = root.find("doc");
    if (doc == root.end() || !doc->is_object()) {
        return defs;
    }
    const json classes = section(*doc, "alarmClasses");
    const json signals = section(*doc, "signals");
    for (const json& entry : section(*doc, "alarms")) {
        readEntry(entry, classes, signals, defs);
    }
    return defs;
}

std::string OrvaneAlarmDef::message(double x) const {
    std::string result = text;
    if (result.find("{value}") != std::string::npos) {
        replaceAll(result, "{value}", czechNumber(x, 2));
    }
    // The unit is filled in after the value, so a "{value}" inside a unit stays as it is. A
    // missing unit leaves nothing in its place.
    replaceAll(result, "{unit}", unit.value_or(""));
    return result;
}

bool OrvaneAlarmDef::isActive(double x, bool wasOn) const {
    // With "> 80" and a hysteresis of 2, the alarm is raised above 80, stays while x is above 78
    // and clears at 78. "=" and "≠" ignore the hysteresis.
    const double d = wasOn ? hysteresis : 0;
    if (op == "=") {
        return x == value;
    }
    if (op == "≠") {
        return x != value;
    }
    if (op == ">") {
        return x > value - d;
    }
    if (op == "<") {
        return x < value + d;
    }
    if (op == "≥") {
        return x >= value - d;
    }
    if (op == "≤") {
        return x <= value + d;
    }
    return false;
}

} // namespace tarvik
