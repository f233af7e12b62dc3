/*
 * Reads the system's boot-time clock and joins its seconds and nanoseconds into one duration.
 */
#include "simulation/SimulationClock.h"

#include <ctime>

namespace tarvik {

namespace {

class BoottimeClock : public SimulationClock {
public:
    std::chrono::nanoseconds now() const override {
        timespec reading{};
        clock_gettime(CLOCK_BOOTTIME, &reading);
        return std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec);
    }
};

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference
// without owning it.
const SimulationClock& SimulationClock::boottime() {
    static const BoottimeClock clock;
    return clock;
}

} // namespace tarvik
