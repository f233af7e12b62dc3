#include "compiler/BlockEncoder.h"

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

/// The record of block 1 of a one-block project, with the messages it gave.
struct Encoded {
    Words record;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

Encoded encodeOne(const std::string& modules, const std::string& wires = "") {
    CompileContext context = preparedContext(testing::fixtureProject(projectXml(modules, wires)));
    Encoded result;
    result.record = recordOf(context, 1);
    result.warnings = context.warnings;
    result.errors = context.errors;
    return result;
}

std::string repeatedPins(std::string_view group, int count, std::string_view attributes = "") {
    std::string text = "<" + std::string(group) + "_PINS>";
    for (int i = 0; i < count; ++i) {
        text += "<" + std::string(group) + "_PIN " + std::string(attributes) + "/>";
    }
    return text + "</" + std::string(group) + "_PINS>";
}

std::string timer(std::string_view attributes, std::string_view in = "") {
    return moduleXml(1, "Timer", pinGroup("IN", {"", in}) + pinGroup("OUT", {"", ""}), attributes);
}

TEST(BlockEncoderTest, GenericLayoutRecords) {
    const struct Case {
        const char* what;
        std::string module;
        Words record;
    } cases[] = {
        // En omitted (bit 15), inversion mask 0x0002 for the second input after En, two
        // immediates 0, count field 1 for two group inputs, the output bit 0 of word 0.
        {"inverted second input",
         moduleXml(1, "And", pinGroup("IN", {"", "", "INVERTED=\"True\""}) + pinGroup("OUT", {""})),
         {0x8401, 0x0002, 0xC000, 0xC000, 0x0000}},
        // Nothing inverted: bit 14 instead of the mask; "true" in lower case does not count.
        {"no inverted input",
         moduleXml(1, "And", pinGroup("IN", {"", "INVERTED=\"true\"", ""}) + pinGroup("OUT", {""})),
         {0xC401, 0xC000, 0xC000, 0x0000}},
        // No input elements: En and X come from their defaults, both omitted by flag.
        {"no input elements", moduleXml(1, "Not", pinGroup("OUT", {""})), {0x8404, 0x0000}},
        // [in, var] with En and five inputs: Sw is input 1, the group inputs 2 to 5.
        {"in then var",
         moduleXml(1, "ISwitch",
                   pinGroup("IN", {"", "VALUE=\"7\"", "VALUE=\"1\"", "VALUE=\"2\"", "VALUE=\"3\"",
                                   "VALUE=\"4\""}) +
                       pinGroup("OUT", {""})),
         {0x8C1E, 0xC007, 0xC001, 0xC002, 0xC003, 0xC004, 0x1000}},
        // Eight calibration parameters: four points, count field (4 + 13) mod 16 = 1.
        {"calibration with four points",
         moduleXml(1, "CalibTransf",
                   pinGroup("IN", {"", "VALUE=\"5\""}) + repeatedPins("PARAM", 8, "VALUE=\"9\"") +
                       pinGroup("OUT", {""})),
         {0x845D, 0xC005, 0xC009, 0xC009, 0xC009, 0xC009, 0xC009, 0xC009, 0xC009, 0xC009, 0x1000}},
        // Two parameters: two points, the last two values from the default, count field 15.
        {"calibration with two points",
         moduleXml(1, "CalibTransf",
                   pinGroup("IN", {"", ""}) + repeatedPins("PARAM", 2, "VALUE=\"9\"") +
                       pinGroup("OUT", {""})),
         {0xBC5D, 0xC000, 0xC009, 0xC009, 0xC000, 0xC000, 0x1000}},
        // OUTPUT_COUNT 20 does not fit the count field: the word 20 follows the enable word.
        {"stored values past the count field",
         moduleXml(1, "StoreIntData", pinGroup("IN", {"VALUE=\"0\""}), "OUTPUT_COUNT=\"20\""),
         {0x00BE, 0xC000, 20}},
        // 15 is the most the field holds; 16 is the first to need the word.
        {"fifteen stored values in the count field",
         moduleXml(1, "StoreIntData", pinGroup("IN", {"VALUE=\"0\""}), "OUTPUT_COUNT=\"15\""),
         {0x3CBE, 0xC000}},
        {"sixteen stored values past the count field",
         moduleXml(1, "StoreIntData", pinGroup("IN", {"VALUE=\"0\""}), "OUTPUT_COUNT=\"16\""),
         {0x00BE, 0xC000, 16}},
        {"stored values in the count field",
         moduleXml(1, "StoreIntData", pinGroup("IN", {""}) + pinGroup("OUT", {"", "", ""}),
                   "OUTPUT_COUNT=\"3\""),
         {0x8CBE, 0x1000, 0x1001, 0x1002}},
        // Timer MODE: absent 0x1000, 1 nothing, 2 0x0800, 3 both; an inverted In 0x2000.
        // En, In and Rst omitted (bits 15, 10, 14), Dly its default 10, then Cnt (int word 1:
        // the bit of Q took word 0) and Q.
        {"timer without mode", timer(""), {0xC446 | 0x1000, 0xC00A, 0x1001, 0x0000}},
        {"timer mode 1", timer("MODE=\"1\""), {0xC446, 0xC00A, 0x1001, 0x0000}},
        {"timer mode 2", timer("MODE=\"2\""), {0xC446 | 0x0800, 0xC00A, 0x1001, 0x0000}},
        {"timer mode 3, In inverted",
         timer("MODE=\"3\"", "INVERTED=\"True\""),
         {0xC446 | 0x1800 | 0x2000, 0xC00A, 0x1001, 0x0000}},
        // A second output element: the remainder is written, bit 14.
        {"division with remainder",
         moduleXml(1, "Div", pinGroup("IN", {""}) + pinGroup("OUT", {"", ""})),
         {0xCC14, 0x2000, 0x2001}},
        {"division without remainder",
         moduleXml(1, "Div", pinGroup("IN", {""}) + pinGroup("OUT", {""})),
         {0x8C14, 0x2000}},
    };
    for (const Case& c : cases) {
        const Encoded encoded = encodeOne(c.module);
        EXPECT_EQ(hex(encoded.record), hex(c.record)) << c.what;
        EXPECT_TRUE(encoded.errors.empty()) << c.what;
    }
}

TEST(BlockEncoderTest, VariableGroupSizes) {
    const struct Case {
        const char* type;
        int groupInputs;
        std::uint16_t countField;
        bool bit14;
        bool refused;
    } cases[] = {
        {"IAdd", 1, 0, false, false},       {"IAdd", 2, 1, false, false},
        {"IAdd", 16, 15, false, false},     {"IAdd", 0, 15, false, true},
        {"IAdd", 17, 0, true, true},        {"SaveData", 0, 0, false, false},
        {"SaveData", 15, 15, false, false}, {"SaveData", 16, 0, false, true},
    };
    for (const Case& c : cases) {
        const Encoded encoded =
            encodeOne(moduleXml(1, c.type, repeatedPins("IN", 1 + c.groupInputs, "VALUE=\"0\"")));
        ASSERT_FALSE(encoded.record.empty());
        const std::uint16_t header = encoded.record[0];
        const std::string what = std::string(c.type) + " " + std::to_string(c.groupInputs);
        EXPECT_EQ((header >> 10) & 0xF, c.countField) << what;
        EXPECT_EQ((header & 0x4000) != 0, c.bit14) << what;
        // En (an immediate 0 here) and one word per group input, no mask.
        EXPECT_EQ(encoded.record.size(), static_cast<std::size_t>(2 + c.groupInputs)) << what;
        if (c.refused) {
            ASSERT_EQ(encoded.errors.size(), 1u) << what;
            EXPECT_EQ(encoded.errors[0],
                      "B1: skupina vstupů musí mít " +
                          std::string(c.type == std::string("SaveData") ? "0 až 15" : "1 až 16") +
                          " vstupů, blok jich má " + std::to_string(c.groupInputs));
        } else {
            EXPECT_TRUE(encoded.errors.empty()) << what;
        }
    }
}

TEST(BlockEncoderTest, TextsAreDisplayBytesTwoToAWord) {
    const Encoded encoded = encodeOne(
        moduleXml(1, "LcdPrint", pinGroup("IN", {""}), "TEXT=\"Teplota 25°C\" NO_VALUE=\"TRUE\""));
    // En, X, Col, Row, Width omitted by flag; Dec has no flag and is written.
    // Then TEXT: 12 bytes, "Te" "pl" "ot" "a " "25" and 0xB0 "C"; UNIT: no bytes.
    const Words texts = {0xC000, 12, 0x6554, 0x6C70, 0x746F, 0x2061, 0x3532, 0x43B0, 0};
    ASSERT_EQ(hex(encoded.record), hex([&] {
                  Words expected = {static_cast<std::uint16_t>(0x807F | 0x3C00 | 0x4000)};
                  expected.insert(expected.end(), texts.begin(), texts.end());
                  return expected;
              }()));
}

TEST(BlockEncoderTest, DeprecatedSwitchesBecomeTheIntegerSwitch) {
    const Encoded two = encodeOne(moduleXml(1, "Switch2", pinGroup("IN", {""})));
    ASSERT_FALSE(two.record.empty());
    EXPECT_EQ(two.record[0] & 0x3FFF, 0x041E);
    EXPECT_EQ(two.record[0] & 0x8000, 0x8000);
    EXPECT_EQ(two.warnings, std::vector<std::string>{
                                "B1: blok Switch2 je zastaralý, nahraďte ho blokem ISwitch"});
    const Encoded eight = encodeOne(moduleXml(1, "Switch8", pinGroup("IN", {""})));
    ASSERT_FALSE(eight.record.empty());
    EXPECT_EQ(eight.record[0] & 0x3FFF, 0x1C1E);
}

TEST(BlockEncoderTest, WordOfBitsReplacesTheBitOutputs) {
    CompileContext context = preparedContext(testing::fixtureProject(
        projectXml(moduleXml(1, "IAdd", repeatedPins("IN", 3) + pinGroup("OUT", {""})) +
                   moduleXml(2, "8xDI", pinGroup("IN", {""}) + repeatedPins("OUT", 8)))));
    const std::optional<VarRef> word = context.variable({2}, "word");
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(hex(recordOf(context, 2)),
              hex({0x806E, static_cast<std::uint16_t>(0x1000 + word->index)}));
    // The expander's nine inputs are the bits of its word; its address is the default 32.
    CompileContext expander = preparedContext(testing::fixtureProject(
        projectXml(moduleXml(1, "IIC_9xDI", pinGroup("IN", {""}) + repeatedPins("OUT", 9)))));
    const std::optional<VarRef> bits = expander.variable({1}, "word");
    ASSERT_TRUE(bits.has_value());
    EXPECT_EQ(hex(recordOf(expander, 1)),
              hex({0x84DB, static_cast<std::uint16_t>(0x1000 + bits->index)}));
}

TEST(BlockEncoderTest, WeekProgramNamesItsEepromAddress) {
    const std::string xml =
        projectXml(moduleXml(1, "WeekProgram", pinGroup("IN", {""}) + pinGroup("OUT", {""})));
    CompileContext context = preparedContext(testing::fixtureProject(xml));
    // Without an EEPROM region the marker alone goes in front of the output word.
    EXPECT_EQ(hex(recordOf(context, 1)), hex({0x8068, 0xC000, 0xC000, 0xC000, 0xC000, 0x1000}));
    context.eeprom.push_back({{1}, 16, 84});
    EXPECT_EQ(hex(recordOf(context, 1)), hex({0x8068, 0xC000, 0xC000, 0xC000, 0xC010, 0x1000}));
    context.eeprom.back().address = 0x4000;
    recordOf(context, 1);
    EXPECT_EQ(context.errors,
              std::vector<std::string>{"B1: adresa 16384 v EEPROM je mimo rozsah 0 až 16383"});
}

TEST(BlockEncoderTest, FunctionIdsBeyondTenBitsAreRefused) {
    BlockDef def;
    def.guid = "{B0000000-0000-0000-0000-000000000001}";
    def.type = "Wide";
    def.code = CodeLayout{};
    def.code->functionId = 1024;
    const BlockCatalog catalog(std::vector<BlockDef>{def});
    QvnProject project(XmlReader::parse(
        projectXml("<MODULE ID=\"1\" GUID=\"" + def.guid + "\" NAME=\"W\" PAGE=\"List 1\"/>")));
    CompileContext context(project, catalog, testing::plainProfiles(), "Plain");
    ProjectFlattener::flatten(context);
    ASSERT_EQ(context.flat.size(), 1u);
    BlockEncoder::shared().blockRecord(context.flat[0], context);
    EXPECT_EQ(context.errors,
              std::vector<std::string>{"W: číslo funkce 1024 se do záznamu bloku nevejde"});
}

TEST(BlockEncoderTest, BlocksWithoutCode) {
    CompileContext context = preparedContext(testing::fixtureProject(
        projectXml(moduleXml(1, "Yes", pinGroup("IN", {""}) + pinGroup("OUT", {""})) +
                   moduleXml(2, "IntVar", pinGroup("OUT", {""})) +
                   moduleXml(3, "NoSuchBlock", pinGroup("IN", {""})))));
    for (std::int64_t id : {1, 2, 3}) {
        const FlatModule* module = context.flatModule({id});
        ASSERT_NE(module, nullptr);
        EXPECT_FALSE(BlockEncoder::shared().blockRecord(*module, context).has_value()) << id;
    }
}

} // namespace
} // namespace tarvik
