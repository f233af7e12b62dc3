/*
 * Supplies the board-specific parts of the model's knowledge: a description, the available channel
 * numbers and a map from physical pin labels to channel names. Profile names are resolved by
 * PlcProfiles for the first two and by BoardPinout for the map. The map is built in layers, with
 * channelMapLine making one line per block type, channelMap joining the lines and
 * channelMapSection adding the heading and instructions.
 */
#include "ai/AIKnowledge.h"

#include "ai/AIResources.h"
#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"

#include <array>
#include <map>

namespace tarvik {

namespace {

// The end is included: upTo(2) gives 0, 1 and 2, and a negative number gives an empty set.
std::set<int> upTo(int last) {
    std::set<int> numbers;
    for (int n = 0; n <= last; ++n) {
        numbers.insert(n);
    }
    return numbers;
}

} // namespace

std::string AIKnowledge::boardDescription(std::string_view profile) {
    static const std::array<std::pair<const char*, const char*>, 6> boards{{
        {"Tarvik micro:bit", "board-microbit.txt"},
        {"ESP32-DevKit", "board-esp32.txt"},
        {"Tarvik R4", "board-r4.txt"},
        {"Tarvik ESP8266", "board-esp8266.txt"},
        {"Tarvik ZariZez", "board-zarizez.txt"},
        {"Tarvik Uno", "board-uno.txt"},
    }};
    const std::string canonical = PlcProfiles::shared().canonicalName(profile);
    // The names must match the canonical spelling exactly; a board missing from this list gets the
    // Braxo-P text below.
    for (const auto& [name, file] : boards) {
        if (canonical == name) {
            return AIResources::text(file);
        }
    }
    // The name is inserted as the caller gave it, not in canonical form. The parenthesis opened
    // here is left for the resource file's text to close.
    return "Deska: Braxo-P se školním shieldem (profil " + std::string(profile) +
           AIResources::text("board-braxo-after-profile.txt");
}

std::optional<AIKnowledge::BoardChannels> AIKnowledge::boardChannels(std::string_view profile) {
    // Each board has three sets of channel numbers. They are sets rather than counts because the
    // numbers may have gaps, as in {0, 2, 3}.
    static const std::map<std::string, BoardChannels, std::less<>> table{
        {"Tarvik ZariZez", {upTo(6), upTo(6), {0, 2, 3}}},
        {"Tarvik Uno", {upTo(5), upTo(5), upTo(5)}},
        {"Tarvik R4", {upTo(5), upTo(5), upTo(5)}},
        {"ESP32-DevKit", {upTo(7), upTo(7), upTo(5)}},
        {"Tarvik ESP8266", {upTo(3), upTo(4), {0}}},
        {"Tarvik micro:bit", {upTo(7), upTo(7), upTo(7)}},
    };
    const auto found = table.find(PlcProfiles::shared().canonicalName(profile));
    // A board not in the table yields nullopt, which is different from a board with empty sets.
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> AIKnowledge::channelMapLine(std::string_view blockType,
                                                       std::string_view prefix, int count,
                                                       const BoardPinout& pinout) {
    std::string entries;
    for (int c = 0; c < count; ++c) {
        const std::string channel = std::string(prefix) + std::to_string(c);
        const std::string answer = pinout.channelDescription(blockType, channel);
        // A description equal to the channel name means the board has no label of its own for it.
        // If DI0 is described as "D2" and DI1 as "DI1", the line for 8xDI is "8xDI: D2 → DI0".
        if (answer == channel) {
            continue;
        }
        if (!entries.empty()) {
            entries += ", ";
        }
        entries += answer + " → " + channel;
    }
    if (entries.empty()) {
        return std::nullopt;
    }
    return std::string(blockType) + ": " + entries;
}

std::string AIKnowledge::channelMap(std::string_view profile) {
    const BoardPinout& pinout = BoardPinout::forProfile(profile);
    // Braxo-P gets no map at all, and neither does a profile that resolves to its pinout.
    if (pinout.name == BoardPinout::braxoP().name) {
        return {};
    }
    // Each row holds a block type, its channel prefix and the number of channels to ask about: the
    // last one asks for AO0 and AO1. Two types share the prefix AO, so the type at the start of a
    // line tells them apart.
    static const std::array<std::tuple<const char*, const char*, int>, 5> rows{{{"8xDI", "DI", 8},
                                                                                {"8xDO", "DO", 8},
                                                                                {"8xPWM", "AO", 8},
                                                                                {"8xAI", "AI", 8},
                                                                                {"2xAO", "AO", 2}}};
    std::string map;
    for (const auto& [type, prefix, count] : rows) {
        // Types without any label of their own are dropped, and the line break is added only
        // between lines that exist.
        if (const std::optional<std::string> line = channelMapLine(type, prefix, count, pinout)) {
            map += (map.empty() ? "" : "\n") + *line;
        }
    }
    return map;
}

std::string AIKnowledge::channelMapSection(std::string_view profile) {
    const std::string map = channelMap(profile);
    // Without a map the heading and instructions are left out too, since they refer to the labels
    // on the left and the channels on the right.
    if (map.empty()) {
        return {};
    }
    return "# Fyzické označení pinů a kanály projektu\n" + map +
           "\nUživatel i editor označují piny fyzickými názvy vlevo. Ve výstupním JSON, v `set` "
           "a ve `wires`, použij stabilní názvy kanálů vpravo. V českém vysvětlení používej "
           "fyzické názvy vlevo. S3, S4 a tlačítko enkodéru ZariZezu jsou skutečné vestavěné "
           "prvky na společném analogovém A5.";
}

} // namespace tarvik
