/*
 * Checks how pin values, project constants and wires become 16-bit operand words, and which bytes
 * the constant tables receive. Small projects are built in memory and flattened, then single pins
 * are encoded and compared with exact words. In the expected words the top bits tell the source:
 * 0x1000 is an allocated int variable, 0x9000, 0xA000 and 0xB000 are int, long and float
 * constants, and 0xC000 is an immediate held in the word itself. Literals and project constants
 * share the numbering of the float table, so the order of the steps shows in the results.
 */
#include "compiler/OperandEncoder.h"
#include "compiler/ProjectConstants.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

#include <span>

namespace tarvik {
namespace {

using testing::flattened;
using testing::inputPin;
using testing::paramPin;
using testing::profilesWith;
using testing::ProjectBuilder;

// Outcome of encoding one pin. An empty word means the operand was left out, and header starts at
// zero, so a bit found in it was put there by the encoder.
struct Encoded {
    std::optional<std::uint16_t> word;
    std::uint16_t header = 0;
    std::vector<std::string> warnings;
};

/// Encodes input 1 (an int pin) or parameter 0 (a float pin) of an FAdd block holding `value`.
Encoded encode(std::optional<std::string> value, bool floatPin, std::uint16_t flag = 0,
               int defaultValue = 0) {
    ProjectBuilder builder;
    QvnModule block = builder.add("FAdd", 1, 2, 1, 1);
    QvnPin pin = floatPin ? paramPin(block, 0) : inputPin(block, 1);
    if (value) {
        // VALUE has to be set before flattening, since the encoder is later given the values read
        // at that point.
        pin.node->setAttribute(*value, "VALUE");
    }
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles);
    // The int test pin: FAdd's inputs are float in the catalog, so take a block with int pins.
    Encoded result;
    OperandEncoder encoder(context);
    // The values read when the block was flattened: input 1, or parameter 0 after the inputs.
    const PinValue& values = context.flat[0].pinValues()[floatPin ? 2 : 1];
    // The index passed here counts within inputs or within parameters, while pinValues() is one
    // list: with two inputs, parameter 0 sits at position 2.
    result.word = encoder.operand(context.flat[0], floatPin ? 0 : 1, floatPin, &values, flag,
                                  defaultValue, result.header);
    result.warnings = context.warnings;
    return result;
}

// Like encode, but for input 1 of an IAdd, whose pins are integers. With no value the VALUE
// attribute stays absent, which is a different case from "0".
Encoded encodeInt(std::optional<std::string> value, std::uint16_t flag = 0, int defaultValue = 0) {
    ProjectBuilder builder;
    QvnModule block = builder.add("IAdd", 1, 2, 0, 1);
    if (value) {
        inputPin(block, 1).node->setAttribute(*value, "VALUE");
    }
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles);
    Encoded result;
    const PinValue& values = context.flat[0].pinValues()[1];
    result.word = OperandEncoder(context).operand(context.flat[0], 1, false, &values, flag,
                                                  defaultValue, result.header);
    result.warnings = context.warnings;
    return result;
}

// The word is 0xC000 plus the low 14 bits of the number, so the range is -8192 to 8191: -1 gives
// 0x3FFF and so 0xFFFF. Fractions are cut toward zero, a comma works as the decimal point, and
// text that is no number counts as 0 without a warning. With flag 0 a value equal to the default
// is still written out, as "0" shows.
TEST(OperandEncoderTest, IntegerPins) {
    const struct {
        const char* value;
        std::uint16_t word;
    } cases[] = {{"0", 0xC000},   {"8191", 0xDFFF}, {"-8192", 0xE000},
                 {"-1", 0xFFFF},  {"2.7", 0xC002},  {"-2.7", 0xFFFE},
                 {"2,7", 0xC002}, {"abc", 0xC000},  {"+5", 0xC005}};
    for (const auto& c : cases) {
        const Encoded e = encodeInt(c.value);
        EXPECT_EQ(e.word, c.word) << c.value;
        EXPECT_TRUE(e.warnings.empty()) << c.value;
    }
}

// The first values past either end of the range encode as 0 and leave one warning that names the
// block and the number. The number is printed in full digits, so 1e20 appears as a 1 with twenty
// zeros.
TEST(OperandEncoderTest, OutOfRangeIntegerWarnsAndGivesZero) {
    for (const char* value : {"8192", "-8193", "100000"}) {
        const Encoded e = encodeInt(value);
        EXPECT_EQ(e.word, 0xC000) << value;
        ASSERT_EQ(e.warnings.size(), 1u) << value;
        EXPECT_EQ(e.warnings[0], std::string("IAdd1: konstanta ") + value +
                                     " je mimo rozsah – vytvořte konstantu projektu");
    }
    EXPECT_EQ(
        encodeInt("1e20").warnings.front(),
        "IAdd1: konstanta 100000000000000000000 je mimo rozsah – vytvořte konstantu projektu");
    EXPECT_EQ(encodeInt("inf").word, 0xC000);
    EXPECT_EQ(encodeInt("inf").warnings.size(), 1u);
}

// A whole number in range becomes an immediate even on a float pin. Other values go to the literal
// table, and as each call builds a new context without project constants, the literal lands in
// slot 0, word 0xB000. No range warning is expected here, because the table can hold what an
// immediate cannot.
TEST(OperandEncoderTest, FloatPins) {
    EXPECT_EQ(encode("3", true).word, 0xC003);
    const Encoded literal = encode("1,5", true);
    EXPECT_EQ(literal.word, 0xB000);
    EXPECT_EQ(encode("100000", true).word, 0xB000) << "outside the immediates";
    EXPECT_EQ(encode("nan", true).word, 0xB000);
}

// With a nonzero flag, a value equal to the default produces no word and sets the flag in the
// header instead. Here the default is 1, so "1" and a missing VALUE are both left out, while "0"
// is written as 0xC000 and the header stays 0.
TEST(OperandEncoderTest, OmittedDefaultSetsTheFlag) {
    const Encoded omitted = encodeInt("1", 0x8000, 1);
    EXPECT_FALSE(omitted.word);
    EXPECT_EQ(omitted.header, 0x8000);
    const Encoded noValue = encodeInt(std::nullopt, 0x8000, 1);
    EXPECT_FALSE(noValue.word) << "no VALUE takes the default";
    const Encoded zero = encodeInt("0", 0x8000, 1);
    EXPECT_EQ(zero.word, 0xC000);
    EXPECT_EQ(zero.header, 0);
}

TEST(OperandEncoderTest, WiresConstantsAndFallbacks) {
    ProjectBuilder builder;
    builder.constant(7, "2", "5");
    builder.add("IAdd", 1, 0, 0, 1);
    builder.add("IAdd", 2, 0, 0, 0); // no outputs: nothing allocated for wires from it
    QvnModule user = builder.add("IAdd", 3, 3, 0, 1);
    inputPin(user, 1).node->setAttribute("7", "CONSTANT_ID");
    inputPin(user, 2).node->setAttribute("12", "VALUE");
    builder.wire(1, 0, 3, 0);
    builder.wire(2, 0, 3, 2);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context(builder.project, testing::testCatalog(), profiles, "Plain");
    // The encoder only looks things up, so the constants, the flat blocks and the output variables
    // must all be in the context before operand is called.
    ProjectConstants::build(context);
    ProjectFlattener::flatten(context);
    VariableAllocator::allocate(context);
    OperandEncoder encoder(context);
    std::uint16_t header = 0;
    const FlatModule& block = context.flat[2];
    const std::span<const PinValue> pins = block.pinValues();
    EXPECT_EQ(encoder.operand(block, 0, false, &pins[0], 0, 0, header), 0x1000);
    EXPECT_EQ(encoder.operand(block, 1, false, &pins[1], 0, 0, header), 0x9000);
    EXPECT_EQ(encoder.operand(block, 2, false, &pins[2], 0, 0, header), 0xC00C)
        << "a wire whose source has no variable falls back to the pin's VALUE";
}

// The three project constants take float slots 0 to 2, so the first literal gets 0xB003. A
// repeated value reuses its slot, and the comparison must tell the sign of zero apart.
TEST(OperandEncoderTest, FloatLiteralsAreSharedAfterProjectFloats) {
    ProjectBuilder builder;
    for (int i = 0; i < 3; ++i) {
        builder.constant(i, "8", "1");
    }
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context(builder.project, testing::testCatalog(), profiles, "Plain");
    ProjectConstants::build(context);
    OperandEncoder encoder(context);
    EXPECT_EQ(encoder.floatLiteral(0.25f), 0xB003);
    EXPECT_EQ(encoder.floatLiteral(0.5f), 0xB004);
    EXPECT_EQ(encoder.floatLiteral(0.25f), 0xB003);
    EXPECT_EQ(encoder.floatLiteral(-0.0f), 0xB005);
    EXPECT_EQ(encoder.floatLiteral(0.0f), 0xB006) << "+0 and -0 are two literals";
    // Four distinct literals of 4 bytes each; the project's own floats are not in this buffer.
    EXPECT_EQ(context.literalFloats.size(), 16u);
    // 0.25f is 0x3E800000, stored with the low byte first.
    EXPECT_EQ(
        std::vector<std::uint8_t>(context.literalFloats.begin(), context.literalFloats.begin() + 4),
        (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3E}));
}

// Constant 3 is defined twice. Its first version keeps int slot 1, which no id refers to any more,
// and the second takes slot 4, hence 0x9004. A missing or unknown type is stored as a 16-bit int,
// and 70000 (0x11170) keeps only its low half there, bytes 70 11, while the long table holds it
// whole.
TEST(ProjectConstantsTest, AreasAndWords) {
    ProjectBuilder builder;
    builder.constant(1, "2", "1");
    builder.constant(2, "3", "70000");
    builder.constant(3, std::nullopt, "70000");
    builder.constant(4, "8", "1,5");
    builder.constant(5, "4", "-1");
    builder.constant(6, "7", "-2.9");
    builder.constant(7, "x", "2.9");
    builder.constant(3, "2", "-1");
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context(builder.project, testing::testCatalog(), profiles, "Plain");
    const ProjectConstants::Areas areas = ProjectConstants::build(context);
    const std::map<std::string, std::uint16_t, std::less<>> words = {
        {"1", 0x9000}, {"2", 0xA000}, {"3", 0x9004}, {"4", 0xB000},
        {"5", 0xA001}, {"6", 0x9002}, {"7", 0x9003}};
    EXPECT_EQ(context.constants, words) << "a later constant with the same id wins";
    EXPECT_EQ(areas.romInt, (std::vector<std::uint8_t>{0x01, 0x00, 0x70, 0x11, 0xFE, 0xFF, 0x02,
                                                       0x00, 0xFF, 0xFF}));
    EXPECT_EQ(areas.romLong,
              (std::vector<std::uint8_t>{0x70, 0x11, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(areas.romFloat, (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(context.projectFloatCount, 1);
    EXPECT_TRUE(context.errors.empty());
}

// The refused constant still occupies its 4 bytes, so the slots of constants after it would not
// shift.
TEST(ProjectConstantsTest, NonFiniteIntegerIsRefused) {
    ProjectBuilder builder;
    builder.constant(1, "3", "inf");
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context(builder.project, testing::testCatalog(), profiles, "Plain");
    const ProjectConstants::Areas areas = ProjectConstants::build(context);
    EXPECT_EQ(areas.romLong.size(), 4u);
    EXPECT_EQ(context.errors,
              (std::vector<std::string>{"Konstanta C1: hodnotu inf nelze uložit jako celé číslo"}));
}

} // namespace
} // namespace tarvik
