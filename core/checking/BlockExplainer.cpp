/*
 * Builds the readable explanation of one block: what it does, where each input comes from, where
 * each output goes, when it runs and, if live values are given, what its outputs hold now.
 * explain() sets up the project facts and a context for the block, then fills the explanation part
 * by part through the helpers above it. Everything is read from that one snapshot of the project,
 * and an unknown block id gives no explanation at all.
 */
#include "checking/BlockExplainer.h"

#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"
#include "checking/BlockSummary.h"
#include "checking/ExplainContext.h"
#include "checking/ProjectFacts.h"
#include "comm/LiveValues.h"

#include <algorithm>

namespace tarvik {

namespace {

// Adds at most one line: a warning for a fixed 0, or the condition when En has a source. An En
// fixed to another value adds nothing, as it does not limit the block.
void addEnableLine(const ExplainContext& b, std::vector<std::string>& summary) {
    if (b.type == "If" || b.type == "Switch") {
        return;
    }
    const auto enable = ExplainContext::pinIndex("En", b.pins.inputs);
    if (!enable) {
        return;
    }
    // `enable` is a position in the vector, whereas the look-ups below take the pin's own index,
    // the number wires store.
    const ResolvedPin& pin = b.pins.inputs[*enable];
    const std::optional<double> value = b.facts.constantValue(b.block, pin.index, false);
    if (value && *value == 0.0) {
        summary.push_back("⚠︎ Vstup En je pevně 0 – blok se nikdy neprovede.");
    } else if (b.facts.source(b.block, pin.index, false)) {
        summary.push_back("Provádí se jen když je En = 1 (" +
                          b.facts.sourceText(b.block, pin.index, false) + ").");
    }
}

std::string targetText(const ExplainContext& b, const ProjectFacts::Consumer& target) {
    const ResolvedPins pins = b.facts.resolvedPins(target.module);
    const std::vector<ResolvedPin>& side = target.isParam ? pins.params : pins.inputs;
    // The wire's number is matched against each pin's index instead of being used as a position;
    // if no pin has it, the bare number serves as the label.
    const auto pin = std::find_if(side.begin(), side.end(), [&](const ResolvedPin& candidate) {
        return candidate.index == target.index;
    });
    const std::string label = pin != side.end() ? pin->label : std::to_string(target.index);
    const std::string type = b.facts.typeName(target.module);
    const std::string channel = b.facts.board().channelDescription(type, label);
    // A PLC output is described by its channel first, with the block's name in brackets; other
    // targets read as "name.pin".
    if (type == "8xDO") {
        return "výstup PLC " + channel + " (" + target.module.name() + ")";
    }
    return target.module.name() + "." + channel;
}

std::string timingText(const ExplainContext& b) {
    // A page whose name starts with '*' belongs to a macro, which runs where it is inserted, so no
    // thread or order is given.
    if (b.block.page().starts_with('*')) {
        return "Je součástí makra – provádí se tam, kde je makro vloženo.";
    }
    const std::string interval = ExplainContext::integerText(b.thread.interval);
    const std::string order = std::to_string(b.block.node->intAttribute("ORDER").value_or(0));
    if (b.thread.name == "Idle") {
        return "Vlákno „Idle“ (v simulaci každých " + interval +
               " ms, na skutečném Braxu co nejrychleji), pořadí " + order + ".";
    }
    return "Vlákno „" + b.thread.name + "“ (každých " + interval + " ms), pořadí " + order + ".";
}

} // namespace

std::optional<BlockExplanation> BlockExplainer::explain(std::int64_t moduleID, QvnProject project,
                                                        const LiveValues* live) {
    const ProjectFacts facts(std::move(project), BlockCatalog::shared(), PlcProfiles::shared());
    const std::optional<QvnModule> block = facts.module(moduleID);
    if (!block) {
        return std::nullopt;
    }
    const ExplainContext b(facts, *block);
    BlockExplanation explanation;
    explanation.summary = blockSummary(b);
    addEnableLine(b, explanation.summary);
    // Parameters follow the inputs in the same list.
    for (const bool isParam : {false, true}) {
        for (const ResolvedPin& pin : isParam ? b.pins.params : b.pins.inputs) {
            explanation.inputs.push_back(
                {b.channelText(pin), facts.sourceText(b.block, pin.index, isParam)});
        }
    }
    for (const ResolvedPin& pin : b.pins.outputs) {
        BlockExplanation::Output output{b.channelText(pin), {}};
        for (const ProjectFacts::Consumer& target : facts.consumers(b.block, pin.index)) {
            output.to.push_back(targetText(b, target));
        }
        explanation.outputs.push_back(std::move(output));
    }
    explanation.timing = timingText(b);
    if (live != nullptr) {
        for (const ResolvedPin& pin : b.pins.outputs) {
            // Outputs without a live value are left out, so this list can be shorter than the
            // outputs.
            if (const std::optional<PinState> state = live->outputValue(b.block.id(), pin.index)) {
                std::string line = b.channelText(pin) + " = " + state->value.description();
                if (state->error != 0) {
                    line += " (chyba " + std::to_string(state->error) + ")";
                }
                explanation.live.push_back(std::move(line));
            }
        }
    }
    // A block without a definition still gets a title, with "?" in place of the type's title.
    explanation.title =
        b.name + " – " + (b.definition != nullptr ? b.definition->title : std::string("?"));
    return explanation;
}

} // namespace tarvik
