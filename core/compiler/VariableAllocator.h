#pragma once

#include "compiler/CompileContext.h"

namespace tarvik {

/// Gives every output of every flat block a place in the board's RAM: bits packed sixteen to an
/// int word, whole words for blocks that read or show a word of bits, longs and floats; "Yes"
/// blocks take the variables of their sources. Fills `alloc` and the counts `maxInt`,
/// `maxLong`, `maxFloat`. A bit that would land in an int word the bit operand cannot name
/// (256 or more) is a compile error.
class VariableAllocator {
public:
    static constexpr int intWords = 4096;
    static constexpr int longSlots = 1024;
    static constexpr int floatSlots = 1024;
    /// Bit operands name the word in 8 bits.
    static constexpr int bitWords = 256;

    static void allocate(CompileContext& context);
};

} // namespace tarvik
