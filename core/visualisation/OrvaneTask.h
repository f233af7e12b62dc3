#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvik {

/// A scheduled task of the visualisation document: a trigger and what it does when it fires.
struct OrvaneTask {
    /// Fires once a day within the hour after a time of day, on the listed weekdays.
    struct At {
        /// Minutes after midnight.
        int minutes = 0;
        /// 1 = Monday to 7 = Sunday; empty means every day.
        std::vector<int> days;
        bool operator==(const At&) const = default;
    };
    /// Fires when a value changes, or, with an operator, when its comparison turns true.
    struct Change {
        std::string key;
        /// ">", "<", ">=", "<=", "==" or "!="; the threshold is present exactly with it.
        std::optional<std::string> op;
        std::optional<double> value;
        bool operator==(const Change&) const = default;
    };
    /// Writes a finite value to the signal of a value key.
    struct Write {
        std::string key;
        double value = 0;
        bool operator==(const Write&) const = default;
    };
    /// Produces the document's report of that id.
    struct Report {
        std::string id;
        bool operator==(const Report&) const = default;
    };
    using When = std::variant<At, Change>;
    using Do = std::variant<Write, Report>;

    std::string id;
    std::string name;
    When when;
    Do action;

    /// One element of the document's "tasks"; none when a required member is missing.
    static std::optional<OrvaneTask> fromJson(const nlohmann::json& value);
    /// The readable tasks of the "tasks" value in order; nothing for anything but an array.
    static std::vector<OrvaneTask> list(const nlohmann::json& tasks);

    bool operator==(const OrvaneTask&) const = default;
};

} // namespace tarvik
