#pragma once

#include "visualisation/OrvaneAlarmMail.h"

#include <string>

namespace tarvik {

/// One alarm transition of the SCADA server: kept in memory, written to "alarms.jsonl" and
/// handed to the runner.
struct OrvaneScadaAlarmEvent {
    std::string id;
    std::string text;
    std::string level;
    bool raised = false;
    /// Seconds since 1970 of the cycle that produced it.
    double at = 0;
    bool mail = false;

    bool operator==(const OrvaneScadaAlarmEvent&) const = default;

    /// The alarm mail of the event; the runner fills in the project.
    OrvaneAlarmMail alarmMail() const {
        OrvaneAlarmMail result;
        result.alarm = id;
        result.text = text;
        result.level = level;
        result.cleared = !raised;
        return result;
    }
};

} // namespace tarvik
