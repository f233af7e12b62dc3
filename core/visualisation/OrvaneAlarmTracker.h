#pragma once

#include "visualisation/OrvaneAlarmDef.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

/// Which alarms are raised, stepped once per tick against the live values.
struct OrvaneAlarmTracker {
    /// A raise (true) or a clear (false), the definition's text replaced by the message.
    struct Event {
        OrvaneAlarmDef def;
        bool raised = false;
    };

    std::set<std::string> on;
    /// Alarms whose condition holds while their delay runs: since when, seconds since 1970.
    std::map<std::string, double> pending;

    /// One step at now (seconds since 1970); the events in definition order. A definition
    /// without a finite value keeps its state; ids no longer defined are forgotten silently.
    std::vector<Event> step(const std::vector<OrvaneAlarmDef>& defs,
                            const std::map<std::string, std::optional<double>>& values,
                            double now);
};

} // namespace tarvik
