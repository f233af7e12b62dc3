#include "simulator/SwitchBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <cstdint>
#include <optional>

namespace tarvik::SwitchBlocks {

namespace {

/// Output n becomes the value converted to the type the output declares.
void route(BlockContext& context, int n, const SimValue& value, std::uint8_t error) {
    if (n >= 0 && n < context.outputCount()) {
        context.setOutput(
            n, value.converted(context.block().outputTypes[static_cast<std::size_t>(n)]), error);
    }
}

/// A bool selector between data input 1 (false) and 2 (true); any input error fails it.
void switch2(BlockContext& context) {
    if (context.dataInputCount() < 3) {
        return;
    }
    const BlockContext::Pin inputs[3] = {context.dataInput(0), context.dataInput(1),
                                         context.dataInput(2)};
    for (const BlockContext::Pin& input : inputs) {
        if (input.state.error != 0) {
            context.fail(0, input.state.error);
            return;
        }
    }
    route(context, 0, inputs[inputs[0].state.value.isTrue() ? 2 : 1].state.value, 0);
}

/// Selector s picks data input s + 1 with its error; out of range gives the int 0.
void switch8(BlockContext& context) {
    if (context.dataInputCount() == 0) {
        return;
    }
    const BlockContext::Pin selector = context.dataInput(0);
    if (selector.state.error != 0) {
        context.fail(0, selector.state.error);
        return;
    }
    const int s = selector.state.value.intValue();
    if (s >= 0 && s <= 7 && s + 1 < context.dataInputCount()) {
        const BlockContext::Pin chosen = context.dataInput(s + 1);
        route(context, 0, chosen.state.value, chosen.state.error);
        return;
    }
    context.setOutput(0, SimValue(std::int16_t{0}));
}

/// The input named "Sw" selects among the inputs after it; out of range gives the zero of the
/// output's type.
void indexedSwitch(BlockContext& context) {
    const SimModule& block = context.block();
    const SimInput* sw = block.namedPins.empty() ? nullptr : block.namedPins.front();
    // "Sw" counts only as an input: a parameter of that name selects nothing.
    std::size_t at = 0;
    while (at < block.inputs.size() && &block.inputs[at] != sw) {
        ++at;
    }
    if (at == block.inputs.size()) {
        return;
    }
    const PinState selector = sw->value(context.sim().memory().get());
    if (selector.error != 0) {
        context.fail(0, selector.error);
        return;
    }
    const int s = selector.value.intValue();
    const std::size_t values = block.inputs.size() - at - 1;
    if (s >= 0 && static_cast<std::size_t>(s) < values) {
        const PinState chosen =
            block.inputs[at + 1 + static_cast<std::size_t>(s)].value(context.sim().memory().get());
        route(context, 0, chosen.value, chosen.error);
        return;
    }
    if (context.outputCount() > 0) {
        context.setOutput(0, SimValue::zero(block.outputTypes.front()));
    }
}

/// The value goes to the output the index names; the other outputs keep theirs.
void demultiplex(BlockContext& context) {
    if (context.dataInputCount() < 2) {
        return;
    }
    const BlockContext::Pin value = context.dataInput(1);
    const BlockContext::Pin index = context.dataInput(0);
    if (value.state.error != 0 || index.state.error != 0) {
        return;
    }
    route(context, index.state.value.intValue(), value.state.value, 0);
}

/// The last data input, or none when there is no data input or it carries an error.
std::optional<SimValue> valueToSet(const BlockContext& context) {
    if (context.dataInputCount() == 0) {
        return std::nullopt;
    }
    const BlockContext::Pin value = context.dataInput(context.dataInputCount() - 1);
    if (value.state.error != 0) {
        return std::nullopt;
    }
    return value.state.value;
}

/// Writes the value into every target its parameters name; constants take nothing.
void setAll(BlockContext& context) {
    const auto value = valueToSet(context);
    if (!value) {
        return;
    }
    for (const SimInput& target : context.block().params) {
        context.sim().store(*value, target);
    }
}

/// Writes the value into the one parameter data input 0 names.
void setIndexed(BlockContext& context) {
    const auto value = valueToSet(context);
    if (!value) {
        return;
    }
    int index = -1;
    if (context.dataInputCount() >= 2) {
        const BlockContext::Pin input = context.dataInput(0);
        if (input.state.error == 0) {
            index = input.state.value.intValue();
        }
    }
    const auto& params = context.block().params;
    if (index >= 0 && static_cast<std::size_t>(index) < params.size()) {
        context.sim().store(*value, params[static_cast<std::size_t>(index)]);
    }
}

enum MovePin { trigger, moved };

/// Samples X on each rising edge of Tr; a faulty Tr leaves even the edge memory alone.
void move(BlockContext& context) {
    if (context.firstError({trigger}) != 0) {
        return;
    }
    if (!context.risingEdge(context.readBool(trigger), "prev")) {
        return;
    }
    if (context.firstError({moved}) != 0) {
        return;
    }
    context.setOutput(0, SimValue(context.readInt16(moved)));
}

enum TriggerPin { watched };

/// True for one run after X changed; never in the first run.
void changeDetector(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({watched})) {
        context.fail(0, error);
        return;
    }
    const std::int64_t x = context.readInt16(watched);
    context.setOutput(0, SimValue(context.state("seen") == 1 && context.state("last") != x));
    context.setState("last", x);
    context.setState("seen", 1);
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"Switch2"}, switch2);
    registry.add({"Switch8"}, switch8);
    registry.add({"ISwitch", "LSwitch", "FSwitch"}, indexedSwitch, {"Sw"});
    registry.add({"IDemux", "LDemux", "FDemux"}, demultiplex);
    registry.add({"Set"}, setAll);
    registry.add({"SetIdx"}, setIndexed);
    registry.add({"Move"}, move, {"Tr", "X"});
    registry.add({"Trigger"}, changeDetector, {"X"});
}

} // namespace tarvik::SwitchBlocks
