/*
 * Builds the system instruction for the model as plain text. systemPrompt joins sections in a
 * fixed order: introduction, profile with threads, board and block catalog, followed by the
 * channel map, worked examples and current project when they have content. blockCatalogText
 * filters the catalog, groups it by category and has pinListText write the pins of each block. The
 * block hints are parsed on first use and shared afterwards.
 */
#include "ai/AIKnowledge.h"

#include "ai/AIResources.h"
#include "ai/PlanText.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "compiler/BlockAvailability.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace tarvik {

namespace {

// Limit passed to firstCharacters for the help text of a pin.
constexpr std::size_t helpLength = 60;

/// The abbreviation up to its first character of a Unicode number class.
std::string stemOf(std::string_view abbr) {
    // "DI12" gives "DI", a leading digit gives an empty stem, and an abbreviation without a number
    // comes back whole. Reading by code point keeps a multi-byte character from being cut in half;
    // malformed bytes give a negative value and are passed over.
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(abbr.size());
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(abbr.data(), offset, length, c);
        if (c >= 0 && (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0) {
            return std::string(abbr.substr(0, static_cast<std::size_t>(start)));
        }
    }
    return std::string(abbr);
}

// Only ASCII digits count, and an empty text is no number. pinListText relies on the latter: a pin
// without a number never starts a run.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string typeLetter(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return "B";
    case PinDataType::integer:
        return "I";
    case PinDataType::longInt:
        return "L";
    case PinDataType::floating:
        return "F";
    default:
        return "?";
    }
}

} // namespace

// Types left out of the catalog text by exact name. blockCatalogText drops two more families by
// their prefix.
const std::set<std::string, std::less<>>& AIKnowledge::hiddenBlockTypes() {
    static const std::set<std::string, std::less<>> types{
        "Macro",    "Macro IO",     "P3Menu",        "Terminal",       "Logger",
        "Results",  "IQRF",         "UserComm",      "StepDriver",     "IRC",
        "SaveData", "StoreIntData", "StoreLongData", "StoreFloatData", "ReadDallas"};
    return types;
}

const std::map<std::string, std::string, std::less<>>& AIKnowledge::blockHints() {
    // The lambda runs on the first call only. If reading or parsing throws, the static stays
    // uninitialised and the next call tries again.
    static const std::map<std::string, std::string, std::less<>> hints = [] {
        std::map<std::string, std::string, std::less<>> table;
        const nlohmann::json json = nlohmann::json::parse(AIResources::text("block-hints.json"));
        for (const auto& [type, hint] : json.items()) {
            table.emplace(type, hint.get<std::string>());
        }
        return table;
    }();
    return hints;
}

// The profile keys are built from the number: thread 2 reads "Thread2Name" and "Thread2Interval".
// With neither present the result is "Thread 2 (100 ms)".
std::string AIKnowledge::threadDescription(int thread, std::string_view profile) {
    const std::string prefix = "Thread" + std::to_string(thread);
    const PlcProfiles& profiles = PlcProfiles::shared();
    return profiles.value(prefix + "Name", profile).value_or("Thread " + std::to_string(thread)) +
           " (" + profiles.value(prefix + "Interval", profile).value_or("100") + " ms)";
}

std::string AIKnowledge::threadSummary(std::string_view profile) {
    // A missing or unreadable count gives 4, and zero or a negative one is raised to 1, so at
    // least one thread is listed.
    const std::optional<std::int64_t> value =
        PlanText::signedDecimal(PlcProfiles::shared().value("Threads", profile).value_or("4"));
    const std::int64_t count = value ? std::max<std::int64_t>(*value, 1) : 4;
    std::vector<std::string> threads;
    for (int n = 1; n <= count; ++n) {
        threads.push_back(threadDescription(n, profile));
    }
    return PlanText::joined(threads);
}

// Writes the pins of one kind, folding neighbours that differ only in their number into one item.
// Eight boolean outputs DO0 to DO7 become "DO0…DO7:B". The type, default and help of a folded item
// come from its first pin.
std::string AIKnowledge::pinListText(const BlockDef& def, PinKind kind,
                                     std::string_view canonicalProfile) {
    // The pointers refer into def.pins and are used only within this call.
    std::vector<const PinDef*> pins;
    for (const PinDef& pin : def.pins) {
        if (pin.kind == kind) {
            pins.push_back(&pin);
        }
    }
    std::vector<std::string> items;
    for (std::size_t i = 0; i < pins.size();) {
        const PinDef& pin = *pins[i];
        const std::string stem = stemOf(pin.abbr);
        std::size_t last = i;
        if (!stem.empty() && allDigits(std::string_view(pin.abbr).substr(stem.size()))) {
            // The run grows while the next pin has the same stem, nothing but digits after it and
            // the same data type. Pins of another kind were filtered out before, so they do not
            // break a run.
            while (last + 1 < pins.size()) {
                const PinDef& next = *pins[last + 1];
                if (!next.abbr.starts_with(stem) ||
                    !allDigits(std::string_view(next.abbr).substr(stem.size())) ||
                    next.type != pin.type) {
                    break;
                }
                ++last;
            }
        }
        // A variable pin stands for an open series, so an abbreviation "X" is written as "X0…Xn".
        // This form wins over a folded run.
        std::string item = pin.variable ? pin.abbr + "0…" + pin.abbr + "n"
                           : last > i   ? pin.abbr + "…" + pins[last]->abbr
                                        : pin.abbr;
        item += ":" + typeLetter(pin.type);
        if (kind == PinKind::input) {
            item += "=" + pin.initialValue();
        } else if (kind == PinKind::parameter) {
            // A default set for this board goes before the catalog's initial value, so the model
            // sees the value that belongs to the canonical profile.
            const std::optional<int> board = boardPinDefault(def.type, pin.abbr, canonicalProfile);
            item += "=" + (board ? std::to_string(*board) : pin.initialValue());
        }
        if (!pin.help.empty() && pin.abbr != "En") {
            item += " (" + PlanText::firstCharacters(pin.help, helpLength) + ")";
        }
        items.push_back(std::move(item));
        // Continues behind the folded run. last is never less than i, so the loop moves on by at
        // least one pin.
        i = last + 1;
    }
    return PlanText::joined(items);
}

std::map<std::string, std::vector<BlockDef>>
AIKnowledge::blocksByCategory(const std::vector<BlockDef>& blocks) {
    std::map<std::string, std::vector<BlockDef>> groups;
    for (const BlockDef& def : blocks) {
        // Blocks without a category share the group "Ostatní". The order within a group stays that
        // of the input.
        groups[def.category.empty() ? std::string("Ostatní") : def.category].push_back(def);
    }
    return groups;
}

std::string AIKnowledge::blockCatalogText(std::string_view profile, const BlockCatalog& catalog) {
    const std::string canonical = PlcProfiles::shared().canonicalName(profile);
    std::vector<BlockDef> kept;
    // hiddenBlockTypes, the two prefixes and the availability in the profile must all let a block
    // through. Availability is asked with the profile as passed, the pin defaults below with the
    // canonical name.
    for (BlockDef& def : catalog.allBlocks()) {
        if (!hiddenBlockTypes().contains(def.type) && !def.type.starts_with("Q7N") &&
            !def.type.starts_with("IIC_") && BlockAvailability::isAvailable(def, profile)) {
            kept.push_back(std::move(def));
        }
    }
    // std::map orders the categories, and std::string compares bytes, which for UTF-8 is
    // code-point order.
    std::vector<std::string> lines;
    for (auto& [category, group] : blocksByCategory(kept)) {
        // The stable sort keeps the catalog order of blocks that share a type.
        std::stable_sort(group.begin(), group.end(),
                         [](const BlockDef& a, const BlockDef& b) { return a.type < b.type; });
        lines.push_back("## " + category);
        for (const BlockDef& def : group) {
            // One line reads "type – title; in: …; par: …; out: … ⟶ hint". The description stands
            // in for an empty title, and a kind without pins leaves out its label too.
            std::string line = def.type + " – " + (def.title.empty() ? def.description : def.title);
            for (const auto& [kind, label] :
                 {std::pair{PinKind::input, "; in: "}, std::pair{PinKind::parameter, "; par: "},
                  std::pair{PinKind::output, "; out: "}}) {
                const std::string pins = pinListText(def, kind, canonical);
                if (!pins.empty()) {
                    line += label + pins;
                }
            }
            if (const auto hint = blockHints().find(def.type); hint != blockHints().end()) {
                line += " ⟶ " + hint->second;
            }
            lines.push_back(std::move(line));
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::string AIKnowledge::systemPrompt(std::string_view profile, std::string_view task,
                                      const std::optional<ProjectPlan>& page,
                                      const std::optional<ProjectPlanSet>& project,
                                      std::size_t exampleCount) {
    // These four sections are present in every prompt. An exception from reading the introduction
    // or the hints passes to the caller.
    std::vector<std::string> sections{
        AIResources::text("introduction.txt"),
        "Profil PLC: " + std::string(profile) + ". Vlákna: " + threadSummary(profile) + ".",
        boardDescription(profile),
        "# Katalog bloků (zkratka:typ=výchozí (popis))\n" +
            blockCatalogText(profile, BlockCatalog::shared()),
    };
    // An empty map is skipped so that no blank section ends up in the prompt.
    if (std::string map = channelMapSection(profile); !map.empty()) {
        sections.push_back(std::move(map));
    }
    // The count is an upper limit; with 0 nothing is chosen and the section is left out.
    const std::vector<Example> chosen = chooseExamples(task, exampleCount, examples());
    if (!chosen.empty()) {
        sections.push_back(examplesSection(profile, chosen));
    }
    // The whole project goes before the single page. The page is used only when the project is
    // absent or has no blocks, so the same blocks are not sent twice.
    if (project && project->blockCount() > 0) {
        sections.push_back("# Aktuální projekt uživatele (všechny listy a makra)\n" +
                           project->jsonText());
    } else if (page && !page->blocks.empty()) {
        sections.push_back("# Aktuální projekt uživatele\n" + page->jsonText());
    }
    std::string prompt;
    for (const std::string& section : sections) {
        prompt += (prompt.empty() ? "" : "\n\n") + section;
    }
    return prompt;
}

} // namespace tarvik
