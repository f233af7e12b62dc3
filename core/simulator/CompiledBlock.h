#pragma once

#include "catalog/BlockDef.h"
#include "simulator/PinState.h"

#include <cstdint>

namespace tarvik {

struct CompiledBlock;

/// A behaviour's compiled form: runs one block from its CompiledBlock alone.
using Kernel = void (*)(const CompiledBlock&);

/// The forms of a behaviour for blocks whose data inputs are settled: each is a constant of
/// the `input` type or the first output of a block that is settled itself and gives that type,
/// so that the inputs hold values of that type with no error, whatever runs. Such a form reads
/// the inputs' payloads as they are, with no look at their types or errors. The behaviour
/// gives its first output the `output` type and raises no error of its own, so a settled
/// block's first output is settled too.
struct SettledKernels {
    Kernel anyInputs = nullptr;
    Kernel twoInputs = nullptr;
    /// The same forms, each going on to run the next block by its kernel: a run of settled
    /// blocks is one call, its blocks' forms jumping from one to the next.
    Kernel anyInputsOnward = nullptr;
    Kernel twoInputsOnward = nullptr;
    PinDataType input = PinDataType::any;
    PinDataType output = PinDataType::any;
};

/// The compiled forms of one behaviour: for any number of data inputs, and for exactly two,
/// by far the most common count, with the behaviour's loops unrolled.
struct Kernels {
    Kernel anyInputs = nullptr;
    Kernel twoInputs = nullptr;
    /// Empty (anyInputs nullptr) when the behaviour has none.
    SettledKernels settled;
    /// How many numbers the behaviour keeps from one run to the next (its BlockState keys).
    std::uint8_t cells = 0;
};

/// One input of a compiled block: where its state lies (the driving output, or for a constant
/// input the copy beside it) and its inverted mark.
struct CompiledOperand {
    const PinState* state = nullptr;
    PinState constant;
    bool inverted = false;
};

/// A block whose behaviour reads only its pins and its own memory and writes only its outputs,
/// reduced to its kernel and the addresses it reads and writes: a run of it touches neither the
/// module nor its pins, which lie apart on the heap, only this record, its operands, its cells
/// and its outputs.
struct CompiledBlock {
    Kernel kernel = nullptr;
    /// The "En" input, whose false value skips the block; nullptr when the block has none or
    /// it is a constant that is true.
    const CompiledOperand* enable = nullptr;
    /// The data inputs (every input after "En"), then one operand per label the behaviour
    /// reads by name, in its slot order; a named operand without state is a pin the block lacks.
    const CompiledOperand* operands = nullptr;
    PinState* outputs = nullptr;
    const PinDataType* outputTypes = nullptr;
    /// The behaviour's memory, Kernels::cells numbers; nullptr when it keeps none.
    std::int64_t* cells = nullptr;
    /// What the behaviour's settings reader took from the block's element.
    std::uint32_t settings = 0;
    /// The data inputs; the named operands follow them.
    std::uint16_t operandCount = 0;
    std::uint16_t outputCount = 0;
    /// The block's firmware call takes an enable, so a false region skips it.
    bool isP1 = false;
    /// How many blocks a call of `kernel` runs, this one first: more than one where the block
    /// begins a run of settled blocks, or lies in one, whose forms go on from one to the next.
    std::uint16_t runLength = 1;
};

} // namespace tarvik
