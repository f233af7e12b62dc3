#pragma once

#include "catalog/PlcProfiles.h"
#include "simulator/VirtualBoard.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CatalogView;
class QvnProject;
struct QvnModule;

/// The pin map of a board: which board pin serves which channel of the I/O blocks, and the
/// electrical facts the breadboard and the simulator need.
struct BoardPinout {
    /// One board pin.
    struct Pin {
        int number = 0;
        std::string label;
        std::optional<int> di;
        /// Digital output channel, also the pin's PWM channel.
        std::optional<int> dout;
        /// The board's own part on the pin; a text beginning "I²C" names a bus line.
        std::optional<std::string> part;

        /// The pin's help text: its label, " – " and its roles on that board joined by ", "
        /// (bus line, digital input, analog input and output, digital and PWM output, the
        /// board's part), or that it is free for the sensor, servo and TM1637 blocks.
        std::string roleTexts(const BoardPinout& board) const;

        bool operator==(const Pin&) const = default;
    };
    /// One analog input of the board.
    struct AnalogInput {
        int channel = 0;
        std::string label;

        bool operator==(const AnalogInput&) const = default;
    };

    std::string name;
    /// In board order; numbers unique.
    std::vector<Pin> pins;
    std::vector<AnalogInput> analog;
    std::optional<int> sda;
    std::optional<int> scl;
    /// "+5V" on 5 V boards, else e.g. "+3,3V".
    std::string supply;
    /// Pins whose level reads inverted.
    std::set<int> activeLow;
    /// Pins whose digital input reads 1 while joined to GND.
    std::set<int> activeLowInputs;
    /// Full-scale voltage of the analog inputs, where known.
    std::optional<double> adcReference;
    /// Pin -> PWM value from which a pin without true PWM is high; 256 or more = never.
    std::map<int, int> pwmDigitalThreshold;
    /// Pin -> the analog input channel reading the same pin; each channel at most once.
    std::map<int, int> sharedAnalogPins;
    /// Pin -> analog output channel.
    std::map<int, int> dacChannel;
    /// Pins that can be read as analog values, in offer order.
    std::vector<int> adcPins;
    /// The part of adcPins on the second converter.
    std::vector<int> adc2Pins;
    /// Channels (label such as "DI2") served by a part of the board that has no pin of its own.
    std::map<std::string, std::string> boardParts;

    bool operator==(const BoardPinout&) const = default;

    /// The built-in pin maps, made once on first use.
    static const BoardPinout& braxoP();
    static const BoardPinout& zariZez();
    static const BoardPinout& microbit();
    static const BoardPinout& logo();
    static const BoardPinout& esp32();
    static const BoardPinout& esp8266();
    static const BoardPinout& unoR3();
    static const BoardPinout& unoR4();

    /// The pin map of the board a profile names (aliases resolved); the school board for any
    /// other or an empty name.
    static const BoardPinout& forProfile(std::string_view profile,
                                         const PlcProfiles& profiles = PlcProfiles::shared());

    /// The first pin with that number.
    const Pin* pin(int number) const;
    /// The pin's label, else the number in decimal.
    std::string pinLabel(int number) const;
    /// The label of the first analog input on the channel, else "AI" + channel.
    std::string analogLabel(int channel) const;
    /// Pin -> digital input channel for every pin that has one.
    std::map<int, int> inputChannelsByPin() const;
    /// Pin -> digital output channel for every pin that has one.
    std::map<int, int> outputChannelByPin() const;
    /// The pin sharedAnalogPins gives the analog channel, else none.
    std::optional<int> defaultAnalogPin(int channel) const;

    /// What serves a channel ("DI3") of a board I/O block ("8xDI", "8xDO", "8xPWM", "8xAI",
    /// "2xAO") on this board: the pin's label (with its part), "nezapojeno" when nothing does;
    /// the label unchanged on the school board and for other blocks or labels.
    std::string channelDescription(std::string_view blockType, std::string_view channel) const;
    /// The same, following the block's own analog pin choice (AI_PINS of an 8xAI).
    std::string channelDescription(std::string_view blockType, std::string_view channel,
                                   const QvnModule& module) const;

    /// The 8 board pins feeding an 8xAI block's channels on a board with configurable analog
    /// pins (AI_PINS, else the board's defaults); none for other blocks and boards.
    static std::optional<std::vector<std::optional<int>>>
    analogPins(const QvnModule& module, const CatalogView& catalog, const QvnProject& project,
               const PlcProfiles& profiles = PlcProfiles::shared());
    /// Stores an 8xAI block's analog pins (missing entries = not connected): removes AI_PINS when
    /// they equal the board's defaults, else writes them joined by "," with -1 for none.
    static void setAnalogPins(const QvnModule& module, const std::vector<std::optional<int>>& pins,
                              const QvnProject& project,
                              const PlcProfiles& profiles = PlcProfiles::shared());

    /// The level an output value 0-255 shows on a pin: with a threshold t, none when t >= 256,
    /// else 0 below t and 255 from t; without one the value unchanged.
    std::optional<int> effectiveLevel(int value, int pin) const;
    /// A copy of a board snapshot with di and dout re-indexed by board pin (pins 0-39), PWM
    /// folded into dout and active-low pins inverted; the rest stays as it is.
    VirtualBoard::Snapshot pinLevels(const VirtualBoard::Snapshot& levels) const;

private:
    static constexpr int analogChannelCount = 8;

    std::vector<std::optional<int>> assignedAnalogPins(const QvnModule& module) const;
    std::string describe(const Pin& pin) const;
};

} // namespace tarvik
