/*
 * Turns the words of one record into the inputs, parameters, outputs, attributes and jump of a
 * Record. isInline separates the four codes that inlineRecord handles from catalog blocks, which
 * blockRecord sends to a decoder for their type or to layoutRecord, driven by the catalog's code
 * layout. The decoders share the caller's Reader, whose cursor moves past each word taken. The
 * order of the reads is therefore the record format itself: one read too many or too few shifts
 * the rest of this record and the start of the next one in the thread.
 */
#include "compiler/ImageRecordDecoders.h"

#include "compiler/OperandEncoder.h"
#include "compiler/RecordWriter.h"
#include "simulator/TarvikDevices.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::ImageRecordDecoders {

namespace {

using Reader = ImageDecoder::Reader;
using Record = ImageDecoder::Record;
using Pin = CodeLayout::Pin;

// These codes are compared with the low byte of the header only; the high byte carries flags and
// counts.
constexpr std::uint8_t mcompareCode = 0x4E;
constexpr std::uint8_t setCode = 0x52;
constexpr std::uint8_t jumpCode = 0x58;
constexpr std::uint8_t copyCode = 0x59;
// The meaning of these bits depends on the record: bit 13 tells an If from a Switch, adds the SOD
// output of DateTime and inverts an input of Timer.
constexpr std::uint16_t bit13 = 0x2000;
constexpr std::uint16_t bit12 = 0x1000;
constexpr std::uint16_t bit11 = 0x0800;
constexpr std::uint16_t bit10 = 0x0400;

// True when at least one of the given bits is set, not only when all of them are.
bool has(std::uint16_t header, std::uint16_t bits) {
    return (header & bits) != 0;
}

int countField(std::uint16_t header) {
    return (header & RecordWriter::countMask) >> RecordWriter::countShift;
}

SimInput constantInput(std::string label, PinDataType type, SimValue value) {
    SimInput input;
    input.label = std::move(label);
    input.type = type;
    input.source = value;
    return input;
}

SimInput constantInt(std::string label, int value) {
    return constantInput(std::move(label), PinDataType::integer,
                         SimValue(static_cast<std::int16_t>(value)));
}

/// The enable input: the constant true when the header says it has no word.
void enable(Record& record, std::uint16_t header, Reader& reader, bool inverted = false) {
    // No word is consumed in this branch, so the next read is already the operand after the
    // enable. The inversion is kept on the constant too, which is what makes an unconditional jump
    // possible.
    if (has(header, RecordWriter::noEnable)) {
        record.inputs.push_back(constantInput("En", PinDataType::boolean, SimValue(true)));
        record.inputs.back().inverted = inverted;
    } else {
        record.inputs.push_back(reader.input("En", PinDataType::boolean, inverted));
    }
}

/// The count field, or the next word when the field is 0.
std::size_t fieldOrWord(std::uint16_t header, Reader& reader) {
    // The extra count word follows the enable word, so enable() has to run first. The word can be
    // as large as 65535, and the callers cap it before looping.
    const int field = countField(header);
    return field != 0 ? static_cast<std::size_t>(field) : reader.next();
}

std::int64_t signedWord(std::uint16_t word) {
    return static_cast<std::int16_t>(word);
}

/// An image offset that a relative word count reaches from the word at `position`; a target
/// before the image start is the thread's first record.
std::size_t relative(std::size_t position, std::uint16_t count) {
    // The count is in words and starts at the offset word itself, not behind it. From position
    // 100, a count of 10 reaches 120 and 0xFFFE, which is -2, reaches 96.
    const std::int64_t target = static_cast<std::int64_t>(position) + 2 * signedWord(count);
    return target < 0 ? 0 : static_cast<std::size_t>(target);
}

/// The offset word at the cursor and where it points.
std::size_t offsetTarget(Reader& reader) {
    // The position has to be saved before next() moves the cursor, or each target would be 2 bytes
    // too far.
    const std::size_t position = reader.cursor();
    return relative(position, reader.next());
}

void mcompare(Record& record, std::uint16_t header, Reader& reader) {
    record.type = "MCompare";
    enable(record, header, reader);
    // The count comes before X in the record, and the candidates follow X.
    const std::size_t count = reader.capped(fieldOrWord(header, reader));
    record.inputs.push_back(reader.input("X", PinDataType::longInt));
    // The candidates are parameters, as on a placed block, where the behaviour looks for them.
    for (std::size_t i = 1; i <= count; ++i) {
        record.params.push_back(reader.input("C" + std::to_string(i), PinDataType::longInt));
    }
    record.output(reader, "N", PinDataType::integer);
}

void set(Record& record, std::uint16_t header, Reader& reader) {
    const bool indexed = has(header, RecordWriter::bit14);
    record.type = indexed ? "SetIdx" : "Set";
    enable(record, header, reader);
    const std::size_t count = reader.capped(fieldOrWord(header, reader));
    // The index word sits between the count and the value, and only the SetIdx form has it.
    if (indexed) {
        record.inputs.push_back(reader.input("Idx", PinDataType::integer));
    }
    record.inputs.push_back(reader.input("X", PinDataType::longInt));
    // The targets are parameters, as on a placed block: the behaviour writes the last data
    // input into them, so as inputs they would be taken for the value.
    for (std::size_t i = 0; i < count; ++i) {
        record.params.push_back(reader.input("P" + std::to_string(i), PinDataType::longInt));
    }
}

/// One entry of a switch table: a single value, a run of values, a range or the default.
void switchEntry(SimJump& jump, Reader& reader) {
    // The first word selects the form of the entry: from 0x8000 a single value, from 0x4000 a run,
    // 0 the default, and 1 to 0x3FFF the length of a range.
    const std::uint16_t first = reader.next();
    if (first >= 0x8000) {
        // One value in 15 bits, bit 14 its sign.
        const int value = (first & 0x4000) != 0 ? static_cast<int>(first & 0x7FFF) - 0x8000
                                                : static_cast<int>(first & 0x7FFF);
        // 0x8005 stands for the value 5, and 0xFFFF for 0x7FFF - 0x8000 = -1.
        jump.ranges.push_back({value, value, offsetTarget(reader)});
    } else if (first >= 0x4000) {
        // Each value of a run has its own offset word. 0x4003 followed by 10 gives 10, 11 and 12
        // with three separate targets, each measured from its own word.
        const std::size_t run = reader.capped(first & 0x3FFF);
        const auto start = static_cast<int>(signedWord(reader.next()));
        for (std::size_t i = 0; i < run; ++i) {
            const int value = start + static_cast<int>(i);
            jump.ranges.push_back({value, value, offsetTarget(reader)});
        }
    } else if (first == 0) {
        jump.defaultTarget = offsetTarget(reader);
    } else {
        const auto low = static_cast<int>(signedWord(reader.next()));
        // The whole range shares one offset word, and the upper bound is inclusive: a first word
        // of 5 with low 10 covers 10 to 14.
        jump.ranges.push_back({low, low + first - 1, offsetTarget(reader)});
    }
}

void flowJump(Record& record, std::uint16_t header, Reader& reader) {
    // Bit 14 has opposite senses in the two records: set, it leaves the condition of an If as it
    // is but inverts the enable of a Switch.
    const bool bit14 = has(header, RecordWriter::bit14);
    SimJump jump;
    if (has(header, bit13)) {
        record.type = "@If";
        // The jump is taken when the condition reads false, so a clear bit 14 is expressed by
        // inverting the condition. Header 0xA058 has no condition word and bit 14 clear: its
        // constant true is inverted to false and the jump is always taken.
        enable(record, header, reader, !bit14);
        jump.kind = SimJump::Kind::ifFalse;
        jump.target = offsetTarget(reader);
    } else {
        record.type = "@Switch";
        enable(record, header, reader, bit14);
        jump.kind = SimJump::Kind::table;
        const std::size_t tableStart = reader.cursor();
        // The size counts its own word and the Sw word. A size of 6 at offset 200 ends the table
        // at 212, which leaves four words for entries, such as two single values with their
        // offsets.
        const std::size_t tableEnd = tableStart + 2 * static_cast<std::size_t>(reader.next());
        record.inputs.push_back(reader.input("Sw", PinDataType::integer));
        // Every entry takes at least one word, so a table that overruns the image ends there.
        while (reader.cursor() < tableEnd && reader.wordsLeft() > 0) {
            switchEntry(jump, reader);
        }
        // This offset word lies behind the table and is not part of its size.
        jump.end = offsetTarget(reader);
    }
    record.jump = std::move(jump);
}

void copy(Record& record, std::uint16_t header, Reader& reader) {
    record.type = "Copy";
    enable(record, header, reader);
    // A pair takes two words, so 7 words left allow 3 pairs.
    const std::size_t count = reader.capped(fieldOrWord(header, reader), 2);
    for (std::size_t i = 0; i < count; ++i) {
        record.inputs.push_back(reader.input("X" + std::to_string(i), PinDataType::longInt));
        // No type is given, so each output takes the type of the variable it refers to, while the
        // sources are declared as long.
        record.output(reader, "Y" + std::to_string(i));
    }
}

// ---- Blocks with a layout of their own ----

void pinBank(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    // Bits 10-14 hold the pin count minus 8 as a 5-bit two's-complement number.
    const int field = (header >> RecordWriter::countShift) & 0x1F;
    // Field 0 gives 8 pins, 8 gives 16 and 28 counts as -4 and gives 4. The most is 23; a field
    // from 16 to 24 gives zero or fewer, and the loop adds nothing.
    const int pins = 8 + (field >= 16 ? field - 32 : field);
    for (int i = 0; i < pins; ++i) {
        record.inputs.push_back(reader.input("DO" + std::to_string(i), PinDataType::boolean));
    }
}

// The words come in the order address, WID, row offset and count, column offset and count, cell
// values, status. A set header bit stands in for a word that is then absent, so a flag must be
// tested exactly where its word would be read.
void matrixWrite(Record& record, const std::string& type, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    record.params.push_back(reader.input("Addr", PinDataType::integer));
    if (has(header, RecordWriter::bit14)) {
        // Without a WID word the number is chosen by the type name; a name with neither Long nor
        // Float gets 510.
        const int area = type.find("Long") != std::string::npos    ? 511
                         : type.find("Float") != std::string::npos ? 512
                                                                   : 510;
        record.params.push_back(constantInt("WID", area));
    } else {
        record.params.push_back(reader.input("WID", PinDataType::integer));
    }
    const auto offsetAndCount = [&](const char* label, std::uint16_t constantBit,
                                    std::uint16_t oneBit) {
        record.params.push_back(has(header, constantBit)
                                    ? constantInt(label, 0)
                                    : reader.input(label, PinDataType::integer));
        // The mask strips the two top bits that mark an immediate, so 0xC003 means 3. A count of
        // one needs no word when its bit is set.
        return has(header, oneBit) ? std::size_t{1} : std::size_t{reader.next() & 0x3FFFu};
    };
    // Rows and columns are read in separate statements because both consume words, and the row
    // words come first.
    const std::size_t rows = offsetAndCount("RO", bit13, bit11);
    const std::size_t columns = offsetAndCount("CO", bit12, bit10);
    // The product is at most 0x3FFF squared, which fits 32 bits, and is then cut to the words that
    // remain.
    const std::size_t cells = reader.capped(rows * columns);
    for (std::size_t i = 1; i <= cells; ++i) {
        record.params.push_back(reader.input("Val" + std::to_string(i), PinDataType::integer));
    }
    record.output(reader, "St", PinDataType::boolean);
}

void mean(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    record.inputs.push_back(reader.input("Tr", PinDataType::boolean));
    record.inputs.push_back(reader.input("X", PinDataType::integer));
    // The raw word is needed for the slot count below, and peek leaves it in place to be decoded
    // as the Cnt parameter as well.
    const std::uint16_t cnt = reader.peek();
    record.params.push_back(reader.input("Cnt", PinDataType::integer));
    // The buffer slots are the block's own state words: only their count matters here.
    constexpr std::size_t slotsWithoutImmediate = 12;
    // An immediate Cnt of 20 is followed by 20 slot words. When Cnt is a variable, its value is
    // not known here and 12 slots are assumed.
    const std::size_t slots = reader.capped(
        cnt >= OperandEncoder::immediateZero ? std::size_t{cnt & 0x3FFFu} : slotsWithoutImmediate);
    for (std::size_t i = 0; i < slots; ++i) {
        // The slots are read only to bring the cursor to the Y word.
        reader.next();
    }
    record.output(reader, "Y", PinDataType::integer);
    record.attributes.emplace_back("BUFFER_LENGTH", std::to_string(slots));
}

void dateTime(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    // Bit 14 adds a word before the outputs and bit 13 adds one after them, so the five fixed
    // outputs move with the first flag only.
    if (has(header, RecordWriter::bit14)) {
        record.inputs.push_back(reader.input("Offs", PinDataType::integer));
    }
    record.output(reader, "D", PinDataType::longInt);
    for (const char* label : {"H", "M", "S", "DOW"}) {
        record.output(reader, label, PinDataType::integer);
    }
    if (has(header, bit13)) {
        record.output(reader, "SOD", PinDataType::longInt);
    }
}

void logger(Record& record, Reader& reader) {
    // The logger always writes its enable word.
    record.inputs.push_back(reader.input("En", PinDataType::boolean));
    std::size_t counts[3] = {};
    // All three counts precede Len, Addr and Idx, while the values follow them. The counts are
    // therefore kept and capped only when their group begins. Counts of 2, 0 and 1 give the inputs
    // I1, I2 and F1.
    for (std::size_t& count : counts) {
        count = reader.next() & 0x3FFFu;
    }
    record.params.push_back(reader.input("Len", PinDataType::integer));
    record.params.push_back(reader.input("Addr", PinDataType::integer));
    record.output(reader, "Idx", PinDataType::integer);
    const std::pair<const char*, PinDataType> groups[3] = {
        {"I", PinDataType::integer}, {"L", PinDataType::longInt}, {"F", PinDataType::floating}};
    for (std::size_t g = 0; g < 3; ++g) {
        const std::size_t count = reader.capped(counts[g]);
        for (std::size_t i = 1; i <= count; ++i) {
            record.inputs.push_back(
                reader.input(groups[g].first + std::to_string(i), groups[g].second));
        }
    }
}

void iqrf(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    // Both numbers are stored as the plain decimal value of the word, without the immediate mask
    // used in other records.
    record.attributes.emplace_back("ADDRESS", std::to_string(reader.next()));
    record.attributes.emplace_back("BLOCK", std::to_string(reader.next()));
    // The number of data pins, which the record does not carry.
    reader.next();
    record.output(reader, "Tm", PinDataType::integer);
}

void weekProgram(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    for (const char* label : {"DOW", "H", "M"}) {
        record.inputs.push_back(reader.input(label, PinDataType::integer));
    }
    // The low 14 bits are the value of an immediate operand: 0xC064 is stored as 100.
    record.attributes.emplace_back("EEPROM_ADDRESS", std::to_string(reader.next() & 0x3FFFu));
    record.output(reader, "T", PinDataType::integer);
}

void userComm(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    const std::size_t count = fieldOrWord(header, reader);
    record.params.push_back(reader.input("Setup", PinDataType::integer));
    record.params.push_back(reader.input("RxLen", PinDataType::integer));
    // Capped only after Setup and RxLen have been read, since those two words come before the
    // inputs.
    const std::size_t inputs = reader.capped(count);
    for (std::size_t i = 1; i <= inputs; ++i) {
        record.inputs.push_back(reader.input("I" + std::to_string(i), PinDataType::integer));
    }
    record.output(reader, "St", PinDataType::boolean);
}

void digitalInputs(Record& record, std::uint16_t header, Reader& reader) {
    enable(record, header, reader);
    // Only the 12-bit index is kept and the operand's area code is dropped: 0x1005 is stored as 5.
    record.attributes.emplace_back("WORD", std::to_string(reader.next() & 0xFFFu));
}

// ---- Records that follow the code layout ----

bool isStoreData(std::string_view type) {
    // Matches names that begin with Store and end with Data; SaveData does not match and is
    // handled on its own in layoutRecord.
    return type.starts_with("Store") && type.ends_with("Data");
}

/// The parameters in record order; a calibration block repeats its one parameter pin for
/// every value of its characteristic, the point count in the count field.
std::vector<std::pair<const Pin*, std::string>>
layoutParams(const BlockDef& def, const CodeLayout& layout, std::uint16_t header) {
    // The pointers refer to pins inside the layout, so the result is valid only as long as the
    // block definition is.
    std::vector<const Pin*> pins;
    for (const Pin& pin : layout.pins) {
        if (pin.io == "param") {
            pins.push_back(&pin);
        }
    }
    std::vector<std::pair<const Pin*, std::string>> params;
    if (def.type == "CalibTransf" && !pins.empty()) {
        const int field = countField(header);
        // Field 0 means 3 points and 14 means 17, while 15 is the special code for 2. All X values
        // come before all Y values, so 3 points give X0, X1, X2, Y0, Y1, Y2.
        const int points = field == 15 ? 2 : field + 3;
        for (const char* axis : {"X", "Y"}) {
            for (int i = 0; i < points; ++i) {
                params.emplace_back(pins.front(), axis + std::to_string(i));
            }
        }
        return params;
    }
    std::vector<const PinDef*> defPins;
    for (const PinDef& pin : def.pins) {
        if (pin.kind == PinKind::parameter) {
            defPins.push_back(&pin);
        }
    }
    // The label is the layout's own name if it has one, else the abbreviation of the catalog
    // parameter at the same position, else P and the position. The two lists are matched by order
    // alone.
    for (std::size_t i = 0; i < pins.size(); ++i) {
        std::string label = pins[i]->name;
        if (label.empty()) {
            label = i < defPins.size() ? defPins[i]->abbr : "P" + std::to_string(i);
        }
        params.emplace_back(pins[i], std::move(label));
    }
    return params;
}

/// A pin's input or parameter: the pin's default when its flag is in the header, else a word.
SimInput layoutOperand(const Pin& pin, std::string label, std::uint16_t header, Reader& reader) {
    // A pin with flag 0 never matches and so always takes a word. The default stays a 16-bit
    // integer value even when the declared type set below is long or float.
    if ((pin.flag & header) != 0) {
        SimInput input = constantInt(std::move(label), pin.defaultValue);
        input.type = ImageDecoder::dataType(pin.dt);
        return input;
    }
    return reader.input(std::move(label), ImageDecoder::dataType(pin.dt));
}

/// How many times an output pin of the layout is taken.
std::size_t outputRepeat(const BlockDef& def, const Pin& pin, bool first, std::uint16_t header,
                         std::size_t storedCount) {
    // Without bit 14 a Div record has no word for Mod, so not even a skipped read may happen.
    if (def.type == "Div" && !has(header, RecordWriter::bit14) && pin.name == "Mod") {
        return 0;
    }
    if (!first) {
        return 1;
    }
    // Only the first output pin of a layout is repeated: it stands for eight analog inputs here,
    // and for the stored values of a Store block below.
    if (def.type == "8xAI") {
        return 8;
    }
    return isStoreData(def.type) ? storedCount : 1;
}

void layoutTexts(Record& record, const std::vector<std::string>& names, std::uint16_t header,
                 Reader& reader) {
    for (const std::string& name : names) {
        const std::size_t length = reader.next();
        // Texts are padded to whole words: a length of 5 takes 3 words, and the sixth byte is cut
        // off again by the resize. If the image ends early, the text is just shorter.
        const std::size_t words = reader.capped((length + 1) / 2);
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < words; ++i) {
            const std::uint16_t word = reader.next();
            bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        }
        bytes.resize(std::min(bytes.size(), length));
        record.attributes.emplace_back(name, TarvikDevices::text(bytes));
    }
    // Told by the header alone; no word belongs to it.
    if (has(header, RecordWriter::bit14)) {
        record.attributes.emplace_back("NO_VALUE", "True");
    }
}

void layoutRecord(Record& record, const BlockDef& def, std::uint16_t header, Reader& reader) {
    if (!def.code) {
        return;
    }
    const CodeLayout& layout = *def.code;
    if (layout.hasEnable) {
        enable(record, header, reader);
    }
    // More than 15 stored values do not fit the count field; their count follows the enable.
    std::size_t storedCount = static_cast<std::size_t>(std::max(1, countField(header)));
    // This word comes before the inversion mask, so the two reads must keep this order.
    if (isStoreData(def.type) && countField(header) == 0) {
        storedCount = reader.next();
    }
    // Bit 14 in the header of an invertable block says that the mask word is absent, and no input
    // is then inverted by the mask.
    const std::uint16_t mask =
        layout.invertable && !has(header, RecordWriter::bit14) ? reader.next() : std::uint16_t{0};
    // The count field holds the group size minus 1, so 0 means one input; SaveData stores the size
    // itself.
    const std::size_t groupSize =
        static_cast<std::size_t>(countField(header)) + (def.type == "SaveData" ? 0 : 1);
    // The mask has a bit for every input after the enable, fixed inputs and group alike.
    unsigned inputNumber = 0;
    // A mask of 0x0005 inverts the first and third inputs after the enable. From the seventeenth
    // input on there is no mask bit, and the limit also keeps the shift within range.
    const auto inverted = [&] { return inputNumber < 16 && ((mask >> inputNumber) & 1) != 0; };
    // The record holds inputs, then parameters, then outputs, whatever their order in the layout,
    // hence a separate pass over the pins for each kind.
    for (const Pin& pin : layout.pins) {
        if (pin.io == "in") {
            SimInput input = layoutOperand(pin, pin.name, header, reader);
            input.inverted = inverted();
            record.inputs.push_back(std::move(input));
            ++inputNumber;
        } else if (pin.io == "var") {
            const std::size_t count = reader.capped(groupSize);
            for (std::size_t i = 0; i < count; ++i) {
                record.inputs.push_back(reader.input(pin.name + std::to_string(i),
                                                     ImageDecoder::dataType(pin.dt), inverted()));
                // Counted after the input is built, because inverted() looks at the current
                // number.
                ++inputNumber;
            }
        }
    }
    for (auto& [pin, label] : layoutParams(def, layout, header)) {
        record.params.push_back(layoutOperand(*pin, std::move(label), header, reader));
    }
    bool first = true;
    for (const Pin& pin : layout.pins) {
        if (pin.io != "out") {
            continue;
        }
        const std::size_t repeat =
            reader.capped(outputRepeat(def, pin, first, header, storedCount));
        first = false;
        for (std::size_t i = 0; i < repeat; ++i) {
            // A hidden output still has its word in the record, so it is read and dropped to keep
            // the following outputs aligned.
            if (pin.hidden.value_or(false)) {
                reader.next();
                continue;
            }
            // Unnamed outputs are numbered by the outputs recorded so far, so the eight of an 8xAI
            // block with an unnamed pin become AI0 to AI7.
            const std::string label =
                pin.name.empty() ? "AI" + std::to_string(record.outputLabels.size()) : pin.name;
            record.output(reader, label, ImageDecoder::dataType(pin.dt));
        }
    }
    if (def.type == "8xAI" && has(header, RecordWriter::bit14)) {
        std::string pins;
        for (int i = 0; i < 8; ++i) {
            // Eight more words follow the outputs when bit 14 is set, and 0xFFFF is written as -1.
            // Words 3, 0xFFFF and 7 begin the list as 3,-1,7.
            const std::uint16_t word = reader.next();
            pins +=
                (i == 0 ? "" : ",") + (word == 0xFFFF ? std::string("-1") : std::to_string(word));
        }
        record.attributes.emplace_back("AI_PINS", pins);
    }
    if (layout.texts) {
        layoutTexts(record, *layout.texts, header, reader);
    }
    if (def.type == "Timer") {
        static const char* const modes[4] = {"1", "2", "0", "3"};
        // Header bits 11 and 12 index the table, and the mode is not the same number: 0 gives mode
        // 1, 1 gives 2, 2 gives 0 and 3 stays 3.
        record.attributes.emplace_back("MODE", modes[(header >> 11) & 3]);
        // The timer's input marked inverted is told by a header bit, not a mask.
        if (has(header, bit13) && record.inputs.size() >= 2) {
            // Index 1 is the input right after En when the layout has an enable.
            record.inputs[1].inverted = true;
        }
    }
}

} // namespace

// Must accept exactly the codes that inlineRecord handles: its default branch decodes any other
// code as a Copy.
bool isInline(std::uint16_t header) {
    const int code = header & 0xFF;
    return code == mcompareCode || code == setCode || code == jumpCode || code == copyCode;
}

Record inlineRecord(std::uint16_t header, Reader& reader) {
    Record record;
    switch (header & 0xFF) {
    case mcompareCode:
        mcompare(record, header, reader);
        break;
    case setCode:
        set(record, header, reader);
        break;
    case jumpCode:
        flowJump(record, header, reader);
        break;
    default:
        copy(record, header, reader);
        break;
    }
    return record;
}

// The type of the returned record stays empty and the caller fills it in. A type that no test
// below names is decoded by its layout.
Record blockRecord(const BlockDef& def, std::uint16_t header, Reader& reader) {
    Record record;
    const std::string& type = def.type;
    if (type == "8xDO") {
        pinBank(record, header, reader);
    } else if (type.starts_with("Q7NW") && type.ends_with("Mtx")) {
        matrixWrite(record, type, header, reader);
    } else if (type == "Mean") {
        mean(record, header, reader);
    } else if (type == "DateTime") {
        dateTime(record, header, reader);
    } else if (type == "Logger") {
        logger(record, reader);
    } else if (type == "IQRF") {
        iqrf(record, header, reader);
    } else if (type == "WeekProgram") {
        weekProgram(record, header, reader);
    } else if (type == "UserComm") {
        userComm(record, header, reader);
    } else if (type == "8xDI") {
        digitalInputs(record, header, reader);
    } else {
        layoutRecord(record, def, header, reader);
    }
    return record;
}

} // namespace tarvik::ImageRecordDecoders
