#pragma once

#include <chrono>

namespace tarvik {

/// The monotonic clock a simulation run measures its time on; a seam so that tests can hold
/// the time still or make it jump.
class SimulationClock {
public:
    virtual ~SimulationClock() = default;
    /// The time since an arbitrary fixed point; never goes back.
    virtual std::chrono::nanoseconds now() const = 0;

    /// CLOCK_BOOTTIME: keeps counting while the computer sleeps, so a run resumed after a
    /// suspend sees the time that really passed.
    static const SimulationClock& boottime();
};

} // namespace tarvik
