/*
 * Turns one flat block into its record, a sequence of 16-bit words that starts with a header.
 * blockRecord() chooses the route: counted blocks first, then types without a record, the special
 * encoders, week programs, and finally the generic layoutRecord(). That one passes a single
 * RecordWriter through the helpers, which append words and set header bits, so the order of the
 * calls is the order of the words. Problems go to the errors and warnings of the CompileContext
 * while encoding carries on, so a returned record alone does not mean success.
 */
#include "compiler/BlockEncoder.h"

#include "catalog/BoardPinout.h"
#include "compiler/FlowEmitter.h"
#include "compiler/PlcCompiler.h"
#include "compiler/RecordWriter.h"
#include "compiler/SpecialEncoders.h"
#include "project/XmlNode.h"
#include "simulator/TarvikDevices.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

namespace {

using Pin = CodeLayout::Pin;

// Going through the unsigned type keeps the two's complement bits: -1 gives 0xFFFF and 65537 gives
// 1.
std::uint16_t low16(std::int64_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF);
}

// Only four bits survive, so 16 becomes 0; callers check the range or reduce the number
// themselves.
std::uint16_t countBits(std::int64_t count) {
    return static_cast<std::uint16_t>((count & 0xF) << RecordWriter::countShift);
}

// Clears the field before writing it, so that an earlier count cannot mix with the new one; the
// other header bits stay.
void setCountField(RecordWriter& record, std::int64_t count) {
    record.setHeader(static_cast<std::uint16_t>((record.header() & ~RecordWriter::countMask) |
                                                countBits(count)));
}

int pinsOf(const CodeLayout& layout, std::string_view io) {
    return static_cast<int>(std::count_if(layout.pins.begin(), layout.pins.end(),
                                          [io](const Pin& pin) { return pin.io == io; }));
}

/// The inputs after the enable input whose INVERTED is exactly "True", one bit each; a record
/// without inverted inputs says so in header bit 14 instead of writing the mask.
void inversionMask(RecordWriter& record, bool hasEnable) {
    const std::span<const PinValue> pins = record.inputPins();
    const std::size_t first = hasEnable ? 1 : 0;
    std::uint64_t mask = 0;
    // Bit 0 belongs to the first input after the enable input. With an enable input and pins 1 and
    // 3 inverted, the mask is binary 101, that is 5. The limit of 64 keeps the shift within the
    // width of the mask.
    for (std::size_t i = first; i < pins.size() && i - first < 64; ++i) {
        if (pins[i].inverted) {
            mask |= std::uint64_t{1} << (i - first);
        }
    }
    if (mask == 0) {
        record.addHeaderBits(RecordWriter::bit14);
    } else {
        record.word(static_cast<std::uint16_t>(mask & 0xFFFF));
    }
}

/// The words of the layout's "in" pins and of its variable group, in layout order; answers
/// the number of inputs in the variable group.
int layoutInputs(RecordWriter& record, const CodeLayout& layout) {
    const int fixedInputs = pinsOf(layout, "in");
    // With an enable input, input 0 has already been written by layoutRecord(), so counting goes
    // on from 1.
    int next = layout.hasEnable ? 1 : 0;
    int groupSize = 0;
    for (const Pin& pin : layout.pins) {
        if (pin.io == "in") {
            record.input(next++, static_cast<std::uint16_t>(pin.flag), pin.defaultValue);
        } else if (pin.io == "var") {
            // What remains after the enable input and the fixed inputs belongs to the group: 6
            // inputs with an enable and 2 fixed ones leave 3.
            const int extra = record.inputCount() - (layout.hasEnable ? 1 : 0) - fixedInputs;
            for (int i = 0; i < extra; ++i) {
                record.input(next++);
            }
            // A block with fewer inputs than its layout names makes `extra` negative; the loop
            // then writes nothing and the group counts as empty.
            groupSize = std::max(extra, 0);
        }
    }
    return groupSize;
}

/// The parameter words; a calibration block repeats its one parameter pin for every value of
/// its characteristic and says in the count field how many points it has.
void layoutParams(RecordWriter& record, const CodeLayout& layout) {
    std::vector<const Pin*> params;
    for (const Pin& pin : layout.pins) {
        if (pin.io == "param") {
            params.push_back(&pin);
        }
    }
    if (record.module().type() == "CalibTransf" && !params.empty()) {
        const int points = record.module().module().calibrationPointCount();
        params.assign(static_cast<std::size_t>(2 * points), params.front());
        // The field holds the number of points minus 3, modulo 16: 3 points give 0 and 5 points
        // give 2. Adding 13 instead of subtracting 3 keeps the operand of % from going negative
        // for small counts.
        record.addHeaderBits(countBits((points + 13) % 16));
    }
    // The index handed to the writer counts parameters only, not the pin's position in the layout.
    for (std::size_t i = 0; i < params.size(); ++i) {
        record.param(static_cast<int>(i), static_cast<std::uint16_t>(params[i]->flag),
                     params[i]->defaultValue);
    }
}

/// Blocks that read a whole word of bits write that word instead of their bit outputs; answers
/// whether the record ends here.
bool wordOfBits(RecordWriter& record) {
    const std::string_view type = record.module().type();
    const bool digitalInputs = type == "8xDI";
    const bool expander = type == "IIC_9xDI" || type == "IIC_9xDICnt";
    if (!digitalInputs && !expander) {
        return false;
    }
    const std::optional<VarRef> word = record.context().variable(record.module(), "word");
    // Without an integer variable for the whole word, the block is encoded like an ordinary one,
    // with its bit outputs.
    if (!word || word->kind != VarRef::Kind::integer) {
        return false;
    }
    record.word(word->operand());
    if (expander) {
        // Outputs 0-8 are the bits of that word.
        constexpr std::size_t wordBits = 9;
        record.outputs(wordBits);
    }
    // Makes layoutRecord() return at once, so type rules, texts and the variable count are not
    // applied to such a record.
    return true;
}

void timerMode(RecordWriter& record) {
    const QvnModule& module = record.module().module();
    // A missing MODE counts as 0. Mode 0 sets 0x1000, mode 2 sets 0x0800, mode 3 sets both
    // (0x1800), and mode 1 sets neither.
    const std::int64_t mode = module.node->intAttribute("MODE").value_or(0);
    if (mode == 0 || mode == 3) {
        record.addHeaderBits(0x1000);
    }
    if (mode == 2 || mode == 3) {
        record.addHeaderBits(0x0800);
    }
    const std::span<const PinValue> inputs = record.inputPins();
    // The size test protects the access, since a timer may have fewer than two inputs.
    if (inputs.size() >= 2 && inputs[1].inverted) {
        record.addHeaderBits(0x2000);
    }
}

void analogChannels(RecordWriter& record) {
    const QvnModule& module = record.module().module();
    // Without AI_PINS, or when the pins cannot be determined, the record keeps its plain form:
    // neither the header bit nor channel words are added.
    if (!module.node->attribute("AI_PINS")) {
        return;
    }
    CompileContext& context = record.context();
    const auto pins =
        BoardPinout::analogPins(module, context.catalog, context.project, context.profiles);
    if (!pins) {
        return;
    }
    record.addHeaderBits(RecordWriter::bit14);
    for (const std::optional<int>& pin : *pins) {
        // A channel without a pin still takes a word, 0xFFFF, so that the channels after it keep
        // their positions.
        record.word(pin ? low16(*pin) : 0xFFFF);
    }
}

/// The number of outputs of a block that stores its values in the board's data area.
void storedValues(RecordWriter& record) {
    const QvnModule& module = record.module().module();
    const auto elements = static_cast<std::int64_t>(module.outputPins().size());
    // OUTPUT_COUNT wins over the number of output pins; a block with neither counts as one value.
    const std::int64_t c =
        module.node->intAttribute("OUTPUT_COUNT").value_or(elements == 0 ? 1 : elements);
    // The header field has four bits, so 1 to 15 fit there. Another count, such as 20, becomes a
    // word of its own near the start of the record.
    if (c >= 1 && c <= 15) {
        record.addHeaderBits(countBits(c));
    } else {
        // The position depends on the enable input: with one, the count goes one place further
        // back, behind the enable word.
        record.insertWord((record.header() & RecordWriter::noEnable) != 0 ? 0 : 1, low16(c));
    }
}

// Runs after the outputs are written, so the words that analogChannels() appends follow the output
// words.
void typeRules(RecordWriter& record) {
    const FlatModule& module = record.module();
    const std::string_view type = module.type();
    if (type == "Timer") {
        timerMode(record);
    } else if (type == "Div") {
        if (module.module().outputPins().size() >= 2) {
            record.addHeaderBits(RecordWriter::bit14);
        }
    } else if (type == "Switch2" || type == "Switch8") {
        // Both run as the integer switch with 2 or 8 inputs.
        const std::uint16_t low = type == "Switch2" ? 0x041E : 0x1C1E;
        // The mask 0xC000 keeps only the top two flag bits; the function id and the count of the
        // old block type are replaced.
        record.setHeader(static_cast<std::uint16_t>((record.header() & 0xC000) | low));
        record.context().warnings.push_back(module.label() + ": blok " + std::string(type) +
                                            " je zastaralý, nahraďte ho blokem ISwitch");
    } else if (type == "8xAI") {
        analogChannels(record);
    } else if (type == "StoreIntData" || type == "StoreLongData" || type == "StoreFloatData") {
        storedValues(record);
    }
}

/// Each named attribute as a byte count and its display bytes, two to a word.
void texts(RecordWriter& record, const std::vector<std::string>& names) {
    const QvnModule& module = record.module().module();
    for (const std::string& name : names) {
        // A missing attribute is treated as empty text and still gets its count word, so later
        // texts stay in their order.
        const std::vector<std::uint8_t> bytes =
            TarvikDevices::displayBytes(module.node->attribute(name).value_or(""));
        record.word(low16(static_cast<std::int64_t>(bytes.size())));
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            // The first byte of a pair goes into the low half. The bytes 41 42 43 become the words
            // 3, 0x4241 and 0x0043, with zero filling the odd end.
            const std::uint16_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
            record.word(static_cast<std::uint16_t>(bytes[i] | (high << 8)));
        }
    }
    if (module.optionFlag("NO_VALUE")) {
        record.addHeaderBits(RecordWriter::bit14);
    }
}

/// The size of the variable group in the count field. The boards read the field as size - 1
/// (as the size itself for SaveData), so only 1-16 inputs (0-15 for SaveData) can be read
/// back; any other size is refused.
void variableCount(RecordWriter& record, int groupSize) {
    const FlatModule& module = record.module();
    const bool plain = module.type() == "SaveData";
    const int lowest = plain ? 0 : 1;
    const int highest = plain ? 15 : 16;
    if (groupSize > 16) {
        record.addHeaderBits(RecordWriter::bit14);
    } else {
        // Adding 15 modulo 16 is size minus 1: 5 inputs are stored as 4 and 16 as 15. SaveData
        // stores 5 as 5.
        setCountField(record, plain ? groupSize % 16 : (groupSize + 15) % 16);
    }
    if (groupSize < lowest || groupSize > highest) {
        record.context().errors.push_back(
            module.label() + ": skupina vstupů musí mít " + std::to_string(lowest) + " až " +
            std::to_string(highest) + " vstupů, blok jich má " + std::to_string(groupSize));
    }
}

std::vector<std::uint16_t> weekProgramRecord(const FlatModule& module, CompileContext& context,
                                             int functionId) {
    // Week programs keep their switching times in the EEPROM; the record names where.
    constexpr std::int64_t maxAddress = 0x3FFF;
    std::vector<std::uint16_t> record = BlockEncoder::layoutRecord(module, context, functionId);
    std::int64_t address = 0;
    for (const CompileContext::EepromRegion& region : context.eeprom) {
        // The region is matched by the module's key, so the EEPROM layout must be filled in the
        // context before records are encoded.
        if (region.key == module.key()) {
            address = region.address;
            break;
        }
    }
    if (address < 0 || address > maxAddress) {
        context.errors.push_back(module.label() + ": adresa " + std::to_string(address) +
                                 " v EEPROM je mimo rozsah 0 až " + std::to_string(maxAddress));
    }
    // The top two bits are set and the lower 14 carry the address, hence the limit 0x3FFF: address
    // 0x0120 gives 0xC120.
    const auto word = static_cast<std::uint16_t>(0xC000 | (low16(address) & 0x3FFF));
    // The word goes in front of the record's last word; a record made of the header alone gets it
    // appended.
    record.insert(record.end() - (record.size() > 1 ? 1 : 0), word);
    return record;
}

using SpecialEncoder = std::vector<std::uint16_t> (*)(CompileContext&, const FlatModule&, int);

// Entries share one signature so that blockRecord() can call them alike. A type listed here
// bypasses layoutRecord() unless its encoder calls it.
const std::map<std::string, SpecialEncoder, std::less<>>& specialEncoders() {
    static const std::map<std::string, SpecialEncoder, std::less<>> table = {
        {"8xDO", &SpecialEncoders::pinBankRecord},
        {"Copy", &SpecialEncoders::copyRecord},
        {"UserComm", &SpecialEncoders::userCommRecord},
        {"Mean", &SpecialEncoders::meanRecord},
        {"Q7NWIntMtx", &SpecialEncoders::matrixWriteRecord},
        {"Q7NWLongMtx", &SpecialEncoders::matrixWriteRecord},
        {"Q7NWFloatMtx", &SpecialEncoders::matrixWriteRecord},
        {"Logger", &SpecialEncoders::loggerRecord},
        {"IQRF", &SpecialEncoders::iqrfRecord},
        {"DateTime", &SpecialEncoders::dateTimeRecord},
    };
    return table;
}

} // namespace

// The encoder holds no data and its methods are const, so one instance can serve several threads;
// C++ makes the initialization of the static thread-safe.
const BlockEncoder& BlockEncoder::shared() {
    static const BlockEncoder encoder;
    return encoder;
}

std::optional<std::vector<std::uint16_t>> BlockEncoder::blockRecord(const FlatModule& module,
                                                                    CompileContext& context) const {
    const std::string_view type = module.type();
    const auto& counted = SpecialEncoders::countedBlocks();
    // Looked up before the catalog definition is examined, because these blocks take their
    // function id and flag from the table and need no code layout.
    if (auto entry = counted.find(type); entry != counted.end()) {
        return SpecialEncoders::countedRecord(context, module, entry->second.functionId,
                                              entry->second.flag);
    }
    // No value means that the block has no record at all, which differs from a failure: nothing is
    // added to the errors.
    if (PlcCompiler::noCodeTypes().contains(type) || !module.def || !module.def->code ||
        !module.def->code->functionId) {
        return std::nullopt;
    }
    const int functionId = *module.def->code->functionId;
    // An id above 1023 would run into the header bits used for counts and flags. The error is
    // recorded and encoding continues.
    if (functionId < 0 || functionId > maxFunctionId) {
        context.errors.push_back(module.label() + ": číslo funkce " + std::to_string(functionId) +
                                 " se do záznamu bloku nevejde");
    }
    const auto& special = specialEncoders();
    if (auto encoder = special.find(type); encoder != special.end()) {
        return encoder->second(context, module, functionId);
    }
    if (type == "WeekProgram") {
        return weekProgramRecord(module, context, functionId);
    }
    return layoutRecord(module, context, functionId);
}

std::unique_ptr<FlowEncoder> BlockEncoder::flowEncoder() const {
    // Each call makes a new emitter owned by the caller, so emitters are not shared between
    // threads.
    return std::make_unique<FlowEmitter>();
}

std::vector<std::uint16_t> BlockEncoder::layoutRecord(const FlatModule& module,
                                                      CompileContext& context, int functionId) {
    RecordWriter record(context, module, functionId);
    // Without a layout, the result is just what the writer's constructor produced.
    if (!module.def || !module.def->code) {
        return record.record();
    }
    const CodeLayout& layout = *module.def->code;
    if (layout.hasEnable) {
        record.enable();
    }
    if (layout.invertable) {
        inversionMask(record, layout.hasEnable);
    }
    // The group size is known only after the inputs are written, but is needed at the end by
    // variableCount().
    const int groupSize = layoutInputs(record, layout);
    layoutParams(record, layout);
    if (wordOfBits(record)) {
        return record.record();
    }
    record.outputs();
    typeRules(record);
    if (layout.texts) {
        texts(record, *layout.texts);
    }
    // Depends on the layout having a "var" pin, not on the group size, so an empty group is still
    // checked and reported.
    if (pinsOf(layout, "var") > 0) {
        variableCount(record, groupSize);
    }
    return record.record();
}

} // namespace tarvik
