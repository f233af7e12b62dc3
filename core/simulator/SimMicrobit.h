#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarvik {

/// What the simulated micro:bit senses and last sent or heard by radio; the virtual board sets
/// the inputs and the micro:bit blocks read them.
struct SimMicrobit {
    /// The last packet heard in one radio group.
    struct Packet {
        std::int16_t value = 0;
        std::int64_t seq = 0;
        std::int16_t rssi = 0;

        bool operator==(const Packet&) const = default;
    };
    /// The last packet sent.
    struct Transmission {
        std::int64_t group = 0;
        std::int16_t value = 0;
        std::int64_t seq = 0;

        bool operator==(const Transmission&) const = default;
    };
    struct Accel {
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::int16_t z = -1000;

        bool operator==(const Accel&) const = default;
    };

    std::vector<bool> digitalInputs = std::vector<bool>(3, false);
    std::int16_t light = 120;
    /// Tenths of a degree Celsius.
    std::int16_t temperature = 220;
    Accel accel;
    bool shake = false;
    std::int16_t heading = 0;
    std::int16_t sound = 20;
    std::map<std::int64_t, Packet> radio;
    std::optional<Transmission> lastTx;
};

} // namespace tarvik
