#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvik {

/// Rounds halves away from zero, then clamps into the integer type, so no cast ever leaves its
/// range; not a number gives 0.
template <class Int> Int roundedInto(double raw) {
    if (std::isnan(raw)) {
        return Int{0};
    }
    const double rounded = std::trunc(raw + std::copysign(0.49999999999999994, raw));
    // The largest 64-bit integer has no double: it reads as 2^63, one past the range, so the
    // ends are compared, never cast.
    if (rounded >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    return static_cast<Int>(rounded);
}

} // namespace tarvik
