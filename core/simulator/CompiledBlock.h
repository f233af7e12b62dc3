#pragma once

#include "catalog/BlockDef.h"
#include "simulator/PinState.h"

#include <cstdint>

namespace tarvik {

struct CompiledBlock;

/// A behaviour's compiled form: runs one block from its CompiledBlock alone.
using Kernel = void (*)(const CompiledBlock&);

/// The compiled forms of one behaviour: for any number of data inputs, and for exactly two,
/// by far the most common count, with the behaviour's loops unrolled.
struct Kernels {
    Kernel anyInputs = nullptr;
    Kernel twoInputs = nullptr;
};

/// One input of a compiled block: where its state lies (the driving output, or for a constant
/// input the copy beside it) and its inverted mark.
struct CompiledOperand {
    const PinState* state = nullptr;
    PinState constant;
    bool inverted = false;
};

/// A block whose behaviour reads only its data inputs and writes only its outputs, reduced to
/// its kernel and the addresses it reads and writes: a run of it touches neither the module
/// nor its pins, which lie apart on the heap, only this record, its operands and its outputs.
struct CompiledBlock {
    Kernel kernel = nullptr;
    /// The "En" input, whose false value skips the block; nullptr when the block has none or
    /// it is a constant that is true.
    const CompiledOperand* enable = nullptr;
    /// The data inputs: every input after "En".
    const CompiledOperand* operands = nullptr;
    PinState* outputs = nullptr;
    const PinDataType* outputTypes = nullptr;
    std::uint16_t operandCount = 0;
    std::uint16_t outputCount = 0;
    /// The block's firmware call takes an enable, so a false region skips it.
    bool isP1 = false;
};

} // namespace tarvik
