#pragma once

#include "visualisation/OrvaneReportDef.h"

#include <unicode/timezone.h>

#include <memory>
#include <string>
#include <utility>

namespace tarvik {

/// The span of time a report covers.
class OrvaneReportPeriod {
public:
    /// (from, to) in seconds since 1970: between the two latest boundaries at or before now in
    /// the time zone, else the 24 hours before now. A boundary in a skipped hour moves to the
    /// next existing time, one in a repeated hour takes its first occurrence. An empty zone ID
    /// means the system's time zone as it is at the call.
    static std::pair<double, double> period(const OrvaneReportDef& def, double now,
                                            const std::string& zoneID = {});
    /// The ICU time zone of an ID; the system's for an empty ID, GMT for an unknown one.
    static std::unique_ptr<icu::TimeZone> timeZone(const std::string& zoneID);
    /// The moment (seconds since 1970) as an ICU date pattern writes it in that locale and
    /// zone; empty when the pattern cannot be used.
    static std::string formatMoment(double moment, const char* pattern, const char* locale,
                                    const std::string& zoneID);
};

} // namespace tarvik
