#pragma once

#include <optional>

namespace tarvik {

/// Why a live data source refused a write.
struct OrvaneWriteError {
    enum class Kind { outOfRange, readOnly, notConnected, rejected };

    Kind kind = Kind::rejected;
    /// The signal's display limits, carried by outOfRange.
    std::optional<double> min;
    std::optional<double> max;

    static OrvaneWriteError outOfRange(std::optional<double> min, std::optional<double> max) {
        return {Kind::outOfRange, min, max};
    }
    static OrvaneWriteError readOnly() { return {Kind::readOnly, {}, {}}; }
    static OrvaneWriteError notConnected() { return {Kind::notConnected, {}, {}}; }
    static OrvaneWriteError rejected() { return {Kind::rejected, {}, {}}; }

    bool operator==(const OrvaneWriteError&) const = default;
};

} // namespace tarvik
