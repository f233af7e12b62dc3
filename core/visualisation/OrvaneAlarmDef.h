#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// One alarm condition of the visualisation document: a value key compared with a limit.
struct OrvaneAlarmDef {
    std::string id;
    std::string text; ///< message template with "{value}" and "{unit}"
    std::string key;
    std::string op; ///< "=", "≠", ">", "<", "≥" or "≤"; any other never activates
    double value = 0;
    std::string level = "alarm";
    bool mail = false;
    double hysteresis = 0;
    double delay = 0; ///< seconds the condition must hold before the alarm is raised
    std::optional<std::string> unit;
    std::optional<std::string> suppressKey;
    double scale = 1;
    double offset = 0;

    /// The definitions of a JSON text {"doc": document}: its "alarms" in order, the limits of
    /// an entry in the order HH, H, L, LL. Empty for anything that cannot be read.
    static std::vector<OrvaneAlarmDef> list(std::string_view json);
    /// The text with "{value}" as a Czech number of at most two decimals and "{unit}" filled.
    std::string message(double x) const;
    /// Whether the scaled value x meets the condition; a raised alarm's limit is relaxed by the
    /// hysteresis.
    bool isActive(double x, bool wasOn) const;

    bool operator==(const OrvaneAlarmDef&) const = default;
};

} // namespace tarvik
