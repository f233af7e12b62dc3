/*
 * Builds whole records for blocks whose words depend on their attributes and on how many pins they
 * have. Each encoder sets up a RecordWriter, appends words in the order its block type needs and
 * returns the finished vector, so the order of the calls is the layout of the record. Operands at
 * their default and small counts may end up in header bits instead of words. Errors and warnings
 * go to the context while a record is returned all the same, so the result alone does not tell
 * whether encoding succeeded.
 */
#include "compiler/SpecialEncoders.h"

#include "CzechNoun.h"
#include "compiler/BlockAttributes.h"
#include "compiler/BlockOutput.h"
#include "compiler/OperandEncoder.h"
#include "compiler/RecordWriter.h"
#include "project/XmlNode.h"

#include <algorithm>

namespace tarvik::SpecialEncoders {

namespace {

// Keeps the low 16 bits in two's complement, so -1 becomes 0xFFFF and 65536 becomes 0.
std::uint16_t low16(std::int64_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF);
}

/// A count ORed into the immediate marker, as the boards read counts kept in attributes.
std::uint16_t markedCount(std::int64_t value) {
    return static_cast<std::uint16_t>(OperandEncoder::immediateZero | low16(value));
}

/// A count in the header's count field when it fits there, else as a plain word.
void count(RecordWriter& record, std::int64_t value, bool inHeader) {
    if (inHeader) {
        // The caller must have checked the range: the field has four bits, and 16 would spill into
        // header bit 14.
        record.addHeaderBits(static_cast<std::uint16_t>(value << RecordWriter::countShift));
    } else {
        record.word(low16(value));
    }
}

std::int64_t intAttribute(const FlatModule& module, std::string_view name, std::int64_t fallback) {
    return module.module().node->intAttribute(name).value_or(fallback);
}

/// The blocks whose reader takes exactly as many operands as the record's count says.
bool countMustMatch(std::string_view type) {
    return type == "MCompare" || type == "Set";
}

/// A matrix dimension: 1 when absent, 0 when not positive.
std::int64_t dimension(const FlatModule& module, std::string_view name) {
    return std::max<std::int64_t>(intAttribute(module, name, 1), 0);
}

/// Matrix rows and columns as the board reads them: 14-bit counts.
constexpr std::int64_t maxDimension = 0x3FFF;

} // namespace

// Five of the types share function id 82; the flag, which becomes header bit 14, sets "Set" apart
// from the indexed and demultiplexing ones.
const std::map<std::string, CountedType, std::less<>>& countedBlocks() {
    static const std::map<std::string, CountedType, std::less<>> table = {
        {"MCompare", {78, false}}, {"Set", {82, false}},   {"SetIdx", {82, true}},
        {"LDemux", {82, true}},    {"IDemux", {82, true}}, {"FDemux", {82, true}},
    };
    return table;
}

std::uint16_t attributeWord(const CompileContext& context, const QvnModule& module,
                            std::string_view attribute, std::int64_t defaultValue) {
    // For "LENGTH" this looks up "LENGTH_CONSTANT_ID". An id of "-1" means no constant is chosen,
    // and an id the context does not know falls back to the integer attribute as well. A
    // constant's word is returned as it is stored, without adding the immediate marker.
    const std::string idName = std::string(attribute) + "_CONSTANT_ID";
    if (auto id = module.node->attribute(idName); id && *id != "-1") {
        auto constant = context.constants.find(*id);
        if (constant != context.constants.end()) {
            return constant->second;
        }
    }
    return markedCount(module.node->intAttribute(attribute).value_or(defaultValue));
}

std::vector<std::uint16_t> countedRecord(CompileContext& context, const FlatModule& module,
                                         int functionId, bool flag) {
    RecordWriter record(context, module, functionId);
    record.enable();
    const std::string_view type = module.type();
    const bool fourByDefault =
        type == "LDemux" || type == "IDemux" || type == "FDemux" || type == "MCompare";
    // Without the attribute, the count is 4 for the demultiplexers and "MCompare"; for the others
    // it is the larger of the parameter and output pin counts.
    const std::int64_t d = intAttribute(
        module, "INPUT_COUNT",
        fourByDefault ? 4
                      : std::max<std::int64_t>(
                            record.paramCount(),
                            static_cast<std::int64_t>(module.module().outputPins().size())));
    // Counts 1 to 15 go into the header, 5 as 0x1400. Other values leave the field at zero and
    // follow as a word ahead of the operands.
    count(record, d, d >= 1 && d <= 15);
    for (int i = 1; i < record.inputCount(); ++i) {
        record.input(i);
    }
    // "MCompare" asks for at least as many parameters as its count. With a count of 4 and three
    // parameters, m is 4 and the last call asks for a pin the block lacks; with five parameters, m
    // is 5 and the mismatch below is reported.
    const std::int64_t m =
        type == "MCompare" ? std::max<std::int64_t>(d, record.paramCount()) : record.paramCount();
    if (countMustMatch(type) && m != d) {
        constexpr CzechNoun valueNoun{"hodnotu", "hodnoty", "hodnot"};
        context.errors.push_back(module.label() + ": blok zapisuje " + valueNoun.counted(m) +
                                 ", ale jeho počet vstupů je " + std::to_string(d));
    }
    for (std::int64_t i = 0; i < m; ++i) {
        record.param(static_cast<int>(i));
    }
    record.outputs();
    if (flag) {
        record.addHeaderBits(RecordWriter::bit14);
    }
    return record.record();
}

std::vector<std::uint16_t> pinBankRecord(CompileContext& context, const FlatModule& module,
                                         int functionId) {
    // The count bits hold pins - 8 as a 5-bit two's-complement number.
    constexpr std::int64_t maxPins = 31;
    RecordWriter record(context, module, functionId);
    record.enable();
    const std::int64_t n = intAttribute(module, "PIN_COUNT", 8);
    if (n < 0 || n > maxPins) {
        // The record ends after the enable input here, since the count could not be told apart
        // from another one in five bits.
        context.errors.push_back(module.label() + ": počet pinů " + std::to_string(n) +
                                 " je mimo rozsah 0 až " + std::to_string(maxPins));
        return record.record();
    }
    const std::int64_t hidden = module.module().node->numberAttribute("HIDDEN_PIN_MASK", 0);
    // Counts inputs apart from pins, because a hidden pin uses up a place in the record but no
    // input. Four pins with mask 0x2 give input 1, the constant 0, input 2 and input 3.
    int next = 1;
    for (std::int64_t j = 0; j < n; ++j) {
        if (j < 64 && ((static_cast<std::uint64_t>(hidden) >> j) & 1u) != 0) {
            // A hidden pin is the constant 0 and takes no input.
            record.word(OperandEncoder::immediateZero);
        } else {
            record.input(next++);
        }
    }
    if (n != 8) {
        // Adding 24 modulo 32 is the same as subtracting 8, without a negative value to shift.
        // Four pins give 28 and header bits 0x7000, ten pins give 2 and 0x0800. The field takes in
        // bit 14, so it is one bit wider than countMask.
        record.addHeaderBits(
            static_cast<std::uint16_t>(((n + 24) % 32) << RecordWriter::countShift));
    }
    return record.record();
}

std::vector<std::uint16_t> copyRecord(CompileContext& context, const FlatModule& module,
                                      int functionId) {
    RecordWriter record(context, module, functionId);
    record.enable();
    const int inputs = record.inputCount();
    const int c = std::max(inputs - 1, 0);
    // Input 0 is the enable input, so 2 to 16 inputs mean counts of 1 to 15, which fit the header
    // field.
    count(record, c, inputs >= 2 && inputs <= 16);
    for (int j = 0; j < c; ++j) {
        record.input(j + 1);
        // Each input is followed at once by its own output. An output without a variable still
        // gets a word, 0, which keeps the pairs in step.
        record.word(record.outputWord(visibleOutputName(j)));
    }
    return record.record();
}

std::vector<std::uint16_t> userCommRecord(CompileContext& context, const FlatModule& module,
                                          int functionId) {
    RecordWriter record(context, module, functionId);
    record.enable();
    const int inputs = record.inputCount();
    // The count covers the inputs after the enable input; the parameters written first are not
    // part of it.
    count(record, std::max(inputs - 1, 0), inputs >= 2 && inputs <= 16);
    for (int i = 0; i < record.paramCount(); ++i) {
        record.param(i);
    }
    for (int i = 1; i < inputs; ++i) {
        record.input(i);
    }
    record.outputs();
    return record.record();
}

std::vector<std::uint16_t> meanRecord(CompileContext& context, const FlatModule& module,
                                      int functionId) {
    RecordWriter record(context, module, functionId);
    record.enable();
    record.input(1);
    record.input(2);
    const int slots = BlockAttributes::bufferLength(module.module());
    // With visible pins the length is parameter 0, and flag 0 keeps it as a word even when it
    // equals the default 12. Otherwise the slot count itself becomes the immediate.
    const std::uint16_t length =
        module.module().optionFlag("PINS_VISIBLE")
            ? record.operand(0, true, 0, 12).value_or(OperandEncoder::immediateZero)
            : markedCount(slots);
    record.word(length);
    // The board sizes the buffer from this word, while one slot word follows per slot.
    if (length < OperandEncoder::immediateZero || (length & 0x3FFF) != slots) {
        // Reached when the length is not an immediate, or when its low 14 bits differ from the
        // slot count: a constant 10 for 12 slots warns. A slot count above 0x3FFF warns too, as no
        // masked length can equal it.
        context.warnings.push_back(module.label() +
                                   ": délka bufferu (Cnt) není pevné číslo "
                                   "rovné počtu jeho buněk (" +
                                   std::to_string(slots) + ")");
    }
    record.outputs();
    return record.record();
}

std::vector<std::uint16_t> loggerRecord(CompileContext& context, const FlatModule& module,
                                        int functionId) {
    RecordWriter record(context, module, functionId);
    // Input 0 is written with flag 0, unlike in enable(), so it has a word even when it is the
    // constant 1.
    record.word(record.operand(0, false, 0, 1).value_or(OperandEncoder::immediateZero));
    std::int64_t total = 0;
    for (const char* name : {"INT_INPUT_COUNT", "LONG_INPUT_COUNT", "FLOAT_INPUT_COUNT"}) {
        const std::int64_t n = intAttribute(module, name, 0);
        total += n;
        record.word(markedCount(n));
    }
    record.word(attributeWord(context, module.module(), "LENGTH", 16));
    record.word(attributeWord(context, module.module(), "ADDRESS", 0));
    record.outputs();
    // The attributes may promise more data inputs than the block has. Counts of 2, 1 and 0 on a
    // block with three inputs, the first being input 0, write inputs 1 and 2 only.
    const std::int64_t inputs = std::min<std::int64_t>(total, record.inputCount() - 1);
    for (std::int64_t i = 1; i <= inputs; ++i) {
        record.input(static_cast<int>(i));
    }
    return record.record();
}

std::vector<std::uint16_t> iqrfRecord(CompileContext& context, const FlatModule& module,
                                      int functionId) {
    RecordWriter record(context, module, functionId);
    record.enable();
    std::int64_t total = 0;
    bool dataPins = false;
    for (const char* name : {"INT_IO_COUNT", "LONG_IO_COUNT", "FLOAT_IO_COUNT"}) {
        const std::int64_t n = intAttribute(module, name, 0);
        total += n;
        dataPins = dataPins || n != 0;
    }
    if (dataPins) {
        context.warnings.push_back(module.label() +
                                   ": IQRF s datovými piny zatím není ověřené na skutečném PLC");
    }
    record.word(low16(intAttribute(module, "ADDRESS", 0)));
    record.word(low16(intAttribute(module, "BLOCK", 0)));
    // Address, block and total are plain words without the immediate marker, and the three counts
    // are merged into one sum.
    record.word(low16(total));
    record.outputs();
    return record.record();
}

std::vector<std::uint16_t> dateTimeRecord(CompileContext& context, const FlatModule& module,
                                          int functionId) {
    RecordWriter record(context, module, functionId);
    record.enable();
    if (module.module().optionFlag("INP_OFFSET")) {
        // Bit 14 tells that the word of the optional input follows, so the bit and the word must
        // be written together.
        record.addHeaderBits(RecordWriter::bit14);
        record.input(1);
    }
    if (module.module().optionFlag("SOD_VISIBLE")) {
        record.addHeaderBits(0x2000);
    }
    record.outputs();
    return record.record();
}

std::vector<std::uint16_t> matrixWriteRecord(CompileContext& context, const FlatModule& module,
                                             int functionId) {
    RecordWriter record(context, module, functionId);
    record.enable();
    record.param(0);
    const std::string_view type = module.type();
    const int area = type.find("Long") != std::string::npos    ? 511
                     : type.find("Float") != std::string::npos ? 512
                                                               : 510;
    // Parameters 1 to 3 are left out when they equal their default, and each then sets its own
    // header bit. The default area depends on the type name, so the test for "Long" and "Float"
    // decides which constant may be dropped.
    record.param(1, 0x4000, area);
    record.param(2, 0x2000, 0);
    // A dimension of 1, or an absent one, becomes a header bit; other values become a marked word.
    // The row count must be written before parameter 3 and the column count after it, as the words
    // carry no labels.
    const auto size = [&](std::string_view name, std::uint16_t single) {
        const std::optional<std::int64_t> value = module.module().node->intAttribute(name);
        if (!value || *value == 1) {
            record.addHeaderBits(single);
        } else {
            record.word(markedCount(*value));
        }
    };
    size("ROW_COUNT", 0x0800);
    record.param(3, 0x1000, 0);
    size("COL_COUNT", 0x0400);
    const std::int64_t rows = dimension(module, "ROW_COUNT");
    const std::int64_t cols = dimension(module, "COL_COUNT");
    if (rows > maxDimension || cols > maxDimension) {
        context.errors.push_back(module.label() + ": matice smí mít nejvýše " +
                                 std::to_string(maxDimension) + " řádků a sloupců");
    } else {
        // The element values start at parameter 4, so a 2 by 3 matrix writes parameters 4 to 9,
        // and a dimension of 0 writes none. The limit above keeps the product and the cast to int
        // in range.
        for (std::int64_t i = 0; i < rows * cols; ++i) {
            record.param(static_cast<int>(4 + i));
        }
    }
    record.outputs();
    return record.record();
}

} // namespace tarvik::SpecialEncoders
