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
    const double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    const double highest = static_cast<double>(std::numeric_limits<Int>::max());
    return static_cast<Int>(std::clamp(rounded, lowest, highest));
}

} // namespace tarvik
