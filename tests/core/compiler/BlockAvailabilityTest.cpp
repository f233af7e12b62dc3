/*
 * Checks which blocks can be used on which controller profile, and how block attributes are
 * parsed. Availability is tested as a table of block, profile and expected answer, covering
 * firmware version, exclusion lists, block category and add-on packages. The attribute tests build
 * small XML nodes in memory and look mainly at malformed input, which falls back to a default or
 * is skipped instead of throwing.
 */
#include "compiler/BlockAvailability.h"
#include "compiler/BlockAttributes.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::testDef;

TEST(BlockAvailabilityTest, IsAvailable) {
    // The two add-ons get their profiles from different places: the lookup below knows only
    // gadget-pack, so cutebot-pro has to be judged without it.
    BlockDef addon = testDef("CutebotMotors", {});
    addon.addon = "cutebot-pro";
    BlockDef package = testDef("Gadget", {});
    package.addon = "gadget-pack";
    const struct {
        BlockDef def;
        const char* profile;
        bool available;
    } cases[] = {
        {testDef("FSqrt", {}), "Braxo-P", false},      // Version 2
        {testDef("FSqrt", {}), "Tarvik Uno", false},   // Version 3, but not in the firmware
        {testDef("FSqrt", {}), "ESP32-DevKit", true},  // Version 3 inherited
        {testDef("If", {}), "Siemens LOGO! 8", false}, // Version 1
        {testDef("IAdd", {}), "Siemens LOGO! 8", true},
        {testDef("ReadAI", {}), "Siemens LOGO! 8", false}, // not on the LOGO! list
        {testDef("Mail", {}, "Communication"), "LOGO!", false},
        {testDef("Servo", {}, "Tarvik/Devices"), "LOGO!", false},
        {testDef("Servo", {}, "Tarvik/Devices"), "Braxo-P", false},
        {testDef("Servo", {}, "Tarvik/Devices"), "Tarvik R4", true},
        {testDef("MicrobitButtons", {}, "Tarvik/micro:bit"), "ESP32", false},
        {testDef("MicrobitButtons", {}, "Tarvik/micro:bit"), "micro:bit", true},
        {addon, "ESP32-DevKit", false},
        {addon, "Tarvik micro:bit", true},
        {package, "ESP32-DevKit", false},
        {package, "Tarvik Uno", true},
        {testDef("Mean", {}), "Tarvik Uno", false},
        {testDef("Mean", {}), "Tarvik ZariZez", false},
        {testDef("RgbLed", {}), "Tarvik ZariZez", false},
        {testDef("RgbLed", {}), "Tarvik Uno", true},
        {testDef("2xAO", {}), "Tarvik ESP8266", false},
        {testDef("2xAO", {}), "ESP32-DevKit", true},
    };
    // Stands in for the installed packages. An empty optional means the id is unknown, which is
    // not the same as a package with an empty list of profiles.
    const BlockAvailability::PackageProfiles packages =
        [](std::string_view id) -> std::optional<std::vector<std::string>> {
        if (id == "gadget-pack") {
            return std::vector<std::string>{"Tarvik Uno"};
        }
        return std::nullopt;
    };
    for (const auto& c : cases) {
        // Each row is independent, and the failure text names block and profile because the table
        // has many similar rows.
        EXPECT_EQ(BlockAvailability::isAvailable(c.def, c.profile, PlcProfiles::shared(), packages),
                  c.available)
            << c.def.type << " on " << c.profile;
    }
}

TEST(BlockAvailabilityTest, IsOfferedAndSupportedProfiles) {
    EXPECT_FALSE(BlockAvailability::isOffered(testDef("Macro IO", {}), "Braxo-P"));
    EXPECT_FALSE(BlockAvailability::isOffered(testDef("FSqrt", {}), "Braxo-P"));
    // Logger is offered on Braxo-P and not on Tarvik Uno, the reverse of what a newer firmware
    // alone would suggest.
    EXPECT_TRUE(BlockAvailability::isOffered(testDef("Logger", {}), "Braxo-P"));
    EXPECT_FALSE(BlockAvailability::isOffered(testDef("Logger", {}), "Tarvik Uno"));
    EXPECT_TRUE(BlockAvailability::isOffered(testDef("IAdd", {}), "Tarvik Uno"));
    EXPECT_TRUE(BlockAvailability::supportsProfile("Tarvik Lambda"));
    EXPECT_TRUE(BlockAvailability::supportsProfile("LOGO! 9"));
    // Blocks can be offered for Braxo-P, as above, yet supportsProfile denies it, so the two calls
    // answer different questions. LOGO! 9 passes although the table above uses only LOGO! and
    // LOGO! 8.
    EXPECT_FALSE(BlockAvailability::supportsProfile("Braxo-P"));
    EXPECT_FALSE(BlockAvailability::supportsProfile("nothing known"));
}

TEST(BlockAvailabilityTest, TableSizes) {
    // Adding or dropping an entry in one of these tables has to be matched by the number here.
    EXPECT_EQ(BlockAvailability::ownFirmwareProfiles().size(), 6u);
    EXPECT_EQ(BlockAvailability::unoExcluded().size(), 30u);
    EXPECT_EQ(BlockAvailability::zariZezExcluded().size(), 10u);
    EXPECT_EQ(BlockAvailability::ownFirmwareExcluded().size(), 40u);
    EXPECT_EQ(BlockAvailability::minFirmwareVersion().size(), 16u);
}

TEST(BlockAttributesTest, NumberAttribute) {
    // A leading $ marks hexadecimal, and the sign comes after it: $FF is 255 and $-a is -10. A
    // bare $, other text, an empty value and the absent G all give the default, 7.
    const auto node = XmlNode::make(
        "MODULE", {{"A", "$FF"}, {"B", "-12"}, {"C", "$"}, {"D", "x1"}, {"E", "$-a"}, {"F", ""}});
    EXPECT_EQ(node->numberAttribute("A", 7), 255);
    EXPECT_EQ(node->numberAttribute("B", 7), -12);
    EXPECT_EQ(node->numberAttribute("C", 7), 7);
    EXPECT_EQ(node->numberAttribute("D", 7), 7);
    EXPECT_EQ(node->numberAttribute("E", 7), -10);
    EXPECT_EQ(node->numberAttribute("F", 7), 7);
    EXPECT_EQ(node->numberAttribute("G", 7), 7);
}

TEST(BlockAttributesTest, ValueRanges) {
    using Ranges = std::vector<std::pair<std::int16_t, std::int16_t>>;
    const struct {
        const char* text;
        // Each pair is a first value and a count, sorted, with overlapping or adjacent ranges
        // joined. So 10..12 and 11..20 merge into 10 to 20, which is {10, 11}, and 4, 5 becomes
        // {4, 2}. An end that is unreadable or below the start leaves the start alone: 3..1 is {3,
        // 1} and 1..x is {1, 1}. Items without a number are skipped.
        Ranges ranges;
    } cases[] = {{"10..12, 5, 11..20", {{5, 1}, {10, 11}}},
                 {"3..1", {{3, 1}}},
                 {"a, 7", {{7, 1}}},
                 {"4, 5", {{4, 2}}},
                 {"1..x, ,, -3", {{-3, 1}, {1, 1}}},
                 {"", {}}};
    for (const auto& c : cases) {
        const QvnModule block{XmlNode::make("MODULE", {{"VALUE", c.text}})};
        EXPECT_EQ(BlockAttributes::valueRanges(block), c.ranges) << c.text;
    }
    // The text of a VALUE child comes before the attribute.
    const QvnModule withChild{XmlNode::make("MODULE", {{"VALUE", "1"}},
                                            {XmlNode::make("VALUE", {}, {}, std::string("8..9"))})};
    // The child replaces the attribute and is not merged with it, so the 1 does not appear.
    EXPECT_EQ(BlockAttributes::valueRanges(withChild), (Ranges{{8, 2}}));
}

TEST(BlockAttributesTest, DemuxCountAndHexBytes) {
    const QvnModule plain{XmlNode::make("MODULE")};
    const QvnModule counted{XmlNode::make("MODULE", {{"INPUT_COUNT", "6"}})};
    // Without INPUT_COUNT a demultiplexer has 4 outputs. The attribute sets the number of outputs
    // despite its name, and a type that is no demultiplexer gives nullopt even when it is present.
    EXPECT_EQ(BlockAttributes::demuxOutputCount(plain, "LDemux"), 4);
    EXPECT_EQ(BlockAttributes::demuxOutputCount(counted, "FDemux"), 6);
    EXPECT_EQ(BlockAttributes::demuxOutputCount(counted, "IAdd"), std::nullopt);
    // Two digits make one byte, in either letter case: 00, ff and 7A give 0, 255 and 0x7A.
    EXPECT_EQ(BlockAttributes::hexBytes("00ff7A"), (std::vector<std::uint8_t>{0, 255, 0x7A}));
}

} // namespace
} // namespace tarvik
