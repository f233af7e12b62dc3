#pragma once

#include <chrono>

namespace tarvik {

/// The steady clock that board transfers time their checks by, and their pauses between
/// looks. A seam so that tests drive time instead of waiting for it.
class CommClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~CommClock() = default;
    virtual TimePoint now() const = 0;
    /// Returns after `length` has passed on this clock.
    virtual void sleepFor(Duration length) const = 0;

    /// The computer's steady clock, pausing for real.
    static const CommClock& steady();
};

} // namespace tarvik
