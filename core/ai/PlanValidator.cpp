/*
 * Checks plans against size limits and naming rules and gathers a message for what it finds. Both
 * problems functions fill a local Checks object and return its list; an empty list means no
 * objection. Sizes come before the walk through the names: an oversized single plan skips its
 * block ids, and a project over its totals returns at once. Names quoted in messages go through
 * shown, which shortens them and masks control characters.
 */
#include "ai/PlanValidator.h"

#include "ai/PlanText.h"

#include <algorithm>

namespace tarvik {

namespace {

// Counts the bytes that do not continue a UTF-8 character, so "čaj" gives 3 although it takes 4
// bytes. For valid UTF-8 this is the same measure firstCharacters uses.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

/// The name as a message shows it: control characters as "?", at most 40 characters.
std::string shown(std::string_view name) {
    std::string safe;
    for (const char c : PlanText::firstCharacters(name, 40)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // masked as control characters.
        const auto byte = static_cast<unsigned char>(c);
        safe += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return characterCount(name) > 40 ? safe + "…" : safe;
}

// Messages pile up in the order of the calls; no method removes one or ends the run, so a caller
// sees several problems at once.
class Checks {
public:
    void name(std::string_view kind, std::string_view text) {
        const bool control = std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F || c == '<' || c == '>';
        });
        // A name gets one message at most, and its length matters only once its characters are
        // acceptable. With the limit of 64, a name of 64 characters passes and one of 65 does not;
        // an empty name passes as well.
        if (control) {
            problems.push_back(std::string(kind) + " \"" + shown(text) +
                               "\" obsahuje řídicí znak nebo < či >.");
        } else if (characterCount(text) > PlanValidator::maxNameLength) {
            problems.push_back(std::string(kind) + " \"" + shown(text) + "\" je delší než " +
                               std::to_string(PlanValidator::maxNameLength) + " znaků.");
        }
    }

    void blocks(const std::vector<ProjectPlan::Block>& list) {
        for (const ProjectPlan::Block& block : list) {
            name("Id bloku", block.id);
            // Wire endpoints have the form "id.Pin", so a dot inside the id would blur where the
            // pin name starts. This message may come on top of one from name.
            if (block.id.find('.') != std::string::npos) {
                problems.push_back("Id bloku \"" + shown(block.id) + "\" obsahuje tečku.");
            }
        }
    }

    void sizes(std::string_view where, std::size_t blockCount, std::size_t wireCount) {
        if (blockCount > PlanValidator::maxPageBlocks) {
            problems.push_back(std::string(where) + " má " + std::to_string(blockCount) +
                               " bloků, nejvýš lze " +
                               std::to_string(PlanValidator::maxPageBlocks) + ".");
        }
        if (wireCount > PlanValidator::maxPageWires) {
            problems.push_back(std::string(where) + " má " + std::to_string(wireCount) +
                               " spojů, nejvýš lze " + std::to_string(PlanValidator::maxPageWires) +
                               ".");
        }
    }

    std::vector<std::string> problems;
};

} // namespace

std::vector<std::string> PlanValidator::problems(const ProjectPlan& plan) {
    Checks checks;
    checks.sizes("Plán", plan.blocks.size(), plan.wires.size());
    if (plan.name) {
        checks.name("Název plánu", *plan.name);
    }
    // Above the limit the size message is enough; walking the ids could add a message for each of
    // thousands of blocks.
    if (plan.blocks.size() <= maxPageBlocks) {
        checks.blocks(plan.blocks);
    }
    return checks.problems;
}

std::vector<std::string> PlanValidator::problems(const ProjectPlanSet& plan) {
    Checks checks;
    const std::size_t blocks = plan.blockCount();
    const std::size_t parts = plan.pages.size() + (plan.macros ? plan.macros->size() : 0);
    if (blocks > maxProjectBlocks) {
        checks.problems.push_back("Plán projektu má " + std::to_string(blocks) +
                                  " bloků, nejvýš lze " + std::to_string(maxProjectBlocks) + ".");
    }
    if (parts > maxPagesAndMacros) {
        checks.problems.push_back("Plán projektu má " + std::to_string(parts) +
                                  " listů a maker, nejvýš lze " +
                                  std::to_string(maxPagesAndMacros) + ".");
    }
    // Stopping here bounds the work below, after both totals have had their chance to be reported.
    // The later checks are still needed: a page of 1200 blocks fits the project's 5000 but not the
    // 1000 of a page.
    if (!checks.problems.empty()) {
        return checks.problems;
    }
    if (plan.name) {
        checks.name("Název plánu", *plan.name);
    }
    // value_or returns a temporary copy, which the range-for keeps alive for the whole loop; an
    // absent list counts as empty.
    for (const ProjectPlanSet::Macro& macro :
         plan.macros.value_or(std::vector<ProjectPlanSet::Macro>{})) {
        checks.name("Makro", macro.name);
        checks.sizes("Makro \"" + shown(macro.name) + "\"", macro.blocks.size(),
                     macro.wires.size());
        for (const auto* pins : {&macro.inputs, &macro.params, &macro.outputs}) {
            for (const ProjectPlanSet::Pin& pin :
                 pins->value_or(std::vector<ProjectPlanSet::Pin>{})) {
                checks.name("Pin", pin.name);
            }
        }
        checks.blocks(macro.blocks);
    }
    for (const ProjectPlanSet::Page& page : plan.pages) {
        checks.name("List", page.name);
        checks.sizes("List \"" + shown(page.name) + "\"", page.blocks.size(), page.wires.size());
        checks.blocks(page.blocks);
    }
    // Names to remove do not count toward parts, but they follow the same naming rules as pages
    // and share their label.
    for (const std::string& name : plan.remove.value_or(std::vector<std::string>{})) {
        checks.name("List", name);
    }
    return checks.problems;
}

} // namespace tarvik
