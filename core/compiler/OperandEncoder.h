#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"
#include "compiler/PinValue.h"

#include <cstdint>
#include <optional>

namespace tarvik {

/// Chooses the operand word of one input or parameter pin: the variable a wire brings, a
/// project constant, a 14-bit immediate, or a float literal kept in the ROM float area (whose
/// table it keeps in the context).
class OperandEncoder {
public:
    /// The immediate range of an operand word.
    static constexpr int immediateMin = -8192;
    static constexpr int immediateMax = 8191;
    /// The marker of an immediate operand; 0xC000 alone is the number 0.
    static constexpr std::uint16_t immediateZero = 0xC000;
    static constexpr std::uint16_t romFloatBase = 0xB000;

    explicit OperandEncoder(CompileContext& context) : m_context(context) {}

    /// The word for pin `pin` of the block; none when the value equals `defaultValue` and the
    /// flag (not 0) was ORed into the header instead. `values` are those of the block's own
    /// element for the pin, nullptr when it has none.
    std::optional<std::uint16_t> operand(const FlatModule& module, int pin, bool isParam,
                                         const PinValue* values, std::uint16_t flag,
                                         int defaultValue, std::uint16_t& header);
    /// The operand of a float literal; equal bit patterns share one literal.
    std::uint16_t floatLiteral(float value);

    /// The immediate word of an integer in the immediate range.
    static std::uint16_t immediate(std::int64_t value);

private:
    CompileContext& m_context;
};

} // namespace tarvik
