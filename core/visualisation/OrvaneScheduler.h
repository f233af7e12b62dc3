#pragma once

#include "visualisation/OrvaneTask.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// What decides whether a project's tasks have already fired: shared by every host of the
/// project in this process, so a time task fires once a day for all of them together.
class OrvaneScheduler {
public:
    /// The current value of a value key, or none.
    using Value = std::function<std::optional<double>(const std::string& key)>;

    /// A moment as the calendar of a time zone splits it.
    struct Moment {
        /// year × 10000 + month × 100 + day.
        int day = 0;
        /// Minutes after local midnight.
        int minuteOfDay = 0;
        /// 1 = Monday to 7 = Sunday.
        int weekday = 1;
        bool operator==(const Moment&) const = default;
    };

    /// The project's scheduler, registered on first use and never dropped.
    static std::shared_ptr<OrvaneScheduler> shared(const std::string& projectID);
    /// now (seconds since 1970) in the zone's Gregorian calendar; an empty zone ID means the
    /// system's zone as it is at the call.
    static Moment split(double now, const std::string& zoneID);

    /// The tasks that fire at now, in the order given; remembers what it saw.
    std::vector<OrvaneTask> due(const std::vector<OrvaneTask>& tasks, double now,
                                const std::string& zoneID, const Value& value);

private:
    std::mutex m_lock;
    std::map<std::string, int> m_firedDay;
    std::map<std::string, double> m_lastValue;
    std::map<std::string, bool> m_lastCond;
};

} // namespace tarvik
