#pragma once

#include <cstdint>

namespace tarvik {

/// A point on a page in the canvas's integer coordinates (block positions, wire bends, drawing
/// object nodes).
struct PagePoint {
    std::int64_t x = 0;
    std::int64_t y = 0;

    bool operator==(const PagePoint&) const = default;
};

/// A coordinate moved by a delta, clamped at the ends of the range: coordinates come from files
/// and clipboard text, and a crafted extreme must not overflow.
inline std::int64_t shiftedCoordinate(std::int64_t value, std::int64_t delta) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(value, delta, &result)) {
        return delta > 0 ? INT64_MAX : INT64_MIN;
    }
    return result;
}

} // namespace tarvik
