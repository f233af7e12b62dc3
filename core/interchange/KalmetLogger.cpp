// The two non-visual objects of the exported project: the board driver and the logger with
// its archives and alarm events.
#include "interchange/OrvaneKalmetBuilder.h"

#include "CzechNumber.h"

#include "interchange/KalmetFieldName.h"
#include "interchange/KalmetJson.h"
#include "project/XmlNode.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneRounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

namespace tarvik::OrvaneKalmetExport {

namespace {

using Json = nlohmann::json;
using KalmetJson::numberAt;
using KalmetJson::textAt;

const auto member = OrvaneJson::member;
const auto ident = DfmValue::ident;

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The value is clamped before the cast, because
// casting a double outside the 64-bit range is undefined. The upper bound is the largest double
// below 2^63; 2^63 itself would no longer fit.
std::int64_t wholePart(double value) {
    return static_cast<std::int64_t>(
        std::clamp(std::trunc(value), -9223372036854775808.0, 9223372036854774784.0));
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that itself contains `what` is
    // not replaced again and the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

/// The entries of the logging's "signals" when every one is an object of whole numbers.
std::vector<const Json*> loggedSignals(const Json* logging) {
    const Json* signals = logging ? member(*logging, "signals") : nullptr;
    if (!signals || !signals->is_array()) {
        return {};
    }
    std::vector<const Json*> entries;
    for (const Json& entry : *signals) {
        // One entry with a member that is no whole number, even an extra one, drops the whole
        // list. Callers may therefore dereference OrvaneJson::integer for the members of a
        // returned entry without checking it.
        if (!entry.is_object() || !std::all_of(entry.begin(), entry.end(), [](const Json& v) {
                return OrvaneJson::integer(v).has_value();
            })) {
            return {};
        }
        // The pointers refer into the logging document, which must outlive the returned list and
        // stay unchanged.
        entries.push_back(&entry);
    }
    return entries;
}

std::vector<std::string> textsAt(const Json& object, std::string_view key) {
    const Json* list = member(object, key);
    // The list is taken whole or not at all: a single entry that is no text gives an empty result.
    if (!list || !list->is_array() ||
        !std::all_of(list->begin(), list->end(), [](const Json& e) { return e.is_string(); })) {
        return {};
    }
    return list->get<std::vector<std::string>>();
}

/// A key "module.pin" of the program itself; none for a station key or anything else.
std::optional<std::pair<std::int64_t, std::int64_t>> programKey(const std::string& key) {
    if (key.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = key;
    while (!rest.empty()) {
        // Splits at the dots and leaves out empty parts, so "12.3" and "12..3" both give 12 and 3,
        // while "12" and "1.2.3" are refused for their number of parts.
        const std::size_t dot = rest.find('.');
        if (const std::string_view part = rest.substr(0, dot); !part.empty()) {
            parts.push_back(part);
        }
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto module = parseDecimal(parts[0]);
    const auto pin = parseDecimal(parts[1]);
    if (!module || !pin) {
        return std::nullopt;
    }
    return std::pair{*module, *pin};
}

// One limit that becomes one logger event: `style` is tsHighLimit or tsLowLimit, `threshold` the
// limit and `text` the message of the event.
struct Condition {
    std::string style;
    double threshold;
    std::string text;
};

/// The conditions of an alarm and the description its line gives of them.
std::pair<std::vector<Condition>, std::string>
conditionsOf(const Json& alarm, const std::string& label, const std::string& source) {
    std::vector<Condition> conditions;
    std::string description;
    const Json* limits = member(alarm, "limits");
    // Limits take precedence over "op" and "value", which are read only when "limits" is missing
    // or malformed. An empty limits object also ends here, with no conditions and an empty
    // description.
    if (limits && limits->is_object() &&
        std::all_of(limits->begin(), limits->end(), [](const Json& l) { return l.is_object(); })) {
        // The fixed key order sets the order of the events, and the first letter of the key picks
        // the side. A limit without a number gives no condition. Without its own text, limit HH of
        // the alarm "Tlak" is called "Tlak (HH)".
        for (const char* key : {"HH", "H", "L", "LL"}) {
            const Json* limit = member(*limits, key);
            if (const auto value = limit ? numberAt(*limit, "value") : std::nullopt) {
                conditions.push_back({key[0] == 'H' ? "tsHighLimit" : "tsLowLimit", *value,
                                      textAt(*limit, "text").value_or(label + " (" + key + ")")});
            }
        }
        // The description lists every member of the limits, also those under other keys, which
        // give no condition.
        for (const auto& [key, limit] : limits->items()) {
            description += (description.empty() ? "" : ", ") + key + " " +
                           czechNumber(numberAt(limit, "value").value_or(0), 3);
        }
        return {std::move(conditions), std::move(description)};
    }
    const auto op = textAt(alarm, "op");
    const auto v = numberAt(alarm, "value");
    // With no usable comparison both results stay empty, and the caller reports the alarm by its
    // source alone.
    if (!op || !v) {
        return {};
    }
    description = source + " " + *op + " " + czechNumber(*v, 3);
    if (*op == ">" || *op == "≥") {
        conditions.push_back({"tsHighLimit", *v, label});
    } else if (*op == "<" || *op == "≤") {
        conditions.push_back({"tsLowLimit", *v, label});
    } else if ((*op == "=" && *v == 1) || (*op == "≠" && *v == 0)) {
        // A comparison with 0 or 1 is taken as one of an on/off signal: 0.5 lies between the two
        // states, so a high limit there is passed by 1 and not by 0. Other equalities, such as "=
        // 5", match no branch and give a description without a condition, which the caller reports
        // as not carried over.
        conditions.push_back({"tsHighLimit", 0.5, label});
    } else if ((*op == "=" && *v == 0) || (*op == "≠" && *v == 1)) {
        // The mirrored case: a low limit at 0.5 is passed by 0 and not by 1.
        conditions.push_back({"tsLowLimit", 0.5, label});
    }
    return {std::move(conditions), std::move(description)};
}

} // namespace

DfmObject::Ptr Builder::driverObject(const XmlNode& communication) const {
    const std::int64_t station = communication.intAttribute("PLC_ADDRESS").value_or(1);
    std::optional<std::int64_t> highestRow;
    for (const VariableRow& r : rows) {
        // Only these rows count toward the size of IntData; the other two matrices get no
        // RowCount.
        if (r.index == 510 || r.typ == 6) {
            highestRow = std::max(highestRow.value_or(r.rowIndex), r.rowIndex);
        }
    }
    // Rows count from 0, so a highest row of 7 needs 8 rows. The largest 64-bit value is kept as
    // it is, because adding one would overflow, and without any such row the matrix still gets
    // one.
    const std::int64_t intRows =
        highestRow ? (*highestRow == std::numeric_limits<std::int64_t>::max() ? *highestRow
                                                                              : *highestRow + 1)
                   : 1;
    const auto matrix = [station](const char* name, std::int64_t wid, const char* type) {
        return DfmProperties{{"Name", DfmValue::string(name)},
                             {"WID", DfmValue::integer(wid)},
                             {"Station", DfmValue::integer(station)},
                             {"DataType", ident(type)}};
    };
    DfmProperties ints = matrix("IntData", 510, "qbnIntMtx");
    ints["RowCount"] = DfmValue::integer(intRows);
    return std::make_shared<DfmObject>(
        "VizDrvQbNet", "TVizualDriverQbNet",
        DfmProperties{{"ID", DfmValue::integer(20)},
                      {"VizualData", ident("FKalmet.VizData")},
                      {"OnTick", ident("VizDrvQbNetTick")},
                      {"Variables",
                       DfmValue::collection({std::move(ints), matrix("LongData", 511, "qbnLongMtx"),
                                             matrix("FloatData", 512, "qbnFloatMtx")})},
                      {"QbnConfig.Host",
                       DfmValue::string(communication.attribute("HOST").value_or("192.168.97.10"))},
                      {"TimeStation", DfmValue::integer(0)},
                      {"TimeMode", ident("tmIdle")},
                      {"Left", DfmValue::integer(168)},
                      {"Top", DfmValue::integer(200)}});
}

// Gathers the logger's items in three steps: the signals of the logging, the keys of the archives,
// then the alarm events. The identifiers in `logged` link the first two, so an archive adds no
// second item for a signal that is already there. Alarm events are not checked against them, as
// they are items of their own for the same signals.
DfmObject::Ptr Builder::loggerObject(const Json* logging, const Json& logs, const Json& alarms) {
    DfmValue::Collection items;
    std::unordered_set<std::int64_t> logged;
    for (const Json* entry : loggedSignals(logging)) {
        const Json* module = member(*entry, "module");
        const Json* pin = member(*entry, "pin");
        if (!module || !pin) {
            continue;
        }
        // A signal the program has no row for is left out without a report line, unlike an archive
        // key below.
        if (const VariableRow* found =
                row(*OrvaneJson::integer(*module), *OrvaneJson::integer(*pin))) {
            items.push_back({{"Signal", DfmValue::integer(found->id)}});
            logged.insert(found->id);
        }
    }

    // One set of names serves all archives, because their items end up in a single logger.
    KalmetNames fieldNames;
    std::vector<double> periods;
    const std::vector<Json> archives =
        logs.is_array() ? std::vector<Json>(logs.begin(), logs.end()) : std::vector<Json>{};
    for (const Json& archive : archives) {
        if (!archive.is_object()) {
            continue;
        }
        const std::string name = textAt(archive, "name").value_or("");
        for (const std::string& key : textsAt(archive, "keys")) {
            const auto signal = programKey(key);
            // A key of another station, a malformed key and a signal without a row all end as null
            // and share one report line.
            const VariableRow* found = signal ? row(signal->first, signal->second) : nullptr;
            if (!found) {
                report.lines.push_back(
                    "Archiv „" + name + "“: signál " + key +
                    " Kalmet nezapíše (jiná stanice nebo ho program nepoužívá).");
                continue;
            }
            // A signal kept by two archives gives one item, and the repeat is passed over without
            // a report line.
            if (!logged.insert(found->id).second) {
                continue;
            }
            items.push_back({{"VizItem.VizData", ident("FKalmet.VizData")},
                             {"VizItem.Signal", DfmValue::integer(found->id)},
                             {"FieldName", DfmValue::string(OrvaneKalmetHMI::fieldName(
                                               found->name, fieldNames))},
                             {"EventText", DfmValue::string("%p")},
                             {"FieldSave", ident("True")},
                             {"Hide", ident("False")},
                             {"Title", DfmValue::string("%p")}});
        }
        std::vector<std::string> notes;
        // An archive that writes on change adds no period, even when it has one. Any other mode,
        // or none, counts its period if it is above zero.
        if (textAt(archive, "mode") == "change") {
            notes.push_back("zápis při změně");
        } else if (const auto period = numberAt(archive, "period"); period && *period > 0) {
            periods.push_back(*period);
        }
        if (const auto keep = numberAt(archive, "keepDays")) {
            notes.push_back("dobu uchování " + std::to_string(wholePart(*keep)) + " dní");
        }
        // The notes name what gets lost. With both of them the line ends "; zápis při změně a dobu
        // uchování 30 dní Kalmet nemá."; with none it ends after the first part.
        std::string line = "Archiv „" + name + "“ zapisuje ve Kalmetu logger (DBF po dnech)";
        if (notes.empty()) {
            line += ".";
        } else {
            line += "; ";
            for (std::size_t i = 0; i < notes.size(); ++i) {
                line += (i ? " a " : "") + notes[i];
            }
            line += " Kalmet nemá.";
        }
        report.lines.push_back(std::move(line));
    }
    // The set sorts the periods and drops repeats: 60, 10 and 60 give {10, 60}. Its first element
    // is therefore the shortest, and two or more elements mean that the archives differ.
    const std::set<double> distinct(periods.begin(), periods.end());
    if (distinct.size() >= 2) {
        report.lines.push_back("Kalmet má jednu periodu loggeru, použita nejkratší (" +
                               czechNumber(*distinct.begin(), 3) + " s).");
    }
    // Called after the archives are handled, so the alarm lines follow theirs in the report and
    // the events follow the signals in the items.
    for (DfmProperties& item : alarmEventItems(alarms)) {
        items.push_back(std::move(item));
    }

    DfmProperties properties{{"Items", DfmValue::collection(std::move(items))},
                             {"DataSet", ident("FKalmet.DBFLog")},
                             {"UTC", ident("True")},
                             {"DataTable", DfmValue::string(R"(yyyy_mm"\Data_"yy_mm_dd".dbf")")},
                             {"EventTable", DfmValue::string(R"(yyyy_mm"\Events_"yy_mm".dbf")")},
                             {"OnCommand", ident("VizLoggerCommand")},
                             {"Left", DfmValue::integer(312)},
                             {"Top", DfmValue::integer(200)}};
    // Without any usable period the property is left out altogether. Otherwise seconds become
    // milliseconds, at least 250: 10 s gives 10000, while 0.1 s would give 100 and is raised to
    // 250.
    if (!distinct.empty()) {
        properties["ScanTime"] = DfmValue::integer(
            std::max<std::int64_t>(250, roundedInto<std::int64_t>(*distinct.begin() * 1000)));
    }
    return std::make_shared<DfmObject>("VizLogger", "TVizLogger", std::move(properties));
}

// Turns each alarm either into one item per condition or into a report line saying that it must be
// set up again, never into both.
DfmValue::Collection Builder::alarmEventItems(const Json& alarms) {
    DfmValue::Collection items;
    int carried = 0;
    const std::vector<Json> list =
        alarms.is_array() ? std::vector<Json>(alarms.begin(), alarms.end()) : std::vector<Json>{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An entry that is no object is read as an empty one instead of being skipped, so that it
        // is still reported as not carried over.
        const Json& alarm = list[i].is_object() ? list[i] : Json::object();
        const std::string label = textAt(alarm, "text").value_or(textAt(alarm, "id").value_or(""));
        // The sources are matched to the alarms by position, so alarmSources must keep the order
        // of the alarm list; an alarm beyond its end gets a general word.
        const std::string source = i < alarmSources.size() ? alarmSources[i] : "signál";
        const std::string unit = textAt(alarm, "unit").value_or("");
        auto [conditions, description] = conditionsOf(alarm, label, source);
        // Done once the conditions are complete, so a placeholder in a text that fell back to the
        // label is filled in as well.
        for (Condition& condition : conditions) {
            replaceAll(condition.text, "{unit}", unit);
        }

        const Json* bindingValue = member(alarm, "binding");
        const Json binding =
            bindingValue && bindingValue->is_object() ? *bindingValue : Json::object();
        const auto module = numberAt(binding, "module");
        const auto pin = numberAt(binding, "pin");
        const VariableRow* found =
            module && pin ? row(wholePart(*module), wholePart(*pin)) : nullptr;
        // The station has to be checked apart from the row: module and pin of another station may
        // equal those of a row of this program, and the event would then watch the wrong signal.
        if (binding.contains("station") || !found || conditions.empty()) {
            // A description made from a comparison already starts with the source and is used as
            // it is. One made from limits gets the source and a colon in front, and an empty one
            // is replaced by the source.
            const std::string detail = description.starts_with(source) ? description
                                       : description.empty()           ? source
                                                             : source + ": " + description;
            report.lines.push_back("Alarm „" + label + "“ (" + detail +
                                   ") se do Kalmeta nepřenese, ve Kalmetu ho nastav znovu.");
            continue;
        }
        // The same clamped pin that names the rows' bindings elsewhere is used here, so the lookup
        // meets the same settings entry.
        const OrvaneSignalSettings* settings = settingsEntry(
            OrvaneBinding(wholePart(*module), OrvaneBinding::clampedPin(wholePart(*pin))));
        for (const Condition& condition : conditions) {
            const bool high = condition.style == "tsHighLimit";
            DfmProperties item{{"VizItem.VizData", ident("FKalmet.VizData")},
                               {"VizItem.Signal", DfmValue::integer(found->id)},
                               {"Style", ident(condition.style)},
                               {high ? "HLimit" : "LLimit", DfmValue::real(condition.threshold)},
                               {"EventText", DfmValue::string(condition.text)},
                               {"Title", DfmValue::string(condition.text)},
                               {"EventSave", ident("True")},
                               {"VizualEvent", ident("True")},
                               {"FieldSave", ident("False")},
                               {"Hide", ident("True")}};
            // A factor of 1 and an offset of 0 change nothing, so they are not written; a signal
            // without settings gets neither property.
            if (settings && settings->k != 1) {
                item["VizItem.SignalK"] = DfmValue::real(settings->k);
            }
            if (settings && settings->q != 0) {
                item["VizItem.SignalQ"] = DfmValue::real(settings->q);
            }
            items.push_back(std::move(item));
        }
        // Counts alarms, not items: an alarm with four limits adds four items and raises this by
        // one.
        ++carried;
    }
    if (carried > 0) {
        report.lines.push_back("Alarmy (" + std::to_string(carried) +
                               ") jsou ve Kalmetu události loggeru s mezí (okno Události…, F9); "
                               "třídy, priority, potvrzování, zpoždění a hysterezi Kalmet nemá.");
    }
    return items;
}

} // namespace tarvik::OrvaneKalmetExport
