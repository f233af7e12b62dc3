#pragma once

// The two shapes most blocks that read only their data inputs share, written over the pins'
// interface (BlockContext or CompiledPins) for addCompilable. A reading says what a family
// takes from an input: `Reading::Value` and `Reading::of(pin)`.

#include "simulator/SimValue.h"

#include <utility>

namespace tarvik {

/// Folds the data inputs in order into output 0: the first input's reading is the start and
/// each later one is combined into it; no inputs give `empty` (as the reading's type); the
/// first input error fails the block.
template <typename Reading, auto combine, int empty = 0> struct FoldInputs {
    using Value = typename Reading::Value;
    // Inputs of the reading's type give output 0 of that type; no error arises here.
    static constexpr PinDataType inputType = pinTypeOf<Value>();
    static constexpr PinDataType outputType = inputType;

    template <typename Pins> static void run(Pins& pins) {
        auto result = static_cast<Value>(empty);
        // Unrolled, so that a kernel for a known input count runs straight through.
#pragma GCC unroll 2
        for (int k = 0, count = pins.dataInputCount(); k < count; ++k) {
            const auto input = pins.dataInput(k);
            if (input.state.error != 0) {
                pins.fail(0, input.state.error);
                return;
            }
            const Value value = Reading::of(input);
            result = k == 0 ? value : combine(result, value);
        }
        pins.setOutput(0, SimValue(result));
    }
};

/// Output 0 is `apply` of the first data input's reading; an input error fails the block, and
/// a block without data inputs is left as it is.
template <typename Reading, auto apply> struct MapFirstInput {
    static constexpr PinDataType inputType = pinTypeOf<typename Reading::Value>();
    static constexpr PinDataType outputType =
        pinTypeOf<decltype(apply(std::declval<typename Reading::Value>()))>();

    template <typename Pins> static void run(Pins& pins) {
        if (pins.dataInputCount() == 0) {
            return;
        }
        const auto input = pins.dataInput(0);
        if (input.state.error != 0) {
            pins.fail(0, input.state.error);
            return;
        }
        pins.setOutput(0, SimValue(apply(Reading::of(input))));
    }
};

} // namespace tarvik
