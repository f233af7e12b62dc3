#pragma once

#include <cstdint>
#include <ctime>

namespace tarvik {

/// The wall clock the calendar blocks and the segment latch read, as local time. A seam so
/// that tests can set the date and the time zone offset.
class SimClock {
public:
    virtual ~SimClock() = default;

    /// Whole seconds since 1 January 1970 UTC plus the local zone's offset from UTC at that
    /// moment (daylight saving included): the local date and time counted as if it were UTC.
    virtual std::int64_t localSeconds() const = 0;
    /// Wall-clock milliseconds for hold times, where only differences count; a clock that
    /// knows whole seconds only gives those.
    virtual double milliseconds() const { return static_cast<double>(localSeconds()) * 1000.0; }

    /// The computer's clock in its local time zone.
    static const SimClock& system();
    /// The local seconds of an instant in the computer's time zone.
    static std::int64_t localSecondsAt(std::time_t utc);
};

} // namespace tarvik
