/*
 * Turns live values into raise and clear events. Each step compares the present condition of a
 * definition with the sets kept from earlier steps: "on" holds the raised ids and "pending" the
 * start of a running delay. Only a change makes an event, so the same tracker must be used from
 * step to step.
 */
#include "visualisation/OrvaneAlarmTracker.h"

#include <cmath>

namespace tarvik {

std::vector<OrvaneAlarmTracker::Event>
OrvaneAlarmTracker::step(const std::vector<OrvaneAlarmDef>& defs,
                         const std::map<std::string, std::optional<double>>& values, double now) {
    std::vector<Event> events;
    std::set<std::string> defined;
    for (const OrvaneAlarmDef& def : defs) {
        defined.insert(def.id);
        const auto given = values.find(def.key);
        if (given == values.end() || !given->second || !std::isfinite(*given->second)) {
            continue;
        }
        const double x = *given->second * def.scale + def.offset;
        const bool wasOn = on.count(def.id) != 0;
        bool active = false;
        bool suppressed = false;
        if (def.suppressKey) {
            const auto suppressor = values.find(*def.suppressKey);
            // NaN is not 0 and suppresses, too.
            suppressed = suppressor != values.end() && suppressor->second &&
                         *suppressor->second != 0;
        }
        // A suppressed alarm counts as inactive: if it is raised it clears in this step, and a
        // running delay is dropped.
        if (!suppressed) {
            active = def.isActive(x, wasOn);
        }
        bool raised = active;
        if (active && !wasOn && def.delay > 0) {
            const auto waiting = pending.find(def.id);
            const double start = waiting != pending.end() ? waiting->second : now;
            // With a delay of 5, a condition first met at 100 waits at 104 and is raised at 105.
            if (now - start < def.delay) {
                pending[def.id] = start;
                raised = false;
            } else {
                pending.erase(def.id);
            }
        } else {
            // A single step in which the condition fails forgets the start, so the delay must pass
            // without a break.
            pending.erase(def.id);
        }
        if (raised == wasOn) {
            continue;
        }
        OrvaneAlarmDef announced = def;
        // The message takes the scaled value, the same one the condition was tested with, for
        // clears as well.
        announced.text = def.message(x);
        if (raised) {
            on.insert(def.id);
        } else {
            on.erase(def.id);
        }
        events.push_back(Event{std::move(announced), raised});
    }
    std::erase_if(on, [&](const std::string& id) { return defined.count(id) == 0; });
    std::erase_if(pending, [&](const auto& entry) { return defined.count(entry.first) == 0; });
    return events;
}

} // namespace tarvik
