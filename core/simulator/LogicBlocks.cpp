#include "simulator/LogicBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledPins.h"
#include "simulator/DataInputBlocks.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tarvik::LogicBlocks {

namespace {

/// An input's truth exclusive-or its mark.
struct MarkedTruth {
    using Value = bool;
    template <typename Pin> static bool of(const Pin& pin) { return pin.markedTruth(); }
};

bool andOf(bool a, bool b) {
    return a && b;
}
bool orOf(bool a, bool b) {
    return a || b;
}
bool xorOf(bool a, bool b) {
    return a != b;
}
bool notOf(bool a) {
    return !a;
}

/// Output i takes data input i as it is, value type and error code; only a marked bool is
/// negated.
struct PassThrough {
    template <typename Pins> static void run(Pins& pins) {
        const int count = std::min(pins.outputCount(), pins.dataInputCount());
        for (int i = 0; i < count; ++i) {
            const auto input = pins.dataInput(i);
            PinState state = input.state;
            if (input.inverted && state.value.type() == PinDataType::boolean) {
                state.value = SimValue(!state.value.isTrue());
            }
            pins.setOutput(i, state.value, state.error);
        }
    }
};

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
    // The start of a fold is its first input, which is what each gate makes of its identity.
    addCompilable<FoldInputs<MarkedTruth, andOf, true>>(registry, {"And"});
    addCompilable<FoldInputs<MarkedTruth, orOf>>(registry, {"Or"});
    addCompilable<FoldInputs<MarkedTruth, xorOf>>(registry, {"Xor"});
    addCompilable<MapFirstInput<MarkedTruth, notOf>>(registry, {"Not"});
    addCompilable<PassThrough>(registry, {"Yes", "Copy"});
    registry.add({"RS"}, rsFlipFlop, {"S", "R"}, rsSettings);
}

} // namespace tarvik::LogicBlocks
