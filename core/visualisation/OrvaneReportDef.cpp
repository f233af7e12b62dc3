/*
 * Reads report definitions from JSON leniently and maps their enums to and from text. list()
 * passes each element to fromJson(), which needs a non-empty "id", checks times with minutes(),
 * reads items one by one and hands the result to make(). Other members that are missing or
 * malformed fall back to a default or are left out, so one bad entry does not cost the rest of the
 * report.
 */
#include "visualisation/OrvaneReportDef.h"

#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tarvik {

namespace {

using OrvaneJson::textMember;

// Read in both directions, by rawValue() and aggFromRaw(). A new Agg needs a row here, or it is
// written as "avg", and a title in aggTitles().
constexpr std::array<std::pair<OrvaneReportDef::Agg, std::string_view>, 6> aggNames{{
    {OrvaneReportDef::Agg::Avg, "avg"},
    {OrvaneReportDef::Agg::Min, "min"},
    {OrvaneReportDef::Agg::Max, "max"},
    {OrvaneReportDef::Agg::Last, "last"},
    {OrvaneReportDef::Agg::Sum, "sum"},
    {OrvaneReportDef::Agg::Count, "count"},
}};

/// A non-empty run of decimal digits; none for anything else (a sign included).
std::optional<int> wholeNumber(std::string_view piece) {
    // Nine digits reach 999999999 at most, which fits a 32-bit int, so from_chars cannot overflow
    // and its result needs no test.
    if (piece.empty() || piece.size() > 9 ||
        !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return value;
}

} // namespace

std::optional<OrvaneReportDef::Item> OrvaneReportDef::Item::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::string* key = textMember(value, "key");
    if (!key || key->empty()) {
        return std::nullopt;
    }
    Item item;
    item.key = *key;
    if (const std::string* label = textMember(value, "label"); label && !label->empty()) {
        item.label = *label;
    }
    if (const std::string* agg = textMember(value, "agg")) {
        // An unknown name such as "median" becomes Avg; without a text "agg" the item keeps its
        // initial value.
        item.agg = aggFromRaw(*agg).value_or(Agg::Avg);
    }
    return item;
}

OrvaneReportDef OrvaneReportDef::make(std::string id, std::optional<std::string> name,
                                      Schedule schedule, std::string time,
                                      std::vector<std::string> shifts, std::vector<Item> items,
                                      Format format, bool email) {
    OrvaneReportDef def;
    // The id stands in for a missing name and must be copied before the next line moves it away.
    def.name = name ? std::move(*name) : id;
    def.id = std::move(id);
    def.schedule = schedule;
    def.time = std::move(time);
    def.shifts = std::move(shifts);
    def.items = std::move(items);
    def.format = format;
    def.email = email;
    return def;
}

std::optional<OrvaneReportDef> OrvaneReportDef::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(value, "id");
    if (!id || id->empty()) {
        return std::nullopt;
    }
    std::optional<std::string> name;
    if (const std::string* given = textMember(value, "name"); given && !given->empty()) {
        name = *given;
    }
    Schedule schedule = Schedule::Manual;
    if (const std::string* given = textMember(value, "schedule")) {
        schedule = scheduleFromRaw(*given).value_or(Schedule::Manual);
    }
    std::string time = "00:00";
    // The test asks whether minutes() gave a value, not whether it is non-zero, so "00:00" passes.
    // The text is kept as written: "6:5" is not padded.
    if (const std::string* given = textMember(value, "time"); given && minutes(*given)) {
        time = *given;
    }
    std::vector<std::string> shifts;
    if (const auto given = value.find("shifts"); given != value.end() && given->is_array()) {
        for (const nlohmann::json& shift : *given) {
            // Entries that are not valid times are skipped; the others keep their order and any
            // duplicates.
            if (shift.is_string() && minutes(shift.get_ref<const std::string&>())) {
                shifts.push_back(shift.get<std::string>());
            }
        }
    }
    std::vector<Item> items;
    if (const auto given = value.find("items"); given != value.end() && given->is_array()) {
        for (const nlohmann::json& element : *given) {
            if (auto item = Item::fromJson(element)) {
                items.push_back(std::move(*item));
            }
        }
    }
    const std::string* format = textMember(value, "format");
    const auto email = value.find("email");
    // Only the exact text "pdf" selects Pdf, and only a JSON true turns email on; 1 or "true" does
    // not.
    return make(*id, std::move(name), schedule, std::move(time), std::move(shifts),
                std::move(items), format && *format == "pdf" ? Format::Pdf : Format::Csv,
                email != value.end() && email->is_boolean() && email->get<bool>());
}

std::vector<OrvaneReportDef> OrvaneReportDef::list(const nlohmann::json& reports) {
    std::vector<OrvaneReportDef> result;
    if (!reports.is_array()) {
        return result;
    }
    // Elements without a usable id are left out, and equal ids are all kept.
    for (const nlohmann::json& element : reports) {
        if (auto def = fromJson(element)) {
            result.push_back(std::move(*def));
        }
    }
    return result;
}

std::optional<int> OrvaneReportDef::minutes(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // For "06:30" the first pass takes "06" and moves start to 3, the second takes "30" and moves
    // it to 6, past the size of 5, which ends the loop. Empty pieces are not collected, so a
    // leading or doubled colon changes nothing.
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const std::optional<int> hour = wholeNumber(pieces[0]);
    const std::optional<int> minute = wholeNumber(pieces[1]);
    // The result lies between 0 and 1439: "06:30" gives 390, while "24:00" is refused.
    if (!hour || !minute || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    return *hour * 60 + *minute;
}

const std::map<OrvaneReportDef::Agg, std::string>& OrvaneReportDef::aggTitles() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::map<Agg, std::string> titles{
        {Agg::Avg, "Průměr"},    {Agg::Min, "Minimum"}, {Agg::Max, "Maximum"},
        {Agg::Last, "Poslední"}, {Agg::Sum, "Součet"},  {Agg::Count, "Počet vzorků"},
    };
    return titles;
}

std::string_view OrvaneReportDef::rawValue(Schedule schedule) {
    switch (schedule) {
    case Schedule::Daily:
        return "daily";
    case Schedule::Shift:
        return "shift";
    // Leaves the switch for the return below, which also covers a value outside the enum.
    case Schedule::Manual:
        break;
    }
    return "manual";
}

std::string_view OrvaneReportDef::rawValue(Agg agg) {
    for (const auto& [value, name] : aggNames) {
        if (value == agg) {
            return name;
        }
    }
    return "avg";
}

std::string_view OrvaneReportDef::rawValue(Format format) {
    return format == Format::Pdf ? "pdf" : "csv";
}

std::optional<OrvaneReportDef::Schedule> OrvaneReportDef::scheduleFromRaw(std::string_view text) {
    // Compares with rawValue(), so the names stand in one place, but a new Schedule must join this
    // list to be read back. Case counts: "Daily" is unknown.
    for (const Schedule schedule : {Schedule::Daily, Schedule::Shift, Schedule::Manual}) {
        if (rawValue(schedule) == text) {
            return schedule;
        }
    }
    return std::nullopt;
}

std::optional<OrvaneReportDef::Agg> OrvaneReportDef::aggFromRaw(std::string_view text) {
    for (const auto& [value, name] : aggNames) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<OrvaneReportDef::Format> OrvaneReportDef::formatFromRaw(std::string_view text) {
    // An unknown name gives none here, whereas fromJson() takes it as Csv.
    for (const Format format : {Format::Csv, Format::Pdf}) {
        if (rawValue(format) == text) {
            return format;
        }
    }
    return std::nullopt;
}

} // namespace tarvik
