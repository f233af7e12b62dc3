#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

/// One signal of a Kalmet signal table.
struct KalmetSignal {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    /// Multiplier and offset of the linear scaling.
    double k = 1.0;
    double q = 0.0;
    /// Access rights.
    std::int64_t rights = 0;

    bool operator==(const KalmetSignal&) const = default;
};

} // namespace tarvik
