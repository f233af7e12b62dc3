/*
 * Builds one block record: place 0 of the vector is held for the header, and operand and output
 * words are appended behind it in the order the encoder asks for them. An operand can go into a
 * header bit instead of a word, so the header may change until record() stores it and moves the
 * vector out.
 */
#include "compiler/RecordWriter.h"

#include "compiler/BlockOutputs.h"

#include <algorithm>
#include <utility>

namespace tarvik {

// The module lists the input values first and the parameter values right behind them. m_params is
// cut out with the size of m_inputs, so m_inputs must stay declared before it.
RecordWriter::RecordWriter(CompileContext& context, const FlatModule& module, int functionId)
    : m_context(context), m_module(module), m_operands(context),
      m_inputs(module.pinValues().first(module.pinCount(PinKind::input))),
      m_params(module.pinValues().subspan(m_inputs.size(), module.pinCount(PinKind::parameter))),
      m_header(static_cast<std::uint16_t>(functionId)) {
    // Room for the header, a word per pin and a few more, so that most records allocate once;
    // the header's place is kept first, so that the record leaves the writer as it is.
    m_words.reserve(m_inputs.size() + m_params.size() + 9);
    m_words.push_back(0);
}

void RecordWriter::insertWord(std::size_t index, std::uint16_t word) {
    // Index 0 is the place right after the header, and an index past the end appends. With a
    // header and three words, index 1 inserts at vector place 2 and index 9 at place 4.
    const std::size_t at = 1 + std::min(index, m_words.size() - 1);
    m_words.insert(m_words.begin() + static_cast<std::ptrdiff_t>(at), word);
}

std::optional<std::uint16_t> RecordWriter::operand(int pin, bool isParam, std::uint16_t flag,
                                                   int defaultValue) {
    const std::span<const PinValue> pins = isParam ? m_params : m_inputs;
    const PinValue* values = pin >= 0 && pin < static_cast<int>(pins.size())
                                 ? &pins[static_cast<std::size_t>(pin)]
                                 : nullptr;
    return m_operands.operand(m_module, pin, isParam, values, flag, defaultValue, m_header);
}

void RecordWriter::input(int pin, std::uint16_t flag, int defaultValue) {
    if (auto w = operand(pin, false, flag, defaultValue)) {
        word(*w);
    }
}

void RecordWriter::param(int pin, std::uint16_t flag, int defaultValue) {
    if (auto w = operand(pin, true, flag, defaultValue)) {
        word(*w);
    }
}

std::uint16_t RecordWriter::outputWord(std::string_view name) const {
    const std::optional<VarRef> ref = m_context.variable(m_module, name);
    return ref ? ref->operand() : 0;
}

void RecordWriter::outputs(std::size_t first) {
    const std::vector<BlockOutputs::Output>& list = BlockOutputs(m_context).outputs(m_module);
    for (std::size_t i = first; i < list.size(); ++i) {
        word(outputWord(list[i].name));
    }
}

std::vector<std::uint16_t> RecordWriter::record() {
    m_words.front() = m_header;
    return std::move(m_words);
}

} // namespace tarvik
