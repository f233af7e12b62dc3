/*
 * Compares a block catalog with hand-written tables of what the rest of the program expects, and
 * returns one Czech sentence for each mismatch. CatalogCheck::problems builds a Checker, whose
 * constructor indexes the blocks by type, and run() then goes through catalog-wide checks, checks
 * of each block, and checks driven by table rows. The checks share only the index, the block list
 * and the growing message list, so a problem found by one does not stop the others. Table rows
 * refer to pins by label, position or header bit, so renaming or reordering pins in the catalog
 * usually means editing the matching row as well.
 */
#include "catalog/CatalogCheck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

namespace tarvik {

namespace {

// Header word of a block record: bits 0-9 function id, 10-13 count field, 14 per-type flag,
// 15 "enable omitted".
constexpr int functionIdBits = 0x03FF;
// Together with the function id these masks split the 16-bit word without overlap: 0x03FF | 0x3C00
// | 0x4000 | 0x8000 = 0xFFFF. checkHeaderBits relies on that when it adds them up as occupied
// bits.
constexpr int countBits = 0x3C00;
constexpr int bit14 = 0x4000;
constexpr int enableBit = 0x8000;

// The tables below are laid out by hand, one family or one type per line.
// clang-format off

/// Every block type the compiler, simulator, decoder, editor, checker and assistant name.
constexpr std::string_view requiredTypes[] = {
    "And", "Or", "Xor", "Not", "Yes", "Copy", "RS",
    "IAdd", "ISub", "IAnd", "IOr", "IXor", "INot", "INeg", "IInc", "IAbs", "IMul", "Div",
    "ILimiter", "LLimiter", "Int2Bits", "Bits2Int",
    "LAdd", "LSub", "LAnd", "LOr", "LXor", "LNot", "LNeg", "LInc", "LAbs", "Shl", "Sar", "Ext",
    "Ins",
    "FAdd", "FSub", "FMul", "FDiv", "FAbs", "FNeg", "FSin", "FCos", "FASin", "FACos", "FSqrt",
    "FMod",
    "Comparator", "LComparator", "HystComparator", "InRange", "MCompare",
    "Timer", "PulseGen", "SinglePulse", "DelayFilter", "PulseLen", "Counter", "AdvCounter",
    "Ramp", "Filter", "Mean", "CalibTransf", "Equitherm", "Valve", "WaterRegulator",
    "Switch2", "Switch8", "ISwitch", "LSwitch", "FSwitch", "IDemux", "LDemux", "FDemux", "Set",
    "SetIdx", "Move", "Trigger",
    "DateTime", "DecodeDate", "EncodeDate", "SystemCmd", "WeekProgram",
    "If", "Else", "EndIf", "Switch", "Case", "Default", "EndSwitch",
    "BoolVar", "IntVar", "LongVar", "FloatVar", "Value", "Segment", "Terminal", "Results",
    "Macro", "Macro IO",
    "8xDI", "8xDO", "8xAI", "8xPWM", "2xAO", "ReadAI", "LedBuiltin",
    "DS18B20", "DHT22", "Distance", "Encoder", "Servo", "Tone", "LcdConfig", "LcdPrint",
    "OledConfig", "OledPrint", "OledBar", "TM1637", "RgbLed", "I2CConfig", "I2CWrite",
    "I2CWriteN", "I2CRead", "I2CReadN",
    "MicrobitButtons", "MicrobitTouch", "MicrobitLight", "MicrobitTemperature", "MicrobitMotion",
    "MicrobitSound", "MicrobitMatrix", "MicrobitDisplay", "MicrobitPixel", "MicrobitRadioSend",
    "MicrobitRadioRecv",
    "CutebotMotors", "CutebotSpeed", "CutebotDrive", "CutebotTurn", "CutebotWheels",
    "CutebotLights", "CutebotLeds", "CutebotLine", "CutebotSonar", "CutebotIR", "CutebotServo",
    "CutebotMotor", "CutebotInfo",
    "Q7NRInt", "Q7NRLong", "Q7NRFloat", "Q7NRIntMtx", "Q7NRLongMtx", "Q7NRFloatMtx", "Q7NWInt",
    "Q7NWLong", "Q7NWFloat", "Q7NWIntMtx", "Q7NWLongMtx", "Q7NWFloatMtx", "IQRF", "UserComm",
    "StoreIntData", "StoreLongData", "StoreFloatData", "SaveData", "Logger", "P3Menu",
    "CreateIntArray", "CreateLongArray", "ReadIntArray", "ReadLongArray", "ReadFloatArray",
    "WriteIntArray", "WriteLongArray", "WriteFloatArray",
    "Cnt", "IRC", "ReadDallas", "StepDriver", "IIC_16xAI", "IIC_3xDO", "IIC_8xAI", "IIC_8xAO",
    "IIC_8xDO", "IIC_9xDI", "IIC_9xDICnt"};

/// Types the compiler never writes a record for: a layout there would be dead data.
constexpr std::string_view noCodeTypes[] = {
    "BoolVar", "IntVar", "LongVar", "FloatVar", "Int2Bits", "Value", "Segment", "Terminal",
    "Macro", "Macro IO", "Yes", "If", "Else", "EndIf", "Switch", "Case", "Default", "EndSwitch"};

/// Types whose encoder is reached only through a layout with a function id.
constexpr std::string_view layoutDispatchedTypes[] = {
    "8xDO", "Copy", "UserComm", "Mean", "Q7NWIntMtx", "Q7NWLongMtx", "Q7NWFloatMtx", "Logger",
    "IQRF", "DateTime", "WeekProgram", "Switch2", "Switch8"};

/// Low bytes of records the compiler writes itself, with the types allowed to carry them.
struct ReservedByte {
    // Compared with the id masked by 0xFF, so one row covers up to four ids: 0x52 also stands for
    // 0x152, 0x252 and 0x352.
    int lowByte;
    // Type names separated by spaces and matched as whole words. A type that is not listed here is
    // reported if its id has this low byte.
    std::string_view owners;
};
// checkFunctionIds searches this table by number, not through findType, because its rows have no
// type member.
constexpr ReservedByte reservedBytes[] = {
    {0x00, ""},
    {0x4E, "MCompare"},
    {0x52, "Set SetIdx IDemux LDemux FDemux"},
    {0x58, ""},
    {0x59, "Copy"}};

/// Deprecated types compiled into another type's record: they share its function id and must
/// come after it, so that the decoder reads the record back as that type.
struct DecodedAs {
    std::string_view type;
    // The type that has to claim the shared id first. It is compared with the first block found to
    // use the id, so its position in the catalog matters as well as the number.
    std::string_view target;
};
constexpr DecodedAs decodedAs[] = {{"Switch2", "ISwitch"}, {"Switch8", "ISwitch"}};

/// The labels the image decoder gives to the pins of a type it does not decode from the layout
/// (or decodes with a rule of its own), and that the type's pins must therefore have. Tokens:
/// "X" one pin X; "X*" a variable group X; "X#" pins X0, X1, ... (at least one). Inputs are
/// listed without the enable input. `ownRecord` types have their own encoder and decoder, whose
/// operands are never omitted: their layouts carry no omission flags.
struct FixedLabels {
    std::string_view type;
    // The order of tokens is the order of pins: matchesLabels walks both together, so "Tr X" does
    // not accept X before Tr.
    std::string_view inputs;
    std::string_view params;
    std::string_view outputs;
    // When true, checkHeaderBits reports every nonzero pin flag in the layout. When false, flags
    // follow the ordinary collision rules.
    bool ownRecord;
};
// A row here, whatever its ownRecord value, also turns off the layout comparison in
// checkLayoutLabels. The type's pins are then tested against this row by checkFixedLabels instead.
constexpr FixedLabels fixedLabels[] = {
    {"8xDI", "", "", "DI#", true},
    {"8xDO", "DO#", "", "", true},
    {"Q7NWIntMtx", "", "Addr WID RO CO Val*", "St", true},
    {"Q7NWLongMtx", "", "Addr WID RO CO Val*", "St", true},
    {"Q7NWFloatMtx", "", "Addr WID RO CO Val*", "St", true},
    {"Mean", "Tr X", "Cnt", "Y", true},
    {"DateTime", "Offs", "", "D H M S DOW SOD", true},
    {"Logger", "I* L* F*", "Len Addr", "Idx", true},
    {"IQRF", "", "", "Tm", true},
    {"WeekProgram", "DOW H M", "", "T", true},
    {"UserComm", "I*", "Setup RxLen", "St", true},
    {"MCompare", "X", "C*", "N", true},
    {"Set", "X", "P*", "", true},
    {"SetIdx", "Idx X", "P*", "", true},
    {"IDemux", "Idx X", "", "Y*", true},
    {"LDemux", "Idx X", "", "Y*", true},
    {"FDemux", "Idx X", "", "Y*", true},
    {"Copy", "X*", "", "Y*", true},
    {"Switch2", "Sw X#", "", "Y", true},
    {"Switch8", "Sw X#", "", "Y", true},
    {"8xAI", "", "", "AI#", false},
    {"StoreIntData", "", "", "Y*", false},
    {"StoreLongData", "", "", "Y*", false},
    {"StoreFloatData", "", "", "Y*", false},
    {"CalibTransf", "X", "X* Y*", "Y", false},
};

/// Header bits a type's encoder sets for its own purposes, which no pin may use as a flag.
struct TypeBits {
    std::string_view type;
    int bits;
};
// The masks are added to the bits already occupied. 0x3800 covers bits 11-13, so a Timer pin may
// still use 0x0400 as its flag, while countBits takes bits 10-13 and leaves none of the count
// field free.
constexpr TypeBits typeHeaderBits[] = {
    {"Timer", 0x3800}, {"Div", bit14}, {"8xAI", bit14}, {"CalibTransf", countBits},
    {"StoreIntData", countBits}, {"StoreLongData", countBits}, {"StoreFloatData", countBits}};

/// Attributes that state the size of a block's variable pin group (OUTPUT_COUNT: of its
/// outputs). A new block must start with the group's default size, or its record would count
/// pins the block does not have.
constexpr std::string_view countAttributes[] = {"INPUT_COUNT", "POINT_COUNT", "OUTPUT_COUNT"};

/// Pins the simulator's behaviours look up by label (among inputs, then parameters).
struct NamedPins {
    std::string_view type;
    // Separated by spaces, in no significant order. Each label is compared with the pin's declared
    // abbreviation, so a variable group is found by its group name and not by a numbered member
    // such as X0.
    std::string_view labels;
};
constexpr NamedPins behaviourLabels[] = {
    {"Counter", "Tr St Rst"},
    {"AdvCounter", "Tr St Rst Pres PV Max Min EnH EnL"},
    {"DecodeDate", "Date"},
    {"EncodeDate", "Day Mon Year"},
    {"Comparator", "A B"},
    {"LComparator", "A B"},
    {"HystComparator", "A B HalfHyst"},
    {"InRange", "X L H"},
    {"MicrobitRadioSend", "Tr X Group"},
    {"MicrobitRadioRecv", "Group"},
    {"CutebotMotors", "L R"},
    {"CutebotSpeed", "L R"},
    {"CutebotDrive", "Tr D"},
    {"CutebotTurn", "Tr A Mode"},
    {"CutebotWheels", "Rst"},
    {"CutebotLights", "LR LG LB RR RG RB"},
    {"CutebotLeds", "R G B Idx"},
    {"CutebotServo", "Type A Port"},
    {"CutebotMotor", "S"},
    {"Encoder", "PinA Rst"},
    {"MicrobitSound", "Thr Play F"},
    {"LcdConfig", "Cols Rows Light Rst"},
    {"LcdPrint", "X Width Dec Col Row"},
    {"OledConfig", "Inv Rst"},
    {"OledPrint", "X Width Dec PosX PosY Size"},
    {"OledBar", "Min Max X PosX PosY W H"},
    {"TM1637", "X Dec"},
    {"RgbLed", "Pin N Idx R G B"},
    {"MicrobitMatrix", "Clr Bright"},
    {"MicrobitDisplay", "Mode Bright X Min Max"},
    {"MicrobitPixel", "X Y Bright Clr"},
    {"Div", "A B"},
    {"ILimiter", "X Max Min"},
    {"LLimiter", "X Max Min"},
    {"Int2Bits", "X"},
    {"Shl", "X B"},
    {"Sar", "X B"},
    {"Ext", "X B Len"},
    {"Ins", "X V B Len"},
    {"FSin", "X K"},
    {"FCos", "X K"},
    {"FASin", "X K"},
    {"FACos", "X K"},
    {"FSqrt", "X K"},
    {"FMod", "A B"},
    {"RS", "S R"},
    {"Ramp", "X SU SD"},
    {"Filter", "X T"},
    {"Mean", "Tr X"},
    {"CalibTransf", "X"},
    {"Equitherm", "OT AX AY BX BY"},
    {"Valve", "Op Cl St Max Min"},
    {"WaterRegulator", "T ReqT InsensBand HalfHyst Cooling"},
    {"ISwitch", "Sw"},
    {"LSwitch", "Sw"},
    {"FSwitch", "Sw"},
    {"Move", "Tr X"},
    {"Trigger", "X"},
    {"Timer", "In Rst Dly"},
    {"PulseGen", "Act TOn TOff"},
    {"SinglePulse", "Tr TOn"},
    {"DelayFilter", "In Dly"},
    {"PulseLen", "In"},
    {"LedBuiltin", "On"},
    {"ReadAI", "Ch"},
};

/// GPIO pins the compiler checks against the board: they must be parameters.
constexpr NamedPins gpioParameters[] = {
    {"DS18B20", "Pin"}, {"DHT22", "Pin"}, {"Distance", "Trig Echo"}, {"Encoder", "PinA PinB"},
    {"Servo", "Pin"}, {"Tone", "Pin"}, {"TM1637", "Clk Dio"}, {"RgbLed", "Pin"}};

/// A pin that a template network, the custom-block generator or a behaviour reaches by its
/// position: `label` is the label it must have there (empty: the pin only has to exist).
struct PinAtPosition {
    std::string_view type;
    PinKind kind;
    // Zero-based within one side and, unlike the FixedLabels inputs, counting the enable input.
    // That is why the And row for X0 has index 1, whereas the Int2Bits row for X has index 0 and
    // holds only if no enable input comes first.
    int index;
    std::string_view label;
};
constexpr PinKind in = PinKind::input;
constexpr PinKind par = PinKind::parameter;
constexpr PinKind out = PinKind::output;
// Labels of group members are the ones labelAt generates, not the declared abbreviations. The row
// for And at input 4 expects X3, which a group X starting at position 1 gives as 4 - 1 = 3.
constexpr PinAtPosition pinsByPosition[] = {
    // Template networks.
    {"PulseGen", in, 1, "Act"}, {"PulseGen", out, 1, ""},
    {"Counter", in, 1, "Tr"}, {"Counter", out, 0, ""},
    {"Div", in, 1, "A"}, {"Div", in, 2, "B"}, {"Div", out, 1, "Mod"},
    {"IAbs", in, 1, "X"}, {"IAbs", out, 0, ""},
    {"IAdd", in, 1, "X0"}, {"IAdd", in, 2, "X1"}, {"IAdd", out, 0, ""},
    {"SinglePulse", in, 1, "Tr"}, {"SinglePulse", out, 1, ""},
    {"And", in, 1, "X0"}, {"And", in, 2, "X1"}, {"And", in, 3, "X2"}, {"And", in, 4, "X3"},
    {"And", out, 0, ""},
    {"Or", in, 1, "X0"}, {"Or", in, 2, "X1"}, {"Or", out, 0, ""},
    {"RS", in, 1, "S"}, {"RS", in, 2, "R"}, {"RS", out, 0, ""},
    {"Not", in, 1, "X"}, {"Not", out, 0, ""},
    {"FSub", in, 1, "X0"}, {"FSub", in, 2, "X1"}, {"FSub", out, 0, ""},
    {"FAdd", in, 1, "X0"}, {"FAdd", in, 2, "X1"}, {"FAdd", out, 0, ""},
    {"FMul", in, 1, "X0"}, {"FMul", in, 2, "X1"}, {"FMul", out, 0, ""},
    {"FDiv", in, 1, "X0"}, {"FDiv", in, 2, "X1"}, {"FDiv", out, 0, ""},
    {"FAbs", in, 1, "X"}, {"FAbs", out, 0, ""},
    {"Bits2Int", in, 1, "B0"}, {"Bits2Int", out, 0, ""},
    {"FSwitch", in, 1, "Sw"}, {"FSwitch", in, 2, "X0"}, {"FSwitch", in, 3, "X1"},
    {"FSwitch", out, 0, ""},
    // The custom-block generator.
    {"ISub", in, 1, "X0"}, {"ISub", in, 2, "X1"}, {"IAnd", in, 2, "X1"}, {"IOr", in, 2, "X1"},
    {"IXor", in, 2, "X1"}, {"IMul", in, 1, "A"}, {"IMul", in, 2, "B"},
    {"Comparator", in, 1, "A"}, {"Comparator", in, 2, "B"}, {"Comparator", out, 0, "AGtB"},
    {"Comparator", out, 1, "AEqB"}, {"Comparator", out, 2, "ALtB"},
    {"Shl", in, 1, "X"}, {"Shl", in, 2, "B"}, {"Sar", in, 1, "X"}, {"Sar", in, 2, "B"},
    {"INot", in, 1, "X"}, {"ISwitch", in, 1, "Sw"}, {"ISwitch", in, 2, "X0"},
    {"ISwitch", in, 3, "X1"},
    // Behaviours and board views that read pins by position.
    {"SystemCmd", in, 1, "Cmd"}, {"SystemCmd", par, 1, ""},
    {"MicrobitSound", in, 1, "Play"}, {"MicrobitSound", in, 2, "F"},
    {"MicrobitRadioRecv", par, 0, "Group"}, {"Int2Bits", in, 0, "X"}, {"Value", in, 0, ""},
    {"LedBuiltin", in, 1, "On"}, {"ReadAI", in, 1, "Ch"}, {"Servo", in, 1, ""},
    {"Tone", in, 1, ""}, {"Tone", in, 2, ""},
};

// clang-format on

std::vector<std::string_view> words(std::string_view text) {
    // The returned views point into the given text, so that text must outlive them. The callers
    // pass table strings, which last as long as the program.
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        // The last word has no space after it. Without this replacement, npos + 1 would wrap to 0
        // and the loop would start over from the beginning.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Two spaces in a row, or a leading one, produce an empty piece, which is dropped. Callers
        // can therefore take the last character of a word without testing for emptiness.
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

// Splitting first makes the match exact: a plain substring search would find "Set" inside "SetIdx"
// and accept the wrong owner.
bool contains(std::string_view list, std::string_view word) {
    auto items = words(list);
    return std::find(items.begin(), items.end(), word) != items.end();
}

// Works for any array whose rows have a type member. The result points into the table itself, and
// is null when no row has the type; with repeated types the first row wins.
template <typename Table> const auto* findType(const Table& table, std::string_view type) {
    const auto* found = std::find_if(std::begin(table), std::end(table),
                                     [&](const auto& row) { return row.type == type; });
    return found == std::end(table) ? nullptr : found;
}

std::string stem(std::string_view abbr) {
    // The cast is needed because isdigit is undefined for negative char values, which bytes of
    // non-ASCII text can be. An abbreviation made only of digits ends up empty.
    while (!abbr.empty() && std::isdigit(static_cast<unsigned char>(abbr.back()))) {
        abbr.remove_suffix(1);
    }
    return std::string(abbr);
}

// Keeps the catalog order, which is what gives a pin its position on its side. The pointers refer
// into def.pins and become invalid if that container is changed.
std::vector<const PinDef*> pinsOf(const BlockDef& def, PinKind kind) {
    std::vector<const PinDef*> result;
    for (const PinDef& pin : def.pins) {
        if (pin.kind == kind) {
            result.push_back(&pin);
        }
    }
    return result;
}

/// The inputs after the enable input.
std::vector<const PinDef*> dataInputs(const BlockDef& def) {
    auto inputs = pinsOf(def, PinKind::input);
    // Only the very first input can be the enable input. An "En" further back stays in the list
    // and is compared like other pins.
    if (!inputs.empty() && inputs.front()->abbr == "En") {
        inputs.erase(inputs.begin());
    }
    return inputs;
}

/// The label of the pin at a position of one side, the way a placed block numbers its pins: a
/// variable group spans its default count, or every remaining position when it ends the side.
std::optional<std::string> labelAt(const BlockDef& def, PinKind kind, int index) {
    // Traced for inputs En and a final group X at index 3: En takes position 0, the group starts
    // at 1 and has no end, so the result is "X" plus 3 - 1, that is "X2".
    auto side = pinsOf(def, kind);
    int position = 0;
    for (std::size_t i = 0; i < side.size(); ++i) {
        const PinDef& pin = *side[i];
        if (!pin.variable) {
            if (index == position) {
                return pin.abbr;
            }
            ++position;
            continue;
        }
        // INT_MAX - position stands for "no end", chosen so that position + count below reaches
        // exactly INT_MAX and does not overflow. A group followed by other pins needs a definite
        // size to place them, and counts as one pin if it declares none.
        int count = i + 1 == side.size() ? INT_MAX - position : pin.defaultCount.value_or(1);
        if (index < position + count) {
            // Digits at the end of the group's abbreviation are removed before numbering, so a
            // group declared as X0 gives X0, X1 and so on, not X00.
            return stem(pin.abbr) + std::to_string(index - position);
        }
        position += count;
    }
    // Reached when the index lies past the last fixed pin. A side that ends in a variable group
    // gets a label for any larger index too.
    return std::nullopt;
}

/// Whether the pins carry exactly the labels of a FixedLabels spec.
bool matchesLabels(const std::vector<const PinDef*>& pins, std::string_view spec) {
    // Index of the next unmatched pin, carried across tokens. Each token has to consume at least
    // one pin, and a spec without tokens matches only a side without pins.
    std::size_t i = 0;
    for (std::string_view token : words(spec)) {
        char last = token.back();
        if (last == '#') {
            std::string_view base = token.substr(0, token.size() - 1);
            int n = 0;
            // Takes the longest run numbered from 0 without gaps. For "DO#" and pins DO0 DO1 DO3
            // it consumes two, DO3 is left over, and the final comparison fails with 2 against 3.
            while (i < pins.size() && !pins[i]->variable &&
                   pins[i]->abbr == std::string(base) + std::to_string(n)) {
                ++i;
                ++n;
            }
            if (n == 0) {
                return false;
            }
            continue;
        }
        bool variable = last == '*';
        std::string_view abbr = variable ? token.substr(0, token.size() - 1) : token;
        // The end test has to come first, as it guards both accesses to pins[i]. The variable
        // property must agree in both directions: a plain token rejects a group of the same name.
        if (i == pins.size() || pins[i]->variable != variable || pins[i]->abbr != abbr) {
            return false;
        }
        ++i;
    }
    // Pins left after the last token mean the block has more than the decoder labels, which is a
    // mismatch as well.
    return i == pins.size();
}

// Used only for messages. Groups are marked with the same "*" as in the specs, so that both lists
// in a report can be compared directly.
std::string labelList(const std::vector<const PinDef*>& pins) {
    std::string text;
    for (const PinDef* pin : pins) {
        text += (text.empty() ? "" : " ") + pin->abbr + (pin->variable ? "*" : "");
    }
    return text.empty() ? "žádné" : text;
}

std::optional<long long> wholeNumber(std::string_view text) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed beforehand: "
    // +5 " reads as 5.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requires the whole text to be consumed. "1.5" and "12a" stop early, and a number too large
    // for long long sets ec; each gives nullopt and not a partial value.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Gives the spelling used in the dt field of layout pins. The any type also ends as "Int", but
// compareSide accepts any dt for such a pin before looking at this result.
std::string layoutType(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return "Bool";
    case PinDataType::longInt:
        return "Long";
    case PinDataType::floating:
        return "Float";
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    return "Int";
}

std::string hex(int value) {
    std::ostringstream text;
    // The prefix is written as text, so only the digits become upper case: 78 gives "0x4E". There
    // is no padding to a fixed width.
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

/// Collects the problems of one catalog; each check adds sentences naming the block.
class Checker {
public:
    explicit Checker(const std::vector<BlockDef>& blocks) : m_blocks(blocks) {
        for (const BlockDef& def : blocks) {
            // emplace keeps the first block of a type and ignores later ones. Checks that look a
            // type up therefore see only the first, while the loops over m_blocks see duplicates
            // too.
            m_byType.emplace(def.type, &def);
        }
    }

    std::vector<std::string> run() {
        // The call order is the order of the messages. No check depends on the result of an
        // earlier one, so a broken catalog yields all its messages in one pass.
        checkPresence();
        checkIdentities();
        checkFunctionIds();
        for (const BlockDef& def : m_blocks) {
            checkDefaults(def);
            checkCountAttributes(def);
            checkLayoutPresence(def);
            // A block may have no layout at all. Whether it is allowed to is decided by
            // checkLayoutPresence just before, so the two layout checks can simply be skipped.
            if (def.code) {
                checkHeaderBits(def, *def.code);
                checkLayoutLabels(def, *def.code);
            }
        }
        checkFixedLabels();
        checkNamedPins();
        checkPositions();
        // A member is not moved automatically on return, so this avoids copying the list. It also
        // gives the list away, which makes a Checker good for a single run.
        return std::move(m_problems);
    }

private:
    void report(const std::string& type, const std::string& text) {
        m_problems.push_back("Blok " + type + ": " + text);
    }

    // Null means the catalog lacks the type. Table-driven checks skip it silently because
    // checkPresence already reports it, so a type added to another table should be in
    // requiredTypes too, or its absence goes unnoticed.
    const BlockDef* byType(std::string_view type) const {
        auto found = m_byType.find(std::string(type));
        return found == m_byType.end() ? nullptr : found->second;
    }

    void checkPresence() {
        for (std::string_view type : requiredTypes) {
            if (byType(type) == nullptr) {
                m_problems.push_back("Katalogu chybí blok " + std::string(type) + ".");
            }
        }
    }

    void checkIdentities() {
        std::set<std::string> types;
        std::map<std::string, std::string> guids;
        for (const BlockDef& def : m_blocks) {
            // A repeated type does not end the checks for this block: its GUID is still tested and
            // recorded below.
            if (!types.insert(def.type).second) {
                report(def.type, "typ je v katalogu víckrát.");
            }
            if (!isGuid(def.guid)) {
                report(def.type, "GUID " + def.guid + " nemá tvar {8-4-4-4-12} velkými písmeny.");
            }
            // Compared in upper case, so two GUIDs that differ only in letter case count as the
            // same one. The form check above works on the original text and reports lower case
            // separately.
            std::string key = def.guid;
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // On a collision the map keeps the earlier entry, so the message can name the block
            // that had the GUID first.
            auto [found, added] = guids.emplace(key, def.type);
            if (!added) {
                report(def.type, "GUID " + def.guid + " už má blok " + found->second + ".");
            }
        }
    }

    static bool isGuid(std::string_view text) {
        constexpr std::string_view form = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
        // Equal length lets the loop index both strings with one counter; the form has 38
        // characters, braces and hyphens included.
        if (text.size() != form.size()) {
            return false;
        }
        for (std::size_t i = 0; i < form.size(); ++i) {
            bool hexDigit = std::isdigit(static_cast<unsigned char>(text[i])) ||
                            (text[i] >= 'A' && text[i] <= 'F');
            // At an X the character must be a digit or A-F; at any other place it must equal the
            // brace or hyphen of the form.
            if (form[i] == 'X' ? !hexDigit : text[i] != form[i]) {
                return false;
            }
        }
        return true;
    }

    void checkFunctionIds() {
        std::map<int, std::string> owners;
        for (const BlockDef& def : m_blocks) {
            // A layout can exist without a function id. Such a block takes no part in the id
            // checks, unless the block itself still states a number, which then has no record to
            // belong to.
            if (!def.code || !def.code->functionId) {
                if (def.functionId) {
                    report(def.type, "číslo funkce bez rozložení záznamu.");
                }
                continue;
            }
            int id = *def.code->functionId;
            // The block's own number is optional and must only agree when present. Everything
            // below uses the number from the layout.
            if (def.functionId && *def.functionId != id) {
                report(def.type, "číslo funkce bloku se liší od čísla v rozložení.");
            }
            // Ten bits hold at most 1023; 1024 (0x400) would already reach into the count field.
            // Such an id is not entered among the owners, so it causes no follow-up messages.
            if (id < 1 || id > functionIdBits) {
                report(def.type, "číslo funkce " + std::to_string(id) + " je mimo 1…1023.");
                continue;
            }
            const ReservedByte* reserved = nullptr;
            for (const ReservedByte& row : reservedBytes) {
                // Only the low byte counts, so 0x14E is treated like 0x4E although the full ids
                // differ.
                if (row.lowByte == (id & 0xFF)) {
                    reserved = &row;
                }
            }
            if (reserved != nullptr) {
                if (!contains(reserved->owners, def.type)) {
                    report(def.type, "číslo funkce " + hex(id) + " patří záznamům překladače.");
                }
                // Reserved ids skip the uniqueness test even for permitted types. That is what
                // lets several listed owners, such as Set and SetIdx, share one id without being
                // reported.
                continue;
            }
            // Say ISwitch has id 40 and comes first: it becomes the owner, and Switch2 with 40
            // finds it there and passes. If Switch2 comes first, it is reported for its position,
            // and ISwitch is then reported because Switch2 owns 40.
            auto [owner, added] = owners.emplace(id, def.type);
            const DecodedAs* alias = findType(decodedAs, def.type);
            if (!added && (alias == nullptr || alias->target != owner->second)) {
                report(def.type, "číslo funkce " + hex(id) + " už má blok " + owner->second + ".");
            }
            // A successful insertion means no earlier block has this id. For an alias that is
            // wrong in two cases: its number differs from the target's, or the target stands after
            // it.
            if (alias != nullptr && added) {
                report(def.type, "musí mít číslo funkce bloku " + std::string(alias->target) +
                                     " a stát za ním.");
            }
        }
    }

    void checkDefaults(const BlockDef& def) {
        for (const PinDef& pin : def.pins) {
            // An empty default counts as not given and is left alone, even for a numeric pin.
            if (pin.kind == PinKind::output || pin.defaultValue.empty()) {
                continue;
            }
            // Long, floating and any pins are not limited here, so their default texts pass
            // unread.
            bool sixteenBits = pin.type == PinDataType::boolean || pin.type == PinDataType::integer;
            auto value = wholeNumber(pin.defaultValue);
            // Text that is not a whole number fails just like one out of range: "true" or "40000"
            // is reported, "-32768" passes. The test for a missing value must come first, as the
            // others dereference it.
            if (sixteenBits && (!value || *value < INT16_MIN || *value > INT16_MAX)) {
                report(def.type, "výchozí hodnota " + pin.defaultValue + " pinu " + pin.abbr +
                                     " se nevejde do 16 bitů.");
            }
        }
        if (!def.code) {
            return;
        }
        for (const CodeLayout::Pin& pin : def.code->pins) {
            // Layout defaults are limited to 16 bits whatever the pin's type is, unlike the block
            // pins above.
            if (pin.defaultValue < INT16_MIN || pin.defaultValue > INT16_MAX) {
                report(def.type,
                       "výchozí hodnota pinu rozložení " + pin.name + " se nevejde do 16 bitů.");
            }
        }
    }

    void checkCountAttributes(const BlockDef& def) {
        for (const auto& attribute : def.attributes) {
            const std::string& name = attribute.first;
            const std::string& value = attribute.second;
            if (std::find(std::begin(countAttributes), std::end(countAttributes), name) ==
                std::end(countAttributes)) {
                continue;
            }
            // OUTPUT_COUNT refers to the first variable output; the other two names take the first
            // variable pin of any kind, so the pin order decides if a block has several groups.
            auto group = std::find_if(def.pins.begin(), def.pins.end(), [&](const PinDef& pin) {
                return pin.variable && (name != "OUTPUT_COUNT" || pin.kind == PinKind::output);
            });
            // An attribute that is not a number gives an empty optional, which differs from every
            // count and is therefore reported. INPUT_COUNT = 4 with a default count of 2 is
            // reported too; a group without a default counts as 1.
            if (group == def.pins.end() || wholeNumber(value) != group->defaultCount.value_or(1)) {
                report(def.type, "atribut " + name + " = " + value +
                                     " neodpovídá výchozímu počtu pinů skupiny.");
            }
        }
    }

    void checkLayoutPresence(const BlockDef& def) {
        // A layout without a function id counts as missing for the dispatched types below, whereas
        // for noCodeTypes the mere existence of a layout is already an error.
        bool hasId = def.code && def.code->functionId;
        if (std::find(std::begin(noCodeTypes), std::end(noCodeTypes), def.type) !=
                std::end(noCodeTypes) &&
            def.code) {
            report(def.type, "nemá záznam v programu, nesmí mít rozložení.");
        }
        if (std::find(std::begin(layoutDispatchedTypes), std::end(layoutDispatchedTypes),
                      def.type) != std::end(layoutDispatchedTypes) &&
            !hasId) {
            report(def.type, "potřebuje rozložení s číslem funkce.");
        }
    }

    void checkHeaderBits(const BlockDef& def, const CodeLayout& code) {
        const FixedLabels* fixed = findType(fixedLabels, def.type);
        // Found in a separate pass before any flag is tested, so that a flag on a pin listed ahead
        // of the "var" pin is also checked against the count bits.
        bool hasVar = false;
        for (const CodeLayout::Pin& pin : code.pins) {
            hasVar = hasVar || pin.io == "var";
        }
        // Collects the occupied header bits. Bit 15 is taken only if the layout has an enable
        // input; with both an enable and a "var" pin all 16 bits are in use and no pin can have a
        // flag.
        int used = functionIdBits | (code.hasEnable ? enableBit : 0);
        if (hasVar) {
            used |= countBits | bit14;
        }
        if (code.invertable || code.texts) {
            used |= bit14;
        }
        if (const TypeBits* bits = findType(typeHeaderBits, def.type)) {
            used |= bits->bits;
        }
        for (const CodeLayout::Pin& pin : code.pins) {
            // Zero means the pin has no omission flag, so there is nothing to collide.
            if (pin.flag == 0) {
                continue;
            }
            if (fixed != nullptr && fixed->ownRecord) {
                report(def.type,
                       "záznam se čte bez příznaků, pin " + pin.name + " nesmí mít příznak.");
            } else if ((pin.flag & used) != 0 || (pin.io != "in" && pin.io != "param")) {
                // Also reached when the bit is free but the pin is neither "in" nor "param", since
                // only those two kinds may carry a flag.
                report(def.type, "příznak " + hex(pin.flag) + " pinu " + pin.name +
                                     " koliduje s jinými bity záhlaví.");
            }
            // Makes later pins collide with this one. With an enable and no other users, used
            // starts as 0x83FF; a flag 0x0400 raises it to 0x87FF, so a second 0x0400 is reported
            // while 0x0800 still passes.
            used |= pin.flag;
        }
    }

    void checkLayoutLabels(const BlockDef& def, const CodeLayout& code) {
        auto inputs = pinsOf(def, PinKind::input);
        // Uses the same rule as dataInputs, so the enable input is judged here and then left out
        // of the input comparison.
        bool startsWithEnable = !inputs.empty() && inputs.front()->abbr == "En";
        if (code.hasEnable != startsWithEnable) {
            report(def.type, code.hasEnable ? "rozložení čeká vstup En, blok ho nemá."
                                            : "blok má vstup En, rozložení ho nečeká.");
        }
        for (const CodeLayout::Pin& pin : code.pins) {
            if (pin.io != "in" && pin.io != "var" && pin.io != "param" && pin.io != "out") {
                report(def.type, "pin rozložení " + pin.name + " má neznámé io " + pin.io + ".");
            }
            if (pin.name == "En" && pin.io == "in") {
                report(def.type, "vstup En patří do hasEnable, ne mezi piny rozložení.");
            }
        }
        // The decoder labels of these types do not come from the layout, so differences between
        // layout and block pins are not compared for them.
        if (findType(fixedLabels, def.type) != nullptr) {
            return;
        }
        compareSide(def, code, dataInputs(def), {"in", "var"}, "vstupy");
        compareSide(def, code, pinsOf(def, PinKind::parameter), {"param", ""}, "parametry");
        compareSide(def, code, pinsOf(def, PinKind::output), {"out", ""}, "výstupy");
    }

    /// The generic decoder labels pins by the layout: each layout pin of these kinds must name
    /// the block pin at the same place (a "var" pin or a variable output its group).
    void compareSide(const BlockDef& def, const CodeLayout& code,
                     const std::vector<const PinDef*>& pins,
                     std::pair<std::string_view, std::string_view> ios, const char* side) {
        // Pins marked hidden are left out before counting, so a layout may contain them without a
        // counterpart on the block.
        std::vector<const CodeLayout::Pin*> layout;
        for (const CodeLayout::Pin& pin : code.pins) {
            if ((pin.io == ios.first || pin.io == ios.second) && !pin.hidden.value_or(false)) {
                layout.push_back(&pin);
            }
        }
        // Different lengths skip the loop altogether, which keeps layout[i] within bounds.
        // Afterwards the first mismatch ends it, because one message shows the whole side anyway.
        bool same = layout.size() == pins.size();
        for (std::size_t i = 0; same && i < pins.size(); ++i) {
            const PinDef& pin = *pins[i];
            // Only inputs form "var" groups; a variable output group is one "out" pin whose
            // type the outputs beyond the layout take.
            bool groupMatches = pin.kind == PinKind::input
                                    ? pin.variable == (layout[i]->io == "var")
                                    : pin.kind == PinKind::output || !pin.variable;
            // A parameter may be left unnamed in the layout; inputs and outputs must repeat the
            // block's abbreviation exactly. A variable parameter has already failed the group
            // test, so a type with one needs a fixedLabels row, as MCompare has.
            bool nameMatches = layout[i]->name == pin.abbr ||
                               (layout[i]->name.empty() && pin.kind == PinKind::parameter);
            bool typeMatches =
                pin.type == PinDataType::any || layout[i]->dt == layoutType(pin.type);
            same = groupMatches && nameMatches && typeMatches;
        }
        if (!same) {
            // Built only for the message, in the form name:type with "*" after a group, for
            // example "X*:Int". The data type is included because it alone may be what differs.
            std::string names;
            for (const CodeLayout::Pin* pin : layout) {
                names += (names.empty() ? "" : " ") + pin->name + (pin->io == "var" ? "*" : "") +
                         ":" + pin->dt;
            }
            report(def.type, std::string(side) + " rozložení (" +
                                 (names.empty() ? "žádné" : names) +
                                 ") neodpovídají pinům bloku (" + labelList(pins) + ").");
        }
    }

    void checkFixedLabels() {
        for (const FixedLabels& row : fixedLabels) {
            const BlockDef* def = byType(row.type);
            if (def == nullptr) {
                continue;
            }
            // Each side is judged separately, so one type can produce up to three messages.
            // dataInputs drops the enable input because the specs do not list it.
            std::pair<std::vector<const PinDef*>, std::string_view> sides[] = {
                {dataInputs(*def), row.inputs},
                {pinsOf(*def, PinKind::parameter), row.params},
                {pinsOf(*def, PinKind::output), row.outputs}};
            for (const auto& [pins, spec] : sides) {
                if (!matchesLabels(pins, spec)) {
                    report(def->type, "piny " + labelList(pins) + " se liší od popisků " +
                                          std::string(spec.empty() ? "žádné" : spec) +
                                          ", které dává dekodér.");
                }
            }
        }
    }

    void checkNamedPins() {
        // One lambda serves both tables. A type in both is tested twice: an Encoder with PinA as
        // an input satisfies behaviourLabels but is reported by gpioParameters, which accepts only
        // a parameter.
        auto check = [this](const NamedPins& row, bool parameterOnly) {
            const BlockDef* def = byType(row.type);
            if (def == nullptr) {
                return;
            }
            for (std::string_view label : words(row.labels)) {
                // An output with the right label does not count, since the label must belong to a
                // pin that is read.
                auto found = std::find_if(def->pins.begin(), def->pins.end(), [&](const PinDef& p) {
                    return p.abbr == label && p.kind != PinKind::output &&
                           (!parameterOnly || p.kind == PinKind::parameter);
                });
                if (found == def->pins.end()) {
                    report(def->type,
                           std::string(parameterOnly ? "chybí parametr " : "chybí vstup ") +
                               std::string(label) + ".");
                }
            }
        };
        for (const NamedPins& row : behaviourLabels) {
            check(row, false);
        }
        for (const NamedPins& row : gpioParameters) {
            check(row, true);
        }
    }

    void checkPositions() {
        // Indexed by the numeric value of PinKind, so the names must stay in the order of its
        // enumerators; a new kind needs an entry here before a row may use it.
        static const char* const sideNames[] = {"vstup", "parametr", "výstup"};
        for (const PinAtPosition& row : pinsByPosition) {
            const BlockDef* def = byType(row.type);
            if (def == nullptr) {
                continue;
            }
            auto label = labelAt(*def, row.kind, row.index);
            // A missing pin is reported for every row. A different label matters only if the row
            // names one; otherwise any pin at that position will do.
            if (!label || (!row.label.empty() && *label != row.label)) {
                std::string where = std::string(sideNames[static_cast<int>(row.kind)]) + " " +
                                    std::to_string(row.index);
                report(def->type,
                       where + " má být " +
                           (row.label.empty() ? std::string("přítomen") : std::string(row.label)) +
                           ", je " + label.value_or("nic") + ".");
            }
        }
    }

    // A reference, not a copy: the catalog has to outlive the checker and stay unchanged, because
    // m_byType holds pointers to its elements.
    const std::vector<BlockDef>& m_blocks;
    std::map<std::string, const BlockDef*> m_byType;
    // Complete sentences in the order found, each owning its text, so they remain valid after the
    // catalog is gone.
    std::vector<std::string> m_problems;
};

} // namespace

// The temporary Checker lives only for this call, which satisfies its single-run rule. An empty
// result means that no check found a mismatch.
std::vector<std::string> CatalogCheck::problems(const std::vector<BlockDef>& blocks) {
    return Checker(blocks).run();
}

} // namespace tarvik
