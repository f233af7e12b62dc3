#pragma once

#include <chrono>

namespace tarvik {

/// The moment a span (not negative) after `from`, or the latest moment the clock can hold when
/// the span reaches past it. A document may ask for any duration, and one converted or added
/// past the clock's range would wrap round to a moment that is due at once.
template <class TimePoint, class Rep, class Period>
TimePoint saturatingAfter(TimePoint from, std::chrono::duration<Rep, Period> span) {
    using Seconds = std::chrono::duration<double>;
    // In floating point, which holds any span and any room; the second to spare covers its
    // rounding, so that whatever passes converts and adds within the range.
    const Seconds room =
        Seconds(TimePoint::max().time_since_epoch()) - Seconds(from.time_since_epoch());
    if (Seconds(span) >= room - Seconds(1)) {
        return TimePoint::max();
    }
    return from + std::chrono::duration_cast<typename TimePoint::duration>(span);
}

} // namespace tarvik
