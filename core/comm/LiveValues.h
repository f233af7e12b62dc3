#pragma once

#include "simulator/PinState.h"

#include <cstdint>
#include <optional>

namespace tarvik {

/// The simulated displays; only the simulator has them.
struct SimDisplays;

/// Where views read live pin values: the simulator, a watched board or a watched LOGO!.
/// Read-only; values are written through the simulation, the watch session or the drive mode.
class LiveValues {
public:
    virtual ~LiveValues() = default;

    /// The value of a block's output, none when the source has none.
    virtual std::optional<PinState> outputValue(std::int64_t module, int output) const = 0;
    /// The value at a block's input or parameter, none when the source has none.
    virtual std::optional<PinState> inputValue(std::int64_t module, int index,
                                               bool isParam) const = 0;
    /// The simulated displays, nullptr for sources without them.
    virtual const SimDisplays* displays() const = 0;
};

} // namespace tarvik
