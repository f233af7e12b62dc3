#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// The digital levels of a board at one moment, indexed by channel as the simulator fills them
/// (or by board pin after BoardPinout::pinLevels); an empty entry means no state there.
struct BoardLevels {
    std::vector<std::optional<bool>> di;
    std::vector<std::optional<bool>> dout;
    /// PWM value per output channel.
    std::vector<std::optional<std::int16_t>> pwm;

    bool operator==(const BoardLevels&) const = default;
};

} // namespace tarvik
