// The board side of a running simulation: the digital outputs the output blocks drive, and the
// switches, potentiometers and micro:bit sensors that hand values to the input blocks.

#include "simulator/Simulator.h"

#include "project/XmlNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <set>

namespace tarvik {

namespace {

// Channel numbers and list positions arrive signed, so a negative one is refused before the cast
// to unsigned. With a size of 20, 19 passes while 20 and -1 do not.
bool inside(std::int64_t n, std::size_t size) {
    return n >= 0 && static_cast<std::uint64_t>(n) < size;
}

/// The number after `prefix` when the label is the prefix and a decimal number.
std::optional<std::int64_t> labelNumber(std::string_view label, std::string_view prefix) {
    // With the prefix "DI", the label "DI3" leaves "3" to parse, while "En" stops here and has no
    // number.
    if (!label.starts_with(prefix)) {
        return std::nullopt;
    }
    return parseDecimal(label.substr(prefix.size()));
}

/// The index of the input with that label, else `fallback`.
int inputLabelled(const SimModule& module, std::string_view label, int fallback) {
    // The comparison is exact and the first match wins, so of two inputs with the same label the
    // later is never found.
    for (std::size_t i = 0; i < module.inputs.size(); ++i) {
        if (module.inputs[i].label == label) {
            return static_cast<int>(i);
        }
    }
    return fallback;
}

/// An int word of the board memory named by a block attribute; none beyond what an index
/// can hold, so that a huge WORD never wraps onto a real word.
std::optional<int> memoryWord(std::int64_t word) {
    // Without this test a WORD of 4294967296 would be cut down to 0 and the switch would write
    // into word 0.
    if (word < 0 || word > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(word);
}

// None when the block has no project node or no WORD. The callers then use the block's outputs
// instead of the board memory.
std::optional<std::int64_t> wordAttribute(const SimModule& module) {
    return module.node ? module.node->intAttribute("WORD") : std::nullopt;
}

} // namespace

bool Simulator::isEnabled(const Module& module) const {
    if (module.inputs.empty() || module.inputs.front().label != "En") {
        return true;
    }
    // The value is read through inputValue, so an inverted "En" pin counts after negation: a true
    // signal on it disables the block.
    const std::optional<PinState> enable = inputValue(module.id, 0, false);
    return !enable || enable->value.isTrue();
}

std::vector<std::pair<int, SimValue>> Simulator::indexedInputs(const Module& module,
                                                               std::string_view prefix) const {
    std::vector<std::pair<int, SimValue>> found;
    for (std::size_t i = 0; i < module.inputs.size(); ++i) {
        const std::optional<std::int64_t> n = labelNumber(module.inputs[i].label, prefix);
        // The number is narrowed to int below, so one that would not fit is skipped and cannot
        // turn into another channel.
        if (!n || *n < INT_MIN || *n > INT_MAX) {
            continue;
        }
        if (const std::optional<PinState> value =
                inputValue(module.id, static_cast<int>(i), false)) {
            // Repeated numbers are all kept. A caller that assigns the pairs in order ends up with
            // the value of the later input.
            found.emplace_back(static_cast<int>(*n), value->value);
        }
    }
    return found;
}

std::vector<const Simulator::Module*> Simulator::sortedModules() const {
    std::vector<const Module*> sorted;
    sorted.reserve(m_modules.size());
    for (const auto& module : m_modules) {
        sorted.push_back(module.get());
    }
    // digitalOutputs relies on this order to let the later block win a channel. Keys compare
    // element by element and a prefix comes first, so within one thread {10, 5} sorts before {10,
    // 5, 3, 7}, and both before {20, 1}.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Module* a, const Module* b) {
        if (a->thread != b->thread) {
            return a->thread < b->thread;
        }
        return std::lexicographical_compare(a->orderKey.begin(), a->orderKey.end(),
                                            b->orderKey.begin(), b->orderKey.end());
    });
    return sorted;
}

void Simulator::setDigitalInput(int channel, bool value) {
    if (m_profile == microbitProfile && inside(channel, microbit.digitalInputs.size())) {
        microbit.digitalInputs[static_cast<std::size_t>(channel)] = value;
    }
    // Several blocks may name the same WORD; remembering the words already handled means the bit
    // is written once for all of them.
    std::set<std::int64_t> writtenWords;
    for (const auto& module : m_modules) {
        if (module->type != "8xDI") {
            continue;
        }
        if (const std::optional<std::int64_t> word = wordAttribute(*module); word && m_memory) {
            // A word holds 16 bits: the channels above them never reach the memory.
            const std::optional<int> index = memoryWord(*word);
            // The insertion is reached only for channels 0 to 15, so channel 17 changes no memory.
            // A WORD too large for an index is skipped as well.
            if (channel >= 0 && channel <= 15 && writtenWords.insert(*word).second && index) {
                m_memory->write(VarRef::bitOf(*index, channel), SimValue(value));
            }
            // A block tied to a memory word is finished here even when nothing was written: its
            // outputs are not forced.
            continue;
        }
        for (std::size_t j = 0; j < module->outputLabels.size(); ++j) {
            // A label without a number compares unequal to every channel. Only the first matching
            // output of a block is forced, and the search then goes on with the next block.
            if (labelNumber(module->outputLabels[j], "DI") == channel) {
                setUserValue(module->id, static_cast<int>(j), SimValue(value));
                break;
            }
        }
    }
}

namespace {

/// The channel a ReadAI block reads: its "Ch" input (else input 1), 0 without a value.
std::int16_t readAIChannel(const Simulator& sim, const SimModule& module) {
    // This is the channel at the moment of the call, taken from whatever feeds the input then, be
    // it a wire or a constant.
    const std::optional<PinState> channel =
        sim.inputValue(module.id, inputLabelled(module, "Ch", 1), false);
    return channel ? channel->value.intValue() : std::int16_t{0};
}

} // namespace

void Simulator::setAnalogInput(int channel, std::int16_t value) {
    if (m_profile == microbitProfile) {
        if (channel == 4) {
            microbit.temperature = value;
        } else if (channel == 3) {
            // Only the stored light level is limited: 300 is kept as 255 here, while the blocks
            // below are still handed 300.
            microbit.light = std::clamp<std::int16_t>(value, 0, 255);
        }
    }
    for (const auto& module : m_modules) {
        if (module->type == "8xAI") {
            const std::vector<std::string>& labels = module->outputLabels;
            const auto matching = std::find_if(labels.begin(), labels.end(), [&](const auto& l) {
                return labelNumber(l, "AI") == channel;
            });
            // One numbered label is enough to rule out counting by position. On a block labelled
            // AI8 to AI15, channel 0 matches nothing and must not land on its first output, which
            // is AI8.
            const bool numbered = std::any_of(labels.begin(), labels.end(), [](const auto& l) {
                return labelNumber(l, "AI").has_value();
            });
            if (matching != labels.end()) {
                setUserInt(module->id, static_cast<int>(matching - labels.begin()), value);
            } else if (!numbered && inside(channel, labels.size())) {
                // Outputs without channel numbers stand for the channels by position.
                setUserInt(module->id, channel, value);
            }
        } else if (module->type == "ReadAI") {
            // A ReadAI block has no numbered outputs to search: its channel comes from an input,
            // and the value goes to its first output.
            if (readAIChannel(*this, *module) == channel && !module->outputs.empty()) {
                setUserInt(module->id, 0, value);
            }
        }
    }
}

std::vector<std::optional<bool>> Simulator::digitalOutputs() const {
    std::vector<std::optional<bool>> channels(digitalCount);
    const bool onMicrobit = m_profile == microbitProfile;
    const auto value = [this](const Module& module, int index, bool isParam) {
        return inputValue(module.id, index, isParam);
    };
    // Blocks are visited in board order and assign directly, so when two enabled blocks drive one
    // channel, the later one decides it.
    for (const Module* module : sortedModules()) {
        const std::string& type = module->type;
        if (type == "8xDO") {
            const bool enabled = isEnabled(*module);
            for (const auto& [n, v] : indexedInputs(*module, "DO")) {
                if (!inside(n, channels.size())) {
                    continue;
                }
                std::optional<bool>& channel = channels[static_cast<std::size_t>(n)];
                // A disabled block shows its lines low but never overrides another block.
                if (enabled) {
                    // Suppose one block drives DO3 high and a disabled block also has DO3. Visited
                    // second, the disabled block leaves the line high; visited first, it sets it
                    // low and the enabled block then raises it.
                    channel = v.isTrue();
                } else if (!channel) {
                    channel = false;
                }
            }
        } else if (type == "8xPWM" && onMicrobit) {
            // On the micro:bit an analog output on channel 7 also shows as digital channel 7, on
            // for any value above 0. Unlike a disabled 8xDO, a disabled block leaves the channel
            // as it was.
            if (!isEnabled(*module)) {
                continue;
            }
            for (const auto& [n, v] : indexedInputs(*module, "AO")) {
                if (n == 7) {
                    channels[7] = v.intValue() > 0;
                    break;
                }
            }
        } else if (type == "LedBuiltin") {
            if (!m_ledChannel || !inside(*m_ledChannel, channels.size()) || !isEnabled(*module)) {
                continue;
            }
            const std::optional<PinState> on =
                value(*module, inputLabelled(*module, "On", 1), false);
            // An "On" input without a value drives the LED channel low, not to none, because an
            // enabled block does drive it.
            channels[static_cast<std::size_t>(*m_ledChannel)] = on && on->value.isTrue();
        } else if (type == "SystemCmd") {
            if (!isEnabled(*module)) {
                continue;
            }
            const std::optional<PinState> command = value(*module, 1, false);
            // The command is a number, so a bool is not taken for one, nor is an input without a
            // value.
            if (!command || command->value.type() == PinDataType::boolean) {
                continue;
            }
            // Infinity, NaN and floats that round outside the 64-bit range are dropped before the
            // value is turned into an int. The lower limit itself is accepted, since -2^63 still
            // fits.
            if (command->value.type() == PinDataType::floating) {
                const double rounded = roundHalfEven(command->value.floatValue());
                // 2^63 itself is already beyond the 64-bit range.
                if (!std::isfinite(rounded) || rounded < -0x1p63 || rounded >= 0x1p63) {
                    continue;
                }
            }
            constexpr std::int16_t setOutputs = 769;
            // The command needs both parameter words, so a block with fewer than two parameters
            // drives nothing.
            if (command->value.intValue() != setOutputs || module->params.size() < 2) {
                continue;
            }
            const auto word = [&](int param) {
                const std::optional<PinState> v = value(*module, param, true);
                // A parameter without a value counts as 0, which switches its channels off. As
                // unsigned bits, -1 becomes 65535 and switches on all the channels of its word.
                return static_cast<std::uint16_t>(v ? v->value.intValue() : 0);
            };
            const std::uint16_t low = word(0);
            const std::uint16_t high = word(1);
            // The command sets all 20 channels at once, overwriting what earlier blocks drove. Low
            // word 5 turns on channels 0 and 2 and turns off the rest up to 15; high word 1 turns
            // on 16 and turns off 17 to 19.
            for (int bit = 0; bit < 16; ++bit) {
                channels[static_cast<std::size_t>(bit)] = ((low >> bit) & 1) != 0;
            }
            for (int bit = 0; bit < 4; ++bit) {
                channels[static_cast<std::size_t>(16 + bit)] = ((high >> bit) & 1) != 0;
            }
        }
    }
    return channels;
}

std::vector<std::optional<bool>> Simulator::digitalInputs() const {
    std::vector<std::optional<bool>> inputs(digitalCount);
    // Blocks are taken in module list order and fill only empty entries, so here the first block
    // to read a channel wins, the reverse of digitalOutputs.
    for (const auto& module : m_modules) {
        if (module->type == "8xDI") {
            fillDigitalInputs(*module, inputs);
        }
    }
    return inputs;
}

void Simulator::fillDigitalInputs(const Module& block,
                                  std::vector<std::optional<bool>>& inputs) const {
    const auto fill = [&inputs](std::int64_t channel, bool value) {
        if (inside(channel, inputs.size()) && !inputs[static_cast<std::size_t>(channel)]) {
            inputs[static_cast<std::size_t>(channel)] = value;
        }
    };
    if (const std::optional<std::int64_t> word = wordAttribute(block); word && m_memory) {
        const std::int64_t mask = block.node->intAttribute("PIN_MASK").value_or(255);
        const std::optional<int> index = memoryWord(*word);
        // The mask chooses which channels the block claims: 255 claims 0 to 7, 768 claims 8 and 9.
        // The others stay open for later blocks. With a WORD beyond the index range, the claimed
        // channels read false.
        for (int bit = 0; bit < 16; ++bit) {
            if (((mask >> bit) & 1) != 0) {
                fill(bit, index && m_memory->read(VarRef::bitOf(*index, bit)).isTrue());
            }
        }
        return;
    }
    // The loop ends at the shorter of the two lists, so a label without an output is not read past
    // the end.
    for (std::size_t j = 0; j < block.outputLabels.size() && j < block.outputs.size(); ++j) {
        if (const std::optional<std::int64_t> n = labelNumber(block.outputLabels[j], "DI")) {
            fill(*n, block.outputs[j].value.isTrue());
        }
    }
}

std::optional<std::int16_t> Simulator::analogInput(int channel) const {
    // The search follows the module list and stops at the first block that yields an output;
    // blocks after it are not asked.
    for (const auto& module : m_modules) {
        if (module->type != "8xAI") {
            continue;
        }
        const std::vector<std::string>& labels = module->outputLabels;
        const auto matching = std::find_if(labels.begin(), labels.end(), [&](const auto& l) {
            return labelNumber(l, "AI") == channel;
        });
        const std::int64_t output = matching != labels.end() ? matching - labels.begin() : channel;
        if (inside(output, module->outputs.size())) {
            return module->outputs[static_cast<std::size_t>(output)].value.intValue();
        }
    }
    return std::nullopt;
}

void Simulator::setUserInt(std::int64_t module, int output, std::int16_t value) {
    setUserValue(module, output, SimValue(value));
}

void Simulator::setMicrobitAccel(std::int16_t x, std::int16_t y, std::int16_t z) {
    // All three axes are kept for the micro:bit, but only x and y are also handed to analog
    // blocks, on channels 6 and 7.
    microbit.accel = {x, y, z};
    setAnalogInput(6, x);
    setAnalogInput(7, y);
}

void Simulator::setMicrobitTilt(double pitch, double roll) {
    constexpr double radians = std::numbers::pi / 180.0;
    const double p = pitch * radians;
    const double r = roll * radians;
    // std::round: halves away from zero, and -0 becomes 0 as an integer.
    const auto milliG = [](double g) { return static_cast<std::int16_t>(std::round(1000.0 * g)); };
    // Lying flat (0, 0) gives x 0, y 0, z -1000. A roll of 30 degrees gives x 500 and z -866, and
    // a pitch of 90 gives y -1000. Sines and cosines keep each axis within 1000 either way, which
    // fits 16 bits.
    setMicrobitAccel(milliG(std::sin(r)), milliG(-std::cos(r) * std::sin(p)),
                     milliG(-std::cos(r) * std::cos(p)));
}

void Simulator::setMicrobitShake(bool shake) {
    microbit.shake = shake;
}

void Simulator::setMicrobitHeading(std::int16_t degrees) {
    // The remainder keeps the sign of the dividend, so negative angles need one more turn: -90
    // stays -90 and becomes 270, while 725 becomes 5 directly.
    const int reduced = degrees % 360;
    microbit.heading = static_cast<std::int16_t>(reduced < 0 ? reduced + 360 : reduced);
}

void Simulator::setMicrobitSoundLevel(std::int16_t level) {
    microbit.sound = std::clamp<std::int16_t>(level, 0, 255);
    // The limited level is passed on, so the blocks reading channel 5 see the same 0 to 255 as the
    // micro:bit.
    setAnalogInput(5, microbit.sound);
}

void Simulator::receiveMicrobitRadio(std::int64_t group, std::int16_t value, std::int16_t rssi) {
    // Clamping merges groups outside the range with the edge ones: a packet for group 300 lands in
    // 255 and continues its numbering.
    SimMicrobit::Packet& packet = microbit.radio[std::clamp<std::int64_t>(group, 0, 255)];
    // The old number is read before the packet is replaced. Two packets with equal value and
    // strength therefore still differ in their number.
    packet = {value, packet.seq + 1, rssi};
}

} // namespace tarvik
