#include "simulator/ComparatorBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledPins.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik::ComparatorBlocks {

namespace {

enum ComparePin { inA, inB, inHalfHyst };

/// Compares the last error-free A and B, so an input error keeps the last comparison on show,
/// marked with that error. The two widths differ only by the reads.
template <bool wide> struct Compare {
    enum Cell { lastA, lastB };
    static constexpr std::array<std::string_view, 2> labels = {"A", "B"};
    static constexpr std::array<std::string_view, 2> cellKeys = {"a", "b"};

    template <typename Pins> static void run(Pins& pins) {
        const auto a = pins.pin(inA);
        const auto b = pins.pin(inB);
        const std::uint8_t error = firstPinError(a, b);
        // As the typed reads take them: an absent pin reads 0.
        auto word = [](const auto& pin) -> std::int64_t {
            if (!pin) {
                return 0;
            }
            return wide ? pin->state.value.longValue() : pin->state.value.intValue();
        };
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (error == 0) {
            x = word(a);
            y = word(b);
            pins.setState(lastA, x);
            pins.setState(lastB, y);
        } else {
            x = pins.state(lastA);
            y = pins.state(lastB);
        }
        pins.setOutput(0, SimValue(x > y), error);
        pins.setOutput(1, SimValue(x == y), error);
        pins.setOutput(2, SimValue(x < y), error);
    }
};

constexpr std::int64_t above = 1;
constexpr std::int64_t inside = 2;
constexpr std::int64_t below = 4;

/// Inside the band the last side (above or below) stays set beside the band bit.
void hysteresis(BlockContext& context) {
    const std::uint8_t error = context.firstError({inA, inB, inHalfHyst});
    std::int64_t state = context.state("st");
    if (error == 0) {
        const std::int64_t x = context.readInt16(inA);
        const std::int64_t y = context.readInt16(inB);
        const std::int64_t h = context.readInt16(inHalfHyst);
        state = x > y + h ? above : x < y - h ? below : state | inside;
        context.setState("st", state);
    }
    context.setOutput(0, SimValue((state & above) != 0), error);
    context.setOutput(1, SimValue((state & inside) != 0), error);
    context.setOutput(2, SimValue((state & below) != 0), error);
}

enum RangePin { inX, inLow, inHigh };

/// L <= X < H; with L above H the range wraps around past the ends.
void inRange(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({inX, inLow, inHigh})) {
        context.fail(0, error);
        return;
    }
    const std::int32_t value = context.readInt32(inX);
    const std::int32_t l = context.readInt16(inLow);
    const std::int32_t h = context.readInt16(inHigh);
    const bool result = l <= h ? l <= value && value < h : value >= l || value < h;
    context.setOutput(0, SimValue(result));
}

/// The position (from 1) of the first parameter equal to the first data input, 0 for none.
/// Both sides compare as 32-bit integers; a parameter wired to a faulty output is skipped.
void multipleCompare(BlockContext& context) {
    if (context.dataInputCount() == 0) {
        return;
    }
    const BlockContext::Pin key = context.dataInput(0);
    if (key.state.error != 0) {
        context.fail(0, key.state.error);
        return;
    }
    const std::int32_t k = key.state.value.longValue();
    const PlcMemory* memory = context.sim().memory().get();
    const auto& params = context.block().params;
    std::int16_t match = 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const PinState candidate = params[i].value(memory);
        if (candidate.error == 0 && candidate.value.longValue() == k) {
            match = static_cast<std::int16_t>(i + 1);
            break;
        }
    }
    context.setOutput(0, SimValue(match));
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    addStateful<Compare<false>>(registry, {"Comparator"});
    addStateful<Compare<true>>(registry, {"LComparator"});
    registry.add({"HystComparator"}, hysteresis, {"A", "B", "HalfHyst"});
    registry.add({"InRange"}, inRange, {"X", "L", "H"});
    registry.add({"MCompare"}, multipleCompare);
}

} // namespace tarvik::ComparatorBlocks
