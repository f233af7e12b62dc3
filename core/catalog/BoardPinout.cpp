/*
 * Answers which board pin stands behind an I/O block's channel and what level that pin shows. A
 * project's PROFILE attribute, made canonical, picks one of the built-in pin maps, which is then
 * read from pin to channel for help texts and level snapshots, and from channel to pin for
 * descriptions. For analog channels the AI_PINS attribute of a block, when present, replaces the
 * board's default pins. The PWM threshold table is shared by the texts, the channel lookup and the
 * level methods, so a change to its meaning touches them all.
 */
#include "catalog/BoardPinout.h"

#include "project/CatalogView.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tarvik {

namespace {

constexpr std::string_view notConnected = "nezapojeno";
constexpr std::string_view analogPinsAttribute = "AI_PINS";
constexpr int levelPinCount = 40;
// One above 255, the largest 8-bit output value, so no value from 0 to 255 reaches it and such a
// pin does not count as a PWM output.
constexpr int noPwmThreshold = 256;

// The channel number of a label such as "DI3" when it carries the prefix and only digits.
std::optional<int> channelNumber(std::string_view label, std::string_view prefix) {
    // At least one and at most three digits may follow the prefix, so the number built below stays
    // within 999 and cannot overflow: "DI12" gives 12, while "DI" and "DI1234" give none.
    if (!label.starts_with(prefix) || label.size() == prefix.size() ||
        label.size() > prefix.size() + 3) {
        return std::nullopt;
    }
    int number = 0;
    for (char c : label.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// The label prefix of the channels of a board I/O block type; empty for every other type.
std::string_view channelPrefix(std::string_view blockType) {
    if (blockType == "8xDI") {
        return "DI";
    }
    if (blockType == "8xDO") {
        return "DO";
    }
    if (blockType == "8xPWM" || blockType == "2xAO") {
        return "AO";
    }
    if (blockType == "8xAI") {
        return "AI";
    }
    return {};
}

const BoardPinout::AnalogInput* analogInput(const std::vector<BoardPinout::AnalogInput>& analog,
                                            int channel) {
    const auto found = std::find_if(analog.begin(), analog.end(),
                                    [&](const auto& input) { return input.channel == channel; });
    return found == analog.end() ? nullptr : &*found;
}

const BoardPinout& pinoutOf(const QvnProject& project, const PlcProfiles& profiles) {
    return BoardPinout::forProfile(project.root()->attribute("PROFILE").value_or(""), profiles);
}

} // namespace

const BoardPinout& BoardPinout::forProfile(std::string_view profile, const PlcProfiles& profiles) {
    // Aliases are resolved first, so the comparisons below need only the canonical spelling; a
    // name that matches none of them falls through to the last return.
    const std::string name = profiles.canonicalName(profile);
    if (name == "Tarvik ZariZez") {
        return zariZez();
    }
    if (name == "Tarvik Uno") {
        return unoR3();
    }
    if (name == "Tarvik R4") {
        return unoR4();
    }
    if (name == "ESP32-DevKit") {
        return esp32();
    }
    if (name == "Tarvik ESP8266") {
        return esp8266();
    }
    if (name == "Tarvik micro:bit") {
        return microbit();
    }
    if (name == "Siemens LOGO! 8") {
        return logo();
    }
    return braxoP();
}

const BoardPinout::Pin* BoardPinout::pin(int number) const {
    const auto found =
        std::find_if(pins.begin(), pins.end(), [&](const Pin& p) { return p.number == number; });
    return found == pins.end() ? nullptr : &*found;
}

std::string BoardPinout::pinLabel(int number) const {
    const Pin* p = pin(number);
    return p ? p->label : std::to_string(number);
}

std::string BoardPinout::analogLabel(int channel) const {
    const AnalogInput* input = analogInput(analog, channel);
    return input ? input->label : "AI" + std::to_string(channel);
}

std::map<int, int> BoardPinout::inputChannelsByPin() const {
    std::map<int, int> channels;
    for (const Pin& p : pins) {
        if (p.di) {
            channels.emplace(p.number, *p.di);
        }
    }
    return channels;
}

std::map<int, int> BoardPinout::outputChannelByPin() const {
    std::map<int, int> channels;
    for (const Pin& p : pins) {
        if (p.dout) {
            channels.emplace(p.number, *p.dout);
        }
    }
    return channels;
}

std::optional<int> BoardPinout::defaultAnalogPin(int channel) const {
    for (const auto& [pinNumber, analogChannel] : sharedAnalogPins) {
        if (analogChannel == channel) {
            return pinNumber;
        }
    }
    return std::nullopt;
}

// The pin knows only its own channels, so the board passed in must be the one it belongs to: bus,
// analog and threshold roles are looked up there by pin number.
std::string BoardPinout::Pin::roleTexts(const BoardPinout& board) const {
    std::vector<std::string> roles;
    if (board.sda == number) {
        roles.push_back("I²C SDA – sem patří SDA displeje LCD / OLED");
    }
    if (board.scl == number) {
        roles.push_back("I²C SCL – sem patří SCL displeje LCD / OLED");
    }
    if (di) {
        std::string input = "vstup DI" + std::to_string(*di) + " (8xDI)";
        if (board.activeLowInputs.contains(number)) {
            input += ", spojení s GND = 1";
        }
        roles.push_back(std::move(input));
    }
    if (const auto shared = board.sharedAnalogPins.find(number);
        shared != board.sharedAnalogPins.end()) {
        roles.push_back("analogový vstup AI" + std::to_string(shared->second));
    }
    if (const auto dac = board.dacChannel.find(number); dac != board.dacChannel.end()) {
        roles.push_back("analogový výstup AO" + std::to_string(dac->second) + " (2xAO)");
    }
    if (dout) {
        const std::string channel = std::to_string(*dout);
        roles.push_back("výstup DO" + channel + " (8xDO)");
        const auto threshold = board.pwmDigitalThreshold.find(number);
        if (threshold == board.pwmDigitalThreshold.end()) {
            roles.push_back("AO" + channel + " (8xPWM)");
        } else if (threshold->second <= 255) {
            // A threshold of 128 on channel 2 yields "AO2 (8xPWM): zapnuto od 128"; from 256 on no
            // PWM role is listed, though the DO role stays.
            roles.push_back("AO" + channel + " (8xPWM): zapnuto od " +
                            std::to_string(threshold->second));
        }
    }
    if (part && !part->starts_with("I²C")) {
        roles.push_back("na desce: " + *part);
    }
    if (roles.empty()) {
        roles.push_back("volný pin pro bloky Tarviku (čidla, servo, TM1637 – číslo pinu " +
                        std::to_string(number) + ")");
    }
    std::string text = label + " – ";
    for (std::size_t i = 0; i < roles.size(); ++i) {
        text += (i ? ", " : "") + roles[i];
    }
    return text;
}

std::string BoardPinout::describe(const Pin& p) const {
    if (p.part && !p.part->empty() && !p.part->starts_with("I²C")) {
        return p.label + " (" + *p.part + ")";
    }
    return p.label;
}

// Tries the sources in a fixed order: a board pin, then for 8xAI an analog input's own label, then
// a board part keyed by the whole channel label, and last the not-connected text.
std::string BoardPinout::channelDescription(std::string_view blockType,
                                            std::string_view channel) const {
    const std::string_view prefix = channelPrefix(blockType);
    const std::optional<int> number =
        prefix.empty() ? std::nullopt : channelNumber(channel, prefix);
    if (!number || name == braxoP().name) {
        return std::string(channel);
    }
    // The number holds a value from here on, so comparing it with an empty di or dout is false and
    // pins without a channel never match.
    const auto serves = [&](const Pin& p) {
        if (blockType == "8xDI") {
            return p.di == number;
        }
        if (blockType == "8xDO") {
            return p.dout == number;
        }
        if (blockType == "8xPWM") {
            const auto threshold = pwmDigitalThreshold.find(p.number);
            // A pin with threshold 256 serves its channel for 8xDO but not for 8xPWM.
            return p.dout == number &&
                   (threshold == pwmDigitalThreshold.end() || threshold->second < noPwmThreshold);
        }
        if (blockType == "2xAO") {
            const auto dac = dacChannel.find(p.number);
            return dac != dacChannel.end() && dac->second == *number;
        }
        return defaultAnalogPin(*number) == p.number;
    };
    const auto servingPin = std::find_if(pins.begin(), pins.end(), serves);
    if (servingPin != pins.end()) {
        return describe(*servingPin);
    }
    if (const AnalogInput* input = blockType == "8xAI" ? analogInput(analog, *number) : nullptr) {
        return input->label;
    }
    if (const auto part = boardParts.find(std::string(channel)); part != boardParts.end()) {
        return part->second;
    }
    return std::string(notConnected);
}

std::string BoardPinout::channelDescription(std::string_view blockType, std::string_view channel,
                                            const QvnModule& module) const {
    const std::optional<int> number = channelNumber(channel, "AI");
    if (blockType != "8xAI" || adcPins.empty() || !number) {
        return channelDescription(blockType, channel);
    }
    const std::vector<std::optional<int>> assigned = assignedAnalogPins(module);
    // The range test must come first, since it guards the index: "AI8" parses but lies beyond the
    // eight channels, 0 to 7.
    if (*number >= analogChannelCount || !assigned[static_cast<std::size_t>(*number)]) {
        return std::string(notConnected);
    }
    const int pinNumber = *assigned[static_cast<std::size_t>(*number)];
    const Pin* p = pin(pinNumber);
    return p ? describe(*p) : std::to_string(pinNumber);
}

// A stored attribute replaces the defaults as a whole: "36,-1,39" gives channel 0 pin 36 and
// channel 2 pin 39, while channel 1 and channels 3 to 7 stay empty instead of falling back to the
// board. The result has eight entries whatever the text holds.
std::vector<std::optional<int>> BoardPinout::assignedAnalogPins(const QvnModule& module) const {
    std::vector<std::optional<int>> assigned(analogChannelCount);
    const std::optional<std::string> stored = module.node->attribute(analogPinsAttribute);
    if (!stored) {
        for (int channel = 0; channel < analogChannelCount; ++channel) {
            assigned[static_cast<std::size_t>(channel)] = defaultAnalogPin(channel);
        }
        return assigned;
    }
    const std::vector<std::string> entries = IniFile::split(*stored, ',');
    for (std::size_t i = 0; i < entries.size() && i < assigned.size(); ++i) {
        const std::optional<std::int64_t> pinNumber = parseDecimal(entries[i]);
        // Checked before the cast so that a 64-bit number cannot be narrowed into a wrong pin; -1,
        // the written form of no pin, fails the test and leaves the entry empty.
        if (pinNumber && *pinNumber >= 0 && *pinNumber <= std::numeric_limits<int>::max()) {
            assigned[i] = static_cast<int>(*pinNumber);
        }
    }
    return assigned;
}

std::optional<std::vector<std::optional<int>>>
BoardPinout::analogPins(const QvnModule& module, const CatalogView& catalog,
                        const QvnProject& project, const PlcProfiles& profiles) {
    const BlockDef* def = catalog.block(module.guid());
    const BoardPinout& board = pinoutOf(project, profiles);
    // No result here means that the pin choice does not apply, which differs from a list of eight
    // empty entries, where nothing is connected.
    if (!def || def->type != "8xAI" || board.adcPins.empty()) {
        return std::nullopt;
    }
    return board.assignedAnalogPins(module);
}

void BoardPinout::setAnalogPins(const QvnModule& module,
                                const std::vector<std::optional<int>>& pins,
                                const QvnProject& project, const PlcProfiles& profiles) {
    const BoardPinout& board = pinoutOf(project, profiles);
    // The list counts as default only when all eight channels agree, empty ones included. Dropping
    // the attribute lets the block take the defaults of whichever board the project names later,
    // whereas a written list stays fixed.
    bool isDefault = true;
    std::string joined;
    for (int channel = 0; channel < analogChannelCount; ++channel) {
        const std::size_t i = static_cast<std::size_t>(channel);
        // Channels past the end of a short list read as none, and entries past the eighth are
        // ignored: a list holding only 36 is joined as "36,-1,-1,-1,-1,-1,-1,-1".
        const std::optional<int> entry = i < pins.size() ? pins[i] : std::nullopt;
        isDefault = isDefault && entry == board.defaultAnalogPin(channel);
        joined += (channel ? "," : "") + std::to_string(entry.value_or(-1));
    }
    if (isDefault) {
        module.node->removeAttribute(analogPinsAttribute);
    } else {
        module.node->setAttribute(joined, analogPinsAttribute);
    }
}

std::optional<int> BoardPinout::effectiveLevel(int value, int pinNumber) const {
    const auto threshold = pwmDigitalThreshold.find(pinNumber);
    if (threshold == pwmDigitalThreshold.end()) {
        return value;
    }
    if (threshold->second >= noPwmThreshold) {
        return std::nullopt;
    }
    return value < threshold->second ? 0 : 255;
}

// Reads the channel lists of the argument and writes into a copy, so the source entries are still
// intact when several pins share a channel. The copy's pwm keeps its channel index, unlike di and
// dout.
VirtualBoard::Snapshot BoardPinout::pinLevels(const VirtualBoard::Snapshot& levels) const {
    const auto at = []<typename T>(const std::vector<std::optional<T>>& list, int channel) {
        return channel >= 0 && static_cast<std::size_t>(channel) < list.size()
                   ? list[static_cast<std::size_t>(channel)]
                   : std::nullopt;
    };
    VirtualBoard::Snapshot byPin = levels;
    byPin.di.assign(levelPinCount, std::nullopt);
    byPin.dout.assign(levelPinCount, std::nullopt);
    for (const Pin& p : pins) {
        if (p.number < 0 || p.number >= levelPinCount) {
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(p.number);
        if (p.di) {
            byPin.di[index] = at(levels.di, *p.di);
        }
        if (!p.dout) {
            continue;
        }
        std::optional<bool> level = at(levels.dout, *p.dout);
        const std::optional<std::int16_t> pwm = at(levels.pwm, *p.dout);
        // A digital level that is on wins; PWM counts only when that level is off or absent. With
        // PWM 100, a pin without a threshold is high and one with threshold 128 is low, while a
        // threshold of 256 leaves the digital level as it was.
        if ((!level || !*level) && pwm) {
            const auto threshold = pwmDigitalThreshold.find(p.number);
            if (threshold == pwmDigitalThreshold.end()) {
                level = *pwm > 0;
            } else if (threshold->second < noPwmThreshold) {
                level = *pwm >= threshold->second;
            }
        }
        // Inversion comes last so that it applies to the folded result: an output that is on
        // becomes false on an active-low pin, and a pin without a level stays empty.
        if (level && activeLow.contains(p.number)) {
            level = !*level;
        }
        byPin.dout[index] = level;
    }
    return byPin;
}

} // namespace tarvik
