/*
 * Picks from a list of tasks those that fire at a given moment. Time tasks are checked against the
 * local clock and the day they last fired, change tasks against the value or condition seen by an
 * earlier call. That memory is keyed by task ID and lives in the scheduler object under its lock,
 * so callers sharing one scheduler also share what has fired.
 */
#include "visualisation/OrvaneScheduler.h"

#include "visualisation/OrvaneReportPeriod.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// An operator that is none of the five tested here, "==" included, compares for equality.
bool compare(const std::string& op, double value, double threshold) {
    if (op == ">") {
        return value > threshold;
    }
    if (op == "<") {
        return value < threshold;
    }
    if (op == ">=") {
        return value >= threshold;
    }
    if (op == "<=") {
        return value <= threshold;
    }
    const bool equal = value == threshold;
    return op == "!=" ? !equal : equal;
}

} // namespace

std::shared_ptr<OrvaneScheduler> OrvaneScheduler::shared(const std::string& projectID) {
    static std::mutex registryLock;
    static std::map<std::string, std::shared_ptr<OrvaneScheduler>> registry;
    // Held over lookup and creation, so two threads asking for a new project at once get the same
    // scheduler.
    const std::lock_guard guard(registryLock);
    auto& scheduler = registry[projectID];
    if (!scheduler) {
        scheduler = std::make_shared<OrvaneScheduler>();
    }
    return scheduler;
}

OrvaneScheduler::Moment OrvaneScheduler::split(double now, const std::string& zoneID) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, hence the release().
    icu::GregorianCalendar calendar(OrvaneReportPeriod::timeZone(zoneID).release(),
                                    icu::Locale::getRoot(), status);
    // ICU counts time in milliseconds.
    calendar.setTime(now * 1000.0, status);
    // A component the calendar cannot give counts as 0, the weekday as Sunday (1).
    const auto get = [&](UCalendarDateFields field, int fallback) {
        // Works on a copy, so one failed field does not spoil the next, while an earlier calendar
        // failure still sends every field to its fallback.
        UErrorCode fieldStatus = status;
        const std::int32_t value = calendar.get(field, fieldStatus);
        return U_SUCCESS(fieldStatus) ? value : fallback;
    };
    Moment moment;
    // ICU months start at 0, so 5 March 2024 gives 20240000 + (2 + 1) × 100 + 5 = 20240305. The
    // fallback of -1 makes an unknown month 0.
    moment.day = get(UCAL_YEAR, 0) * 10000 + (get(UCAL_MONTH, -1) + 1) * 100 + get(UCAL_DATE, 0);
    moment.minuteOfDay = get(UCAL_HOUR_OF_DAY, 0) * 60 + get(UCAL_MINUTE, 0);
    // ICU numbers Sunday 1 and Monday 2: (1 + 5) % 7 + 1 = 7 and (2 + 5) % 7 + 1 = 1.
    moment.weekday = (get(UCAL_DAY_OF_WEEK, 1) + 5) % 7 + 1;
    return moment;
}

std::vector<OrvaneTask> OrvaneScheduler::due(const std::vector<OrvaneTask>& tasks, double now,
                                             const std::string& zoneID, const Value& value) {
    const Moment moment = split(now, zoneID);
    const std::lock_guard guard(m_lock);
    std::vector<OrvaneTask> fired;
    for (const OrvaneTask& task : tasks) {
        // Both ends of the window count: a task set for 06:00, minute 360, may fire from minute
        // 360 to 420.
        if (const auto* at = std::get_if<OrvaneTask::At>(&task.when)) {
            // Within the hour after the set time, so a task missed while nothing ran is caught up.
            if (moment.minuteOfDay < at->minutes || moment.minuteOfDay > at->minutes + 60) {
                continue;
            }
            if (!at->days.empty() &&
                std::find(at->days.begin(), at->days.end(), moment.weekday) == at->days.end()) {
                continue;
            }
            // Calls repeated within the window stop here once the task has fired; a new day number
            // lets it fire again.
            const auto last = m_firedDay.find(task.id);
            if (last != m_firedDay.end() && last->second == moment.day) {
                continue;
            }
            m_firedDay[task.id] = moment.day;
            fired.push_back(task);
            continue;
        }
        const auto& change = std::get<OrvaneTask::Change>(task.when);
        const auto current = value ? value(change.key) : std::nullopt;
        // A missing or non-finite reading leaves the memory untouched, so the next good one is
        // compared with the last good one.
        if (!current || !std::isfinite(*current)) {
            continue;
        }
        // The first reading of a change trigger only records.
        if (change.op) {
            const bool condition = compare(*change.op, *current, change.value.value_or(0));
            const auto last = m_lastCond.find(task.id);
            // Fires only as the condition turns from false to true: with ">" and 10, the readings
            // 5, 12, 13 fire once, at 12.
            if (last != m_lastCond.end() && !last->second && condition) {
                fired.push_back(task);
            }
            m_lastCond[task.id] = condition;
        } else {
            const auto last = m_lastValue.find(task.id);
            if (last != m_lastValue.end() && last->second != *current) {
                fired.push_back(task);
            }
            m_lastValue[task.id] = *current;
        }
    }
    return fired;
}

} // namespace tarvik
