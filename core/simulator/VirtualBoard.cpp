/*
 * Collects what a simulated board and its attached devices show at one moment into a Snapshot. The
 * board's own inputs are entered first, then a walk over the sorted blocks adds channels and
 * devices and notes which displays and buses are in use. Digital outputs follow, and
 * board-specific corrections are applied on top of them. The segment latch, the LED matrix and the
 * display contents come last because they depend on those outputs and on the notes from the walk.
 * The order of these steps decides which source wins, so they cannot be rearranged freely.
 */
#include "simulator/VirtualBoard.h"

#include "catalog/BoardPinout.h"
#include "project/XmlNode.h"
#include "simulator/SimDisplays.h"
#include "simulator/Simulator.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvik {

namespace {

using Snapshot = VirtualBoard::Snapshot;
using Device = VirtualBoard::Device;

/// The blocks that claim the bus pins of the ESP boards.
constexpr std::array<std::string_view, 7> i2cTypes{
    "LcdConfig", "OledConfig", "I2CRead", "I2CWrite", "I2CReadN", "I2CWriteN", "I2CConfig"};

// Gives null for a channel outside the list, so callers can pass block-supplied numbers without
// checking them. The pointer is valid only until the list is resized or replaced.
template <typename T> std::optional<T>* slot(std::vector<std::optional<T>>& list, std::int64_t n) {
    return n >= 0 && static_cast<std::uint64_t>(n) < list.size()
               ? &list[static_cast<std::size_t>(n)]
               : nullptr;
}

/// Fills a channel that no earlier source has filled.
template <typename T> void fillOnce(std::vector<std::optional<T>>& list, std::int64_t n, T value) {
    // A channel outside the list is dropped, and a filled one keeps its value, so the first source
    // in walk order wins.
    if (std::optional<T>* entry = slot(list, n); entry != nullptr && !*entry) {
        *entry = value;
    }
}

// "AI3" with the prefix "AI" gives 3. A different prefix or an unreadable number gives nothing,
// which lets the caller choose a fallback.
std::optional<std::int64_t> labelNumber(std::string_view label, std::string_view prefix) {
    return label.starts_with(prefix) ? parseDecimal(label.substr(prefix.size())) : std::nullopt;
}

std::vector<std::int16_t> outputWords(const SimModule& module) {
    std::vector<std::int16_t> values;
    for (const PinState& output : module.outputs) {
        values.push_back(output.value.intValue());
    }
    return values;
}

std::int16_t outputWord(const SimModule& module, std::size_t output, std::int16_t fallback) {
    return output < module.outputs.size() ? module.outputs[output].value.intValue() : fallback;
}

/// What the walk over the blocks noted for the later steps.
struct Found {
    bool lcd = false;
    bool oled = false;
    bool strips = false;
    // The only flag that needs an enabled block; the three above are set by the mere presence of a
    // block, so a disabled display is still shown.
    bool i2cEnabled = false;
};

// Keeps references to the simulator and the snapshot, so it must not outlive them; it is meant for
// a single walk, since a second one would append the devices again.
class SnapshotWalk {
public:
    SnapshotWalk(const Simulator& sim, Snapshot& snap) : m_sim(sim), m_snap(snap) {}

    Found walk() {
        for (const SimModule* module : m_sim.sortedModules()) {
            take(*module);
            const bool i2c =
                std::find(i2cTypes.begin(), i2cTypes.end(), module->type) != i2cTypes.end();
            // Tested outside take() because I2CRead and I2CReadN are also sensors and are handled
            // there in the sensor branch.
            m_found.i2cEnabled = m_found.i2cEnabled || (i2c && m_sim.isEnabled(*module));
        }
        return m_found;
    }

private:
    // Here isParam selects between the parameters and the inputs, which are numbered separately.
    // An empty result means the simulator has no value at that index, and each caller picks its
    // own default.
    std::optional<std::int16_t> input(const SimModule& module, int index, bool isParam) const {
        const std::optional<PinState> value = m_sim.inputValue(module.id, index, isParam);
        return value ? std::optional(value->value.intValue()) : std::nullopt;
    }

    void take(const SimModule& module) {
        const std::string& type = module.type;
        if (type == "8xDI") {
            m_sim.fillDigitalInputs(module, m_snap.di);
        } else if (type == "8xAI") {
            for (std::size_t j = 0; j < module.outputLabels.size() && j < module.outputs.size();
                 ++j) {
                // The channel comes from the label when that has a number, otherwise from the
                // position: the third output without a usable label fills channel 2.
                const std::int64_t n = labelNumber(module.outputLabels[j], "AI")
                                           .value_or(static_cast<std::int64_t>(j));
                fillOnce(m_snap.ai, n, module.outputs[j].value.intValue());
            }
        } else if (type == "ReadAI") {
            // Index 1 is used when no input is labelled "Ch".
            int channelInput = 1;
            for (std::size_t i = 0; i < module.inputs.size(); ++i) {
                if (module.inputs[i].label == "Ch") {
                    channelInput = static_cast<int>(i);
                    break;
                }
            }
            const std::int16_t channel = input(module, channelInput, false).value_or(0);
            if (!module.outputs.empty()) {
                fillOnce(m_snap.ai, channel, module.outputs[0].value.intValue());
            }
        } else if (type == "2xAO" || type == "8xPWM") {
            // A disabled block leaves its channels as they are, so a value from another block
            // stays visible.
            if (!m_sim.isEnabled(module)) {
                return;
            }
            auto& list = type == "2xAO" ? m_snap.ao : m_snap.pwm;
            for (const auto& [n, value] : m_sim.indexedInputs(module, "AO")) {
                // Unlike the analog inputs, outputs overwrite: when two enabled blocks drive one
                // channel, the later one in walk order wins.
                if (std::optional<std::int16_t>* entry = slot(list, n)) {
                    *entry = value.intValue();
                }
            }
        } else if (VirtualBoard::sensorTypes().contains(type)) {
            m_snap.sensors.push_back({module.id, type, outputWords(module)});
        } else if (type == "Servo" || type == "Tone") {
            std::vector<std::int16_t> values;
            const bool enabled = m_sim.isEnabled(module);
            // Input 0 is left out of the list. A disabled block reports as many values as an
            // enabled one, all zero, so the device stays listed but idle.
            for (std::size_t i = 1; i < module.inputs.size(); ++i) {
                values.push_back(enabled ? input(module, static_cast<int>(i), false).value_or(0)
                                         : std::int16_t{0});
            }
            (type == "Servo" ? m_snap.servos : m_snap.tones).push_back({module.id, type, values});
        } else if (type == "LcdConfig" || type == "LcdPrint") {
            m_found.lcd = true;
        } else if (type == "OledConfig" || type == "OledPrint" || type == "OledBar") {
            m_found.oled = true;
        } else if (type == "RgbLed") {
            m_found.strips = true;
        } else if (type == "Encoder") {
            // The two defaults differ: a block without parameters gets 6, while a parameter that
            // has no value gives 0.
            const std::int16_t steps =
                module.params.empty() ? std::int16_t{6} : input(module, 0, true).value_or(0);
            m_snap.encoders.push_back({module.id, "Encoder", {steps, outputWord(module, 0, 0)}});
        } else if (type == "TM1637") {
            // The order list keeps the walk order of the displays, while their texts are looked up
            // by block id.
            m_snap.segmentOrder.push_back(module.id);
            std::string text;
            if (const SimDisplays* displays = m_sim.displays()) {
                if (const auto found = displays->tm1637.find(module.id);
                    found != displays->tm1637.end()) {
                    text = found->second;
                }
            }
            // Stored even when no text was found, so each id in the order list has an entry.
            m_snap.segments[module.id] = std::move(text);
        } else if (type == "MicrobitMotion") {
            // Assigned rather than appended, so with several such blocks the last one in the walk
            // counts.
            m_snap.microbitMotion = outputWords(module);
        } else if (type == "MicrobitSound") {
            const std::optional<PinState> on = m_sim.inputValue(module.id, 1, false);
            const std::int16_t frequency = input(module, 2, false).value_or(0);
            // Listed only while it sounds, unlike a Tone block, which stays listed with zeros. The
            // leading 1 marks the tone as on for the speaker check in snapshot().
            if (m_sim.isEnabled(module) && on && on->value.isTrue() && frequency > 0) {
                m_snap.tones.push_back({module.id, "MicrobitSound", {1, frequency}});
            }
        } else if (type == "MicrobitRadioRecv") {
            const std::int64_t group =
                module.params.empty()
                    ? 1
                    : std::clamp<std::int64_t>(input(module, 0, true).value_or(1), 0, 255);
            std::vector<std::int64_t>& groups = m_snap.microbitRadioGroups;
            // Several receivers on one group add it once, in the order of first appearance.
            if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
                groups.push_back(group);
            }
        }
    }

    const Simulator& m_sim;
    Snapshot& m_snap;
    Found m_found;
};

/// The ESP boards' bus lines are no ordinary outputs while an I2C block uses them.
void hideBusLines(const std::string& profile, Snapshot& snap) {
    const BoardPinout& pinout = BoardPinout::forProfile(profile);
    const std::map<int, int> channels = pinout.outputChannelByPin();
    for (const std::optional<int>& pin : {pinout.sda, pinout.scl}) {
        // A board without this bus pin, or a pin that is no output channel, leaves nothing to
        // hide.
        const auto channel = pin ? channels.find(*pin) : channels.end();
        if (channel == channels.end()) {
            continue;
        }
        if (auto* entry = slot(snap.dout, channel->second)) {
            // The entry becomes empty rather than false, so the channel reads as absent and not as
            // switched off.
            entry->reset();
        }
        if (auto* entry = slot(snap.pwm, channel->second)) {
            entry->reset();
        }
    }
}

void copyDisplays(const SimDisplays& displays, const Found& found, Snapshot& snap) {
    // Each part is copied only when the walk met a block of its kind, so contents without such a
    // block do not show up as a device.
    if (found.strips) {
        // std::map iterates by key ascending.
        for (const auto& [pin, colors] : displays.pixels) {
            snap.strips.push_back({pin, colors});
        }
    }
    if (found.lcd) {
        std::vector<std::string> rows;
        for (int row = 0; row < static_cast<int>(displays.lcd.size()); ++row) {
            rows.push_back(displays.lcdLine(row));
        }
        snap.lcd = std::move(rows);
        snap.lcdLight = displays.lcdLight;
    }
    if (found.oled) {
        Snapshot::Oled oled;
        oled.inverted = displays.oledInverted;
        // The keys only serve the simulator's own bookkeeping here; the snapshot takes the texts
        // and bars in iteration order without them.
        for (const auto& [key, text] : displays.oledTexts) {
            oled.texts.push_back(text);
        }
        for (const auto& [key, bar] : displays.oledBars) {
            oled.bars.push_back(bar);
        }
        snap.oled = std::move(oled);
    }
}

} // namespace

const std::set<std::string, std::less<>>& VirtualBoard::sensorTypes() {
    // The transparent comparator allows lookups by string_view without building a string.
    static const std::set<std::string, std::less<>> types{"DS18B20", "DHT22", "Distance", "I2CRead",
                                                          "I2CReadN"};
    return types;
}

// Takes the simulator by non-const reference because the segment latch is updated here; a snapshot
// is therefore not a pure read.
VirtualBoard::Snapshot VirtualBoard::snapshot(Simulator& sim) {
    Snapshot snap;
    const std::string& profile = sim.profile();
    const bool onMicrobit = profile == Simulator::microbitProfile;
    // The micro:bit's own inputs come first, so input blocks only fill what they leave.
    if (onMicrobit) {
        const std::vector<bool>& inputs = sim.microbit.digitalInputs;
        for (std::size_t k = 0; k < inputs.size() && k < snap.di.size(); ++k) {
            snap.di[k] = inputs[k];
        }
        // Channels 3 to 7 are filled before the walk, and fillOnce then leaves them alone, so an
        // analog input block cannot replace the board's readings.
        snap.ai[3] = sim.microbit.light;
        snap.ai[4] = sim.microbit.temperature;
        snap.ai[5] = sim.microbit.sound;
        snap.ai[6] = sim.microbit.accel.x;
        snap.ai[7] = sim.microbit.accel.y;
    }

    const Found found = SnapshotWalk(sim, snap).walk();

    // This replaces the whole list, so hiding the bus lines has to come after it.
    snap.dout = sim.digitalOutputs();
    if ((profile == "ESP32-DevKit" || profile == "Tarvik ESP8266") && found.i2cEnabled) {
        hideBusLines(profile, snap);
    }
    if (onMicrobit) {
        // Done after the walk, since PWM and analog output blocks may have filled these entries.
        snap.pwm[6].reset();
        snap.pwm[7].reset();
        std::fill(snap.ao.begin(), snap.ao.end(), std::nullopt);
    }

    snap.microbitSoundLevel = sim.microbit.sound;
    snap.microbitLastTx = sim.microbit.lastTx;

    // An empty channel does not compare equal to true, so the speaker is considered only when
    // output 6 is known and on.
    if (onMicrobit && snap.dout[6] == true) {
        // A device sounds when its first value is not zero. If a block already sounds, the speaker
        // is not added, so one output does not appear as two tones.
        const bool sounding = std::any_of(snap.tones.begin(), snap.tones.end(), [](const auto& d) {
            return !d.values.empty() && d.values.front() != 0;
        });
        if (!sounding) {
            snap.tones.push_back({-6, "Speaker", {1, 1000}});
        }
    }

    sim.segmentLatch.setActive(true);
    // The latch sees the outputs after the bus lines have been hidden, and it must be updated
    // before its digits are read at the current time.
    sim.segmentLatch.update(snap.dout, sim.clock().milliseconds());
    const auto digits = sim.segmentLatch.digits(sim.clock().milliseconds());
    snap.digits.assign(digits.begin(), digits.end());

    const SimDisplays* displays = sim.displays();
    if (displays != nullptr && displays->microbitUsed) {
        // A matrix drawn by blocks takes precedence over output 7.
        snap.microbitMatrix.emplace(displays->microbitMatrix.begin(),
                                    displays->microbitMatrix.end());
    } else if (onMicrobit && snap.dout[7]) {
        std::vector<std::uint8_t> matrix(SimDisplays::matrixLeds, 0);
        // LED 12 is row 2, column 2, the centre of the matrix. A known but switched-off output
        // still gives a dark matrix, while an empty one gives no matrix at all.
        matrix[12] = *snap.dout[7] ? 255 : 0;
        snap.microbitMatrix = std::move(matrix);
    }
    if (displays != nullptr) {
        copyDisplays(*displays, found, snap);
    }
    return snap;
}

} // namespace tarvik
