#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace tarvik {

/// The two digits of a multiplexed segment display as the eye sees them: eight digital outputs
/// carry one digit's segments while a ninth selects the digit, and each digit stays lit for a
/// short hold time after it was last selected. Times are wall-clock milliseconds from the caller.
class SegmentLatch {
public:
    /// Output channels of segments a to dp: channel 11 is bit 0 of a pattern, channel 10 bit 7.
    static constexpr std::array<std::size_t, 8> segmentChannels{11, 12, 13, 2, 3, 7, 8, 10};
    /// Driven true selects digit 1; false or not driven selects digit 0.
    static constexpr std::size_t selectChannel = 9;
    /// How long a digit stays visible after it was last selected.
    static constexpr double holdMilliseconds = 250.0;

    /// Whether the simulator cycle feeds the latch after every tick in which a thread ran.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    /// Takes the board's digital outputs (none where no block drives the channel; channels
    /// beyond the list count as not driven) at wall-clock time `now`.
    void update(std::span<const std::optional<bool>> outputs, double now);
    /// The pattern digit 0 or 1 shows at `now`; none when it is dark.
    std::optional<std::uint8_t> digit(int index, double now) const;
    /// Both digits at `now`; both dark while no segment line is driven.
    std::array<std::optional<std::uint8_t>, 2> digits(double now) const;

private:
    bool m_active = false;
    std::array<std::uint8_t, 2> m_patterns{0, 0};
    std::array<double, 2> m_lastSelected{-std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()};
    int m_current = 0;
    bool m_used = false;
};

} // namespace tarvik
