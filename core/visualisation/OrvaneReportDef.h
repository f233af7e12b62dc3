#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// A report of the visualisation document: which values it summarises, how, when it falls
/// due and in which file format it is written.
struct OrvaneReportDef {
    enum class Schedule { Daily, Shift, Manual };
    enum class Agg { Avg, Min, Max, Last, Sum, Count };
    enum class Format { Csv, Pdf };

    /// One row of a report.
    struct Item {
        std::string key;
        std::optional<std::string> label;
        Agg agg = Agg::Avg;

        /// One element of "items"; none without a non-empty text "key".
        static std::optional<Item> fromJson(const nlohmann::json& value);
        bool operator==(const Item&) const = default;
    };

    std::string id;
    std::string name;
    Schedule schedule = Schedule::Manual;
    std::string time = "00:00";
    std::vector<std::string> shifts;
    std::vector<Item> items;
    Format format = Format::Csv;
    bool email = false;

    /// A definition from its fields; a missing name gives the id. Times are not checked.
    static OrvaneReportDef make(std::string id, std::optional<std::string> name,
                                Schedule schedule, std::string time,
                                std::vector<std::string> shifts, std::vector<Item> items,
                                Format format, bool email);
    /// One element of the document's "reports"; none unless an object with a non-empty "id".
    static std::optional<OrvaneReportDef> fromJson(const nlohmann::json& value);
    /// Every usable element of the document's "reports" array, in order.
    static std::vector<OrvaneReportDef> list(const nlohmann::json& reports);
    /// Minutes after midnight of a time text such as "6:05"; none unless it is a valid time.
    static std::optional<int> minutes(std::string_view text);

    /// The Czech title of each summary function (column "Funkce").
    static const std::map<Agg, std::string>& aggTitles();
    static std::string_view rawValue(Schedule schedule);
    static std::string_view rawValue(Agg agg);
    static std::string_view rawValue(Format format);
    static std::optional<Schedule> scheduleFromRaw(std::string_view text);
    static std::optional<Agg> aggFromRaw(std::string_view text);
    static std::optional<Format> formatFromRaw(std::string_view text);

    bool operator==(const OrvaneReportDef&) const = default;
};

} // namespace tarvik
