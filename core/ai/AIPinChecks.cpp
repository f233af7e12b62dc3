/*
 * Checks the board channels a plan uses and returns one Czech line for each problem found.
 * planPinProblems takes one of two paths: where boardChannels knows the profile, it gathers the
 * pin names of each board I/O block and compares their numbers with the channels that exist;
 * otherwise, and only when a task text is given, schoolBoardPinProblems looks at the wires that
 * end at 8xDO blocks. Both paths read pins as text of the form "block.pin", split and parsed by
 * the small helpers at the top. An empty list means there is nothing to report.
 */
#include "ai/AIKnowledge.h"

#include "ai/PlanText.h"
#include "catalog/PlcProfiles.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <map>

namespace tarvik {

namespace {

/// The two sides of "block.pin" cut at the first "."; none when either is empty.
std::optional<std::pair<std::string_view, std::string_view>> firstSplit(std::string_view text) {
    // Only the first dot cuts: "a.b.c" gives "a" and "b.c", while ".DO1", "a." and a text without
    // a dot give none.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) {
        return std::nullopt;
    }
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
}

/// The channel number after the prefix: a decimal integer with an optional sign.
std::optional<std::int64_t> channelNumber(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    return PlanText::signedDecimal(name.substr(prefix.size()));
}

// Pairs the pin prefix of a board I/O block with the channels it may use. Other block types give
// none, and planPinProblems then skips the block.
std::optional<std::pair<std::string, std::set<int>>>
channelRule(std::string_view type, const std::string& canonical,
            const AIKnowledge::BoardChannels& board) {
    if (type == "8xDI") {
        return std::pair{std::string("DI"), board.digitalInputs};
    }
    if (type == "8xDO") {
        return std::pair{std::string("DO"), board.digitalOutputs};
    }
    if (type == "8xAI") {
        return std::pair{std::string("AI"), board.analogInputs};
    }
    // PWM pins use the prefix "AO". Two boards have their own list, and any other board allows its
    // digital outputs. The comparison is exact, so the caller must pass the canonical profile
    // name.
    if (type == "8xPWM") {
        if (canonical == "Tarvik R4") {
            return std::pair{std::string("AO"), std::set<int>{1, 2, 3}};
        }
        if (canonical == "Tarvik micro:bit") {
            return std::pair{std::string("AO"), std::set<int>{0, 1, 2, 3, 4, 5, 7}};
        }
        return std::pair{std::string("AO"), board.digitalOutputs};
    }
    return std::nullopt;
}

// A string_view need not end with a zero, so the length is passed along.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

/// True when the request names the channel as "DO5", "d5", "dio5" or "pin 5".
bool requestNames(const icu::UnicodeString& request, int channel) {
    UErrorCode status = U_ZERO_ERROR;
    // The word boundaries keep channel 1 from matching inside "do10" or "led1". The pattern is
    // lower case, so the request must be lowered before it gets here.
    const icu::UnicodeString pattern =
        unicode("\\b(dio|do|d|pin )" + std::to_string(channel) + "\\b");
    icu::RegexMatcher matcher(pattern, request, 0, status);
    // An error in the regex counts as "not named", so the problem is still reported.
    return U_SUCCESS(status) && matcher.find(status) && U_SUCCESS(status);
}

} // namespace

// The set yields its numbers in ascending order, so {10, 2} is listed as DO2 before DO10.
std::string AIKnowledge::channelList(std::string_view prefix, const std::set<int>& channels) {
    std::vector<std::string> names;
    for (const int n : channels) {
        names.push_back(std::string(prefix) + std::to_string(n));
    }
    return PlanText::joined(names);
}

std::optional<int>
AIKnowledge::outputChannel(std::string_view endpoint,
                           const std::set<std::string, std::less<>>& outputBlocks) {
    const auto parts = firstSplit(endpoint);
    if (!parts || !outputBlocks.contains(parts->first)) {
        return std::nullopt;
    }
    // The number is parsed with 64 bits and tested against the int range before the cast, so a
    // huge channel gives none instead of a wrong small number.
    const std::optional<std::int64_t> n = channelNumber(parts->second, "DO");
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

std::vector<std::string>
AIKnowledge::planPinProblems(const std::vector<ProjectPlan::Block>& blocks,
                             const std::vector<std::vector<std::string>>& wires,
                             std::string_view profile, const std::optional<std::string>& task) {
    const std::optional<BoardChannels> board = boardChannels(profile);
    if (!board) {
        return task ? schoolBoardPinProblems(blocks, wires, *task) : std::vector<std::string>{};
    }
    // The rules compare canonical names, while the message below shows the profile as it was
    // passed.
    const std::string canonical = PlcProfiles::shared().canonicalName(profile);
    std::vector<std::string> problems;
    for (const ProjectPlan::Block& block : blocks) {
        const auto rule = channelRule(block.type, canonical, *board);
        if (!rule) {
            continue;
        }
        // Settings, inversions and wire ends go into one set, so a pin that is both set and wired
        // is reported once. The order is that of text: "DO10" comes before "DO2".
        std::set<std::string> names;
        if (block.set) {
            for (const auto& entry : *block.set) {
                names.insert(entry.first);
            }
        }
        for (const std::string& name : block.inv.value_or(std::vector<std::string>{})) {
            names.insert(name);
        }
        // Every end of a wire counts here, not just the last one.
        for (const std::vector<std::string>& wire : wires) {
            for (const std::string& end : wire) {
                if (const auto parts = firstSplit(end); parts && parts->first == block.id) {
                    names.insert(std::string(parts->second));
                }
            }
        }
        for (const std::string& name : names) {
            const std::optional<std::int64_t> n = channelNumber(name, rule->first);
            // A name without a number after the prefix is no channel and passes. A number outside
            // the int range cannot be looked up and goes straight to the report.
            if (!n || (*n >= INT32_MIN && *n <= INT32_MAX &&
                       rule->second.contains(static_cast<int>(*n)))) {
                continue;
            }
            problems.push_back(block.id + "." + name + ": deska " + std::string(profile) +
                               " tenhle kanál nemá, použitelné jsou " +
                               channelList(rule->first, rule->second) + ".");
        }
    }
    return problems;
}

std::vector<std::string>
AIKnowledge::schoolBoardPinProblems(const std::vector<ProjectPlan::Block>& blocks,
                                    const std::vector<std::vector<std::string>>& wires,
                                    const std::string& task) {
    std::set<std::string, std::less<>> outputBlocks;
    for (const ProjectPlan::Block& block : blocks) {
        if (block.type == "8xDO") {
            outputBlocks.insert(block.id);
        }
    }
    std::set<int> used;
    for (const std::vector<std::string>& wire : wires) {
        // back() needs a non-empty wire. The last end is taken as the driven one.
        if (!wire.empty()) {
            if (const std::optional<int> n = outputChannel(wire.back(), outputBlocks)) {
                used.insert(*n);
            }
        }
    }
    icu::UnicodeString request = unicode(task);
    // The root locale makes the result independent of the system language. Both requestNames and
    // the word search below expect lower case.
    request.toLower(icu::Locale::getRoot());
    std::string lowered;
    request.toUTF8String(lowered);

    std::vector<std::string> problems;
    // These two channels are checked before the early return below, so a task about the display
    // does not excuse them.
    for (const int n : {0, 1}) {
        if (used.contains(n) && !requestNames(request, n)) {
            problems.push_back("DO" + std::to_string(n) +
                               " je na Braxu komunikace, použij DO4–DO6 (LED) nebo DO14–DO19.");
        }
    }
    // Diacritics are kept in this text, so the spelling with and without the háček is searched
    // for. Word beginnings also catch inflected forms.
    const bool aboutDisplay = lowered.find("displej") != std::string::npos ||
                              lowered.find("segment") != std::string::npos ||
                              lowered.find("tečk") != std::string::npos ||
                              lowered.find("teck") != std::string::npos;
    // An output on channel 9 counts like a task about the display. Wires to DO2 and DO9 therefore
    // give no line for DO2, while DO2 alone gives one unless the task names it.
    if (aboutDisplay || used.contains(9)) {
        return problems;
    }
    for (const int n : {2, 3, 7, 8, 10, 11, 12, 13}) {
        if (used.contains(n) && !requestNames(request, n)) {
            problems.push_back("DO" + std::to_string(n) +
                               " rozsvítí segment displeje, použij DO4–DO6 (LED) nebo DO14–DO19.");
        }
    }
    return problems;
}

} // namespace tarvik
