#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"
#include "compiler/OperandEncoder.h"
#include "compiler/PinValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik {

/// One block record being built: the header word and the operand words after it, with the
/// operand and output words of the block's pins taken from the compiler's tables.
class RecordWriter {
public:
    /// The header bit that says the enable input is the constant 1 and has no word.
    static constexpr std::uint16_t noEnable = 0x8000;
    static constexpr std::uint16_t bit14 = 0x4000;
    /// The count field, header bits 10-13.
    static constexpr std::uint16_t countMask = 0x3C00;
    static constexpr int countShift = 10;

    RecordWriter(CompileContext& context, const FlatModule& module, int functionId);

    CompileContext& context() { return m_context; }
    const FlatModule& module() const { return m_module; }
    std::span<const PinValue> inputPins() const { return m_inputs; }
    int inputCount() const { return static_cast<int>(m_inputs.size()); }
    int paramCount() const { return static_cast<int>(m_params.size()); }

    std::uint16_t header() const { return m_header; }
    void setHeader(std::uint16_t header) { m_header = header; }
    void addHeaderBits(std::uint16_t bits) {
        m_header = static_cast<std::uint16_t>(m_header | bits);
    }
    void word(std::uint16_t word) { m_words.push_back(word); }
    void insertWord(std::size_t index, std::uint16_t word);

    /// The word of an input or parameter pin; none when it equals `defaultValue` and `flag`
    /// went into the header instead (never for flag 0).
    std::optional<std::uint16_t> operand(int pin, bool isParam, std::uint16_t flag,
                                         int defaultValue);
    /// Appends the word of an input or parameter pin unless it was omitted.
    void input(int pin, std::uint16_t flag = 0, int defaultValue = 0);
    void param(int pin, std::uint16_t flag = 0, int defaultValue = 0);
    /// The enable input (input 0): omitted, with header bit 15, when it is the constant 1.
    void enable() { input(0, noEnable, 1); }

    /// The word of the variable of a named output; 0 when the output has none.
    std::uint16_t outputWord(std::string_view name) const;
    /// Appends the output words of the block's outputs, from `first` on, in order.
    void outputs(std::size_t first = 0);

    /// The header followed by the words, taken out of the writer: its last use.
    std::vector<std::uint16_t> record();

private:
    CompileContext& m_context;
    const FlatModule& m_module;
    OperandEncoder m_operands;
    std::span<const PinValue> m_inputs;
    std::span<const PinValue> m_params;
    std::uint16_t m_header;
    /// A place for the header, then the words.
    std::vector<std::uint16_t> m_words;
};

} // namespace tarvik
