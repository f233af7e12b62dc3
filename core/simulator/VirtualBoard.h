#pragma once

#include "simulator/SimDisplays.h"
#include "simulator/SimMicrobit.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

class Simulator;

/// What a board view draws of a running simulation, condensed into one value: channels, PWM,
/// devices, displays, the segment display and the micro:bit's own parts. No instances.
class VirtualBoard {
public:
    VirtualBoard() = delete;

    /// One device a block stands for, with values whose meaning depends on its type.
    struct Device {
        /// The block's id; -6 for the micro:bit speaker.
        std::int64_t id = 0;
        /// The block type, or "Speaker".
        std::string type;
        std::vector<std::int16_t> values;

        bool operator==(const Device&) const = default;
    };

    /// The board at one moment; none in a channel list means nothing drives or reads it.
    struct Snapshot {
        struct Strip {
            /// The key the simulated displays keep the strip's pixels under.
            int pin = 0;
            std::vector<std::uint32_t> colors;

            bool operator==(const Strip&) const = default;
        };
        /// The last packet the program sent: group, value, seq.
        using RadioPacket = SimMicrobit::Transmission;
        struct Oled {
            /// x, y, size, text.
            using Text = SimDisplays::OledText;
            /// x, y, w, h, fill.
            using Bar = SimDisplays::OledBar;

            bool inverted = false;
            std::vector<Text> texts;
            std::vector<Bar> bars;

            bool operator==(const Oled&) const = default;
        };

        std::vector<std::optional<bool>> di = std::vector<std::optional<bool>>(20);
        std::vector<std::optional<bool>> dout = std::vector<std::optional<bool>>(20);
        std::vector<std::optional<std::int16_t>> ai = std::vector<std::optional<std::int16_t>>(8);
        std::vector<std::optional<std::int16_t>> ao = std::vector<std::optional<std::int16_t>>(2);
        std::vector<std::optional<std::int16_t>> pwm = std::vector<std::optional<std::int16_t>>(8);
        std::vector<Device> sensors;
        std::vector<Device> servos;
        /// Tone blocks, micro:bit sound and the speaker.
        std::vector<Device> tones;
        std::vector<Device> encoders;
        /// None when the project has no LCD block.
        std::optional<std::vector<std::string>> lcd;
        bool lcdLight = true;
        /// None when the project has no OLED block.
        std::optional<Oled> oled;
        /// The text of each TM1637 block, by block id.
        std::map<std::int64_t, std::string> segments;
        /// The TM1637 blocks in board order.
        std::vector<std::int64_t> segmentOrder;
        std::vector<Strip> strips;
        /// The two digits of the multiplexed segment display.
        std::vector<std::optional<std::uint8_t>> digits =
            std::vector<std::optional<std::uint8_t>>(2);
        /// 25 brightness values row by row.
        std::optional<std::vector<std::uint8_t>> microbitMatrix;
        std::optional<std::vector<std::int16_t>> microbitMotion;
        std::int16_t microbitSoundLevel = 20;
        std::optional<RadioPacket> microbitLastTx;
        std::vector<std::int64_t> microbitRadioGroups;

        bool operator==(const Snapshot&) const = default;
    };

    /// The block types listed as sensors with their output values.
    static const std::set<std::string, std::less<>>& sensorTypes();

    /// The board as the simulator shows it now. Activates and feeds the simulator's segment
    /// latch; reads everything else. Taken between simulator steps.
    static Snapshot snapshot(Simulator& sim);
};

} // namespace tarvik
