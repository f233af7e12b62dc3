#include "simulator/LogicBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tarvik::LogicBlocks {

namespace {

/// Folds the data inputs, each exclusive-ored with its mark, into output 0; the first input
/// error fails the block.
template <bool start, bool (*combine)(bool, bool)> void gate(BlockContext& context) {
    bool result = start;
    for (int k = 0, count = context.dataInputCount(); k < count; ++k) {
        const BlockContext::Pin input = context.dataInput(k);
        if (input.state.error != 0) {
            context.fail(0, input.state.error);
            return;
        }
        result = combine(result, input.markedTruth());
    }
    context.setOutput(0, SimValue(result));
}

bool andOf(bool a, bool b) {
    return a && b;
}
bool orOf(bool a, bool b) {
    return a || b;
}
bool xorOf(bool a, bool b) {
    return a != b;
}

void notGate(BlockContext& context) {
    if (context.dataInputCount() == 0) {
        return;
    }
    const BlockContext::Pin input = context.dataInput(0);
    if (input.state.error != 0) {
        context.fail(0, input.state.error);
        return;
    }
    context.setOutput(0, SimValue(!input.markedTruth()));
}

/// Output i takes data input i as it is, value type and error code; only a marked bool is
/// negated.
void passThrough(BlockContext& context) {
    const int count = std::min(context.outputCount(), context.dataInputCount());
    for (int i = 0; i < count; ++i) {
        BlockContext::Pin input = context.dataInput(i);
        if (input.inverted && input.state.value.type() == PinDataType::boolean) {
            input.state.value = SimValue(!input.state.value.isTrue());
        }
        context.setOutput(i, input.state.value, input.state.error);
    }
}

enum RsPin { set, reset };

/// 1 when a set wins over a reset: PRIORITY_R absent, "", "0" or "False".
std::uint32_t rsSettings(const SimModule& block) {
    const std::string priority = block.node ? block.node->attribute("PRIORITY_R").value_or("") : "";
    return priority.empty() || priority == "0" || priority == "False" ? 1 : 0;
}

/// The flip-flop keeps its state in output 0; PRIORITY_R other than "", "0" or "False" lets a
/// reset win over a set.
void rsFlipFlop(BlockContext& context) {
    const bool held = context.outputCount() > 0 && context.output(0).value.isTrue();
    if (const std::uint8_t error = context.firstError({set, reset})) {
        context.setOutput(0, SimValue(held), error);
        return;
    }
    const bool s = context.readMarkedBool(set);
    const bool r = context.readMarkedBool(reset);
    const bool setWins = context.settings() != 0;
    context.setOutput(0, SimValue(setWins ? s || (held && !r) : !r && (s || held)));
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"And"}, gate<true, andOf>);
    registry.add({"Or"}, gate<false, orOf>);
    registry.add({"Xor"}, gate<false, xorOf>);
    registry.add({"Not"}, notGate);
    registry.add({"Yes", "Copy"}, passThrough);
    registry.add({"RS"}, rsFlipFlop, {"S", "R"}, rsSettings);
}

} // namespace tarvik::LogicBlocks
