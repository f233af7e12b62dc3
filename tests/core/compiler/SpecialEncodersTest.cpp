#include "compiler/SpecialEncoders.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::hex;
using testing::moduleXml;
using testing::pinGroup;
using testing::preparedContext;
using testing::projectXml;
using testing::recordOf;
using testing::Words;

/// `count` pin elements of a group, element i holding VALUE first + i.
std::string valuedPins(std::string_view group, int count, int first) {
    std::string text = "<" + std::string(group) + "_PINS>";
    for (int i = 0; i < count; ++i) {
        text += "<" + std::string(group) + "_PIN VALUE=\"" + std::to_string(first + i) + "\"/>";
    }
    return text + "</" + std::string(group) + "_PINS>";
}

/// Enable pin element left at its default, then `count` inputs valued 1, 2, ...
std::string enabledInputs(int count) {
    std::string text = "<IN_PINS><IN_PIN/>";
    for (int i = 1; i <= count; ++i) {
        text += "<IN_PIN VALUE=\"" + std::to_string(i) + "\"/>";
    }
    return text + "</IN_PINS>";
}

std::uint16_t immediate(int n) {
    return static_cast<std::uint16_t>(0xC000 | (n & 0x3FFF));
}

struct Encoded {
    Words record;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

Encoded encodeOne(const std::string& modules, const std::string& wires = "",
                  const std::string& constants = "") {
    CompileContext context =
        preparedContext(testing::fixtureProject(projectXml(modules, wires, constants)));
    return {recordOf(context, 1), context.warnings, context.errors};
}

TEST(SpecialEncodersTest, Records) {
    const struct Case {
        const char* what;
        std::string module;
        Words record;
    } cases[] = {
        // Count 4 by default: the two parameter elements and two defaults, then the result.
        {"MCompare without INPUT_COUNT",
         moduleXml(1, "MCompare",
                   enabledInputs(1) + valuedPins("PARAM", 2, 7) + pinGroup("OUT", {""})),
         {0x904E, immediate(1), immediate(7), immediate(8), 0xC000, 0xC000, 0x1000}},
        // A count past the field is a plain word after E; the demultiplexing ones set bit 14.
        {"SetIdx with INPUT_COUNT 20",
         moduleXml(1, "SetIdx", enabledInputs(2) + valuedPins("PARAM", 1, 5), "INPUT_COUNT=\"20\""),
         {0xC052, 20, immediate(1), immediate(2), immediate(5)}},
        {"SetIdx with INPUT_COUNT 3",
         moduleXml(1, "SetIdx", enabledInputs(2), "INPUT_COUNT=\"3\""),
         {0x8052 | 3 * 1024 | 0x4000, immediate(1), immediate(2)}},
        // Pin 1 hidden: the constant 0 in its place, the next pin takes input 2.
        {"8xDO with a hidden pin",
         moduleXml(1, "8xDO", enabledInputs(8), "HIDDEN_PIN_MASK=\"2\""),
         {0x806F, immediate(1), 0xC000, immediate(2), immediate(3), immediate(4), immediate(5),
          immediate(6), immediate(7)}},
        // Four pins: pins - 8 as five bits, 28.
        {"8xDO with four pins",
         moduleXml(1, "8xDO", enabledInputs(4), "PIN_COUNT=\"4\""),
         {static_cast<std::uint16_t>(0x806F | 28 << 10), immediate(1), immediate(2), immediate(3),
          immediate(4)}},
        {"8xDO with twelve pins",
         moduleXml(1, "8xDO", enabledInputs(12), "PIN_COUNT=\"12\""),
         {static_cast<std::uint16_t>(0x806F | 4 << 10), immediate(1), immediate(2), immediate(3),
          immediate(4), immediate(5), immediate(6), immediate(7), immediate(8), immediate(9),
          immediate(10), immediate(11), immediate(12)}},
        // En only: the count word 0 and nothing after it.
        {"Copy without data", moduleXml(1, "Copy", enabledInputs(0)), {0x8059, 0}},
        // Parameters before the data inputs; count field 2 for two inputs.
        {"UserComm",
         moduleXml(1, "UserComm",
                   enabledInputs(2) + valuedPins("PARAM", 2, 8) + pinGroup("OUT", {""})),
         {0x88B7, immediate(8), immediate(9), immediate(1), immediate(2), 0x0000}},
        // Input 0 always as a word, the three counts, LENGTH 16 and ADDRESS 0 by default, the
        // index output, then as many data inputs as the counts add up to.
        {"Logger with two int inputs",
         moduleXml(1, "Logger", enabledInputs(3) + pinGroup("OUT", {""}), "INT_INPUT_COUNT=\"2\""),
         {0x00C2, immediate(1), immediate(2), 0xC000, 0xC000, immediate(16), 0xC000, 0x1000,
          immediate(1), immediate(2)}},
        {"DateTime with offset and second of day",
         moduleXml(1, "DateTime", enabledInputs(1) + pinGroup("OUT", {"", "", "", "", "", ""}),
                   "INP_OFFSET=\"True\" SOD_VISIBLE=\"true\""),
         {0xE064, immediate(1), 0x2000, 0x1000, 0x1001, 0x1002, 0x1003, 0x2001}},
        {"DateTime plain",
         moduleXml(1, "DateTime", enabledInputs(1) + pinGroup("OUT", {"", "", "", "", ""})),
         {0x8064, 0x2000, 0x1000, 0x1001, 0x1002, 0x1003}},
        // WID equal to the long area, RO and CO 0, one row and one column: all in the header.
        {"Q7NWLongMtx with one cell",
         moduleXml(1, "Q7NWLongMtx",
                   enabledInputs(0) +
                       pinGroup("PARAM", {"VALUE=\"3\"", "VALUE=\"511\"", "", "", "VALUE=\"6\""}) +
                       pinGroup("OUT", {""})),
         {static_cast<std::uint16_t>(0x8000 | 0x4000 | 0x2000 | 0x1000 | 0x0800 | 0x0400 | 180),
          immediate(3), immediate(6), 0x0000}},
        {"Q7NWIntMtx with 2 x 2 cells",
         moduleXml(1, "Q7NWIntMtx", enabledInputs(0) + valuedPins("PARAM", 8, 1),
                   "ROW_COUNT=\"2\" COL_COUNT=\"2\""),
         {179 | 0x8000, immediate(1), immediate(2), immediate(3), immediate(2), immediate(4),
          immediate(2), immediate(5), immediate(6), immediate(7), immediate(8)}},
        // The address, the block and the number of data pins as plain words.
        {"IQRF",
         moduleXml(1, "IQRF", enabledInputs(0) + pinGroup("OUT", {""}),
                   "ADDRESS=\"5\" BLOCK=\"2\""),
         {0x80B6, 5, 2, 0, 0x1000}},
    };
    for (const Case& c : cases) {
        const Encoded encoded = encodeOne(c.module);
        EXPECT_EQ(hex(encoded.record), hex(c.record)) << c.what;
        EXPECT_TRUE(encoded.errors.empty()) << c.what;
        EXPECT_TRUE(encoded.warnings.empty()) << c.what;
    }
}

TEST(SpecialEncodersTest, CopyPairsEachInputWithItsOutput) {
    CompileContext context = preparedContext(testing::fixtureProject(
        projectXml(moduleXml(1, "Copy", enabledInputs(2) + pinGroup("OUT", {"", ""})))));
    const std::optional<VarRef> v0 = context.variable({1}, "v0");
    const std::optional<VarRef> v1 = context.variable({1}, "v1");
    ASSERT_TRUE(v0 && v1);
    EXPECT_EQ(hex(recordOf(context, 1)),
              hex({0x8859, immediate(1), v0->operand(), immediate(2), v1->operand()}));
}

TEST(SpecialEncodersTest, CountsTheReaderCannotFollowAreRefused) {
    const struct Case {
        const char* what;
        std::string module;
        const char* error;
    } cases[] = {
        {"MCompare with more values than its count",
         moduleXml(1, "MCompare", enabledInputs(1) + valuedPins("PARAM", 6, 1)),
         "B1: blok zapisuje 6 hodnot, ale jeho počet vstupů je 4"},
        {"Set whose INPUT_COUNT differs from its values",
         moduleXml(1, "Set", enabledInputs(1) + valuedPins("PARAM", 2, 1), "INPUT_COUNT=\"3\""),
         "B1: blok zapisuje 2 hodnoty, ale jeho počet vstupů je 3"},
        {"8xDO with a negative pin count",
         moduleXml(1, "8xDO", enabledInputs(1), "PIN_COUNT=\"-1\""),
         "B1: počet pinů -1 je mimo rozsah 0 až 31"},
        {"matrix too large for the board",
         moduleXml(1, "Q7NWIntMtx", enabledInputs(0), "ROW_COUNT=\"20000\""),
         "B1: matice smí mít nejvýše 16383 řádků a sloupců"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeOne(c.module).errors, std::vector<std::string>{c.error}) << c.what;
    }
    // Matching counts are fine.
    EXPECT_TRUE(encodeOne(moduleXml(1, "Set", enabledInputs(1) + valuedPins("PARAM", 3, 1),
                                    "INPUT_COUNT=\"3\""))
                    .errors.empty());
}

TEST(SpecialEncodersTest, MeanBufferLength) {
    const struct Case {
        const char* what;
        std::string module;
        std::uint16_t lengthWord;
        int slots;
        bool warned;
    } cases[] = {
        {"hidden pins, BUFFER_LENGTH",
         moduleXml(1, "Mean", enabledInputs(2), "BUFFER_LENGTH=\"5\""), immediate(5), 5, false},
        // The parameter without a value: its default 12, as many slots.
        {"visible pins, no value",
         moduleXml(1, "Mean", enabledInputs(2) + pinGroup("PARAM", {""}), "PINS_VISIBLE=\"True\""),
         immediate(12), 12, false},
        {"visible pins, value 4",
         moduleXml(1, "Mean", enabledInputs(2) + pinGroup("PARAM", {"VALUE=\"4\""}),
                   "PINS_VISIBLE=\"True\""),
         immediate(4), 4, false},
        // A decimal value is cut to 5 for the word, while the buffer keeps 12 slots.
        {"visible pins, value 5,5",
         moduleXml(1, "Mean", enabledInputs(2) + pinGroup("PARAM", {"VALUE=\"5,5\""}),
                   "PINS_VISIBLE=\"True\""),
         immediate(5), 12, true},
    };
    for (const Case& c : cases) {
        const Encoded encoded = encodeOne(c.module);
        // Header, Tr, X, the length word, one word per slot, the mean.
        ASSERT_EQ(encoded.record.size(), static_cast<std::size_t>(5 + c.slots)) << c.what;
        EXPECT_EQ(encoded.record[0], 0x805C) << c.what;
        EXPECT_EQ(encoded.record[3], c.lengthWord) << c.what;
        EXPECT_EQ(encoded.warnings.size(), c.warned ? 1u : 0u) << c.what;
    }
    const Encoded warned =
        encodeOne(moduleXml(1, "Mean", enabledInputs(2) + pinGroup("PARAM", {"VALUE=\"5,5\""}),
                            "PINS_VISIBLE=\"True\""));
    ASSERT_EQ(warned.warnings.size(), 1u);
    EXPECT_EQ(warned.warnings[0],
              "B1: délka bufferu (Cnt) není pevné číslo rovné počtu jeho buněk (12)");
}

TEST(SpecialEncodersTest, IqrfWithDataPinsWarns) {
    const Encoded encoded = encodeOne(
        moduleXml(1, "IQRF", enabledInputs(0), "INT_IO_COUNT=\"2\" FLOAT_IO_COUNT=\"1\""));
    // IQRF blocks always have their one output.
    EXPECT_EQ(hex(encoded.record), hex({0x80B6, 0, 0, 3, 0x1000}));
    EXPECT_EQ(
        encoded.warnings,
        std::vector<std::string>{"B1: IQRF s datovými piny zatím není ověřené na skutečném PLC"});
}

TEST(SpecialEncodersTest, AttributeWordTakesAProjectConstant) {
    const std::string constants =
        "<CONSTANT ID=\"4\" NAME=\"Delka\" DATA_TYPE=\"2\" VALUE=\"99\"/>";
    const Encoded withConstant =
        encodeOne(moduleXml(1, "Logger", enabledInputs(0),
                            "LENGTH=\"8\" LENGTH_CONSTANT_ID=\"4\" ADDRESS_CONSTANT_ID=\"-1\" "
                            "ADDRESS=\"3\""),
                  "", constants);
    ASSERT_GE(withConstant.record.size(), 7u);
    EXPECT_EQ(withConstant.record[5], 0x9000);
    EXPECT_EQ(withConstant.record[6], immediate(3));
    // An id that names no constant falls back to the attribute.
    const Encoded unknown =
        encodeOne(moduleXml(1, "Logger", enabledInputs(0), "LENGTH=\"8\" LENGTH_CONSTANT_ID=\"5\""),
                  "", constants);
    ASSERT_GE(unknown.record.size(), 6u);
    EXPECT_EQ(unknown.record[5], immediate(8));
}

} // namespace
} // namespace tarvik
