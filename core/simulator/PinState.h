#pragma once

#include "simulator/SimValue.h"

#include <cstdint>

namespace tarvik {

/// The value at a pin with its error code: 0 means valid; 3 is an arithmetic domain fault a
/// block raised itself; other codes travel from where they arose.
struct PinState {
    SimValue value;
    std::uint8_t error = 0;

    bool operator==(const PinState&) const = default;
};

} // namespace tarvik
