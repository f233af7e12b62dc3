/*
 * Compiles small projects under named PLC profiles and compares the complete list of messages, so
 * wording, order and the absence of extra messages are all checked. Each case fills a
 * ProjectBuilder with blocks, sets pin values or attributes, and then passes it to a compile
 * helper. Most tests read only the errors through errorsOf; the RAM size test reads the warnings
 * from the same compile call. Limits are mostly tested in pairs, with the last accepted value
 * beside the first refused one. A new builder is made for every table row, so no blocks carry over
 * between cases.
 */
#include "compiler/CompilerRules.h"

#include "catalog/BoardPinout.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::paramPin;
using testing::ProjectBuilder;

/// Gives a block a record of as many words as its WORDS attribute says (none without it).
class SizedRecords final : public RecordEncoder {
public:
    // The content of the words is irrelevant, so all are 1; only their number feeds the program
    // size. WORDS must not be negative, because it is cast to an unsigned size.
    std::optional<std::vector<std::uint16_t>> blockRecord(const FlatModule& module,
                                                          CompileContext&) const override {
        const auto words = module.module().node->intAttribute("WORDS");
        if (!words) {
            return std::nullopt;
        }
        return std::vector<std::uint16_t>(static_cast<std::size_t>(*words), 1);
    }
    // Flow control is left to the stock empty encoder, so the WORDS attribute alone decides how
    // large a test program gets.
    std::unique_ptr<FlowEncoder> flowEncoder() const override {
        return RecordEncoder::none().flowEncoder();
    }
};

// Warnings are dropped here, so a case that expects no errors may still have produced warnings.
// The records pointer goes on to the compile helper unchanged, and only the program size test
// supplies one.
std::vector<std::string> errorsOf(ProjectBuilder& builder, const RecordEncoder* records = nullptr) {
    return testing::compiled(builder, PlcProfiles::shared(), records).errors;
}

using Errors = std::vector<std::string>;

// The same three blocks are compiled under three profiles. MicrobitButtons breaks two rules at
// once and so appears twice, while Servo and CutebotMotors appear once each. Under the LOGO!
// profile the firmware message gives way to the LOGO! hardware message, but the micro:bit messages
// stay.
TEST(CompilerRulesTest, OwnFirmwareAndMicrobitBlocks) {
    const struct {
        const char* profile;
        Errors errors;
    } cases[] = {
        {"Braxo-P",
         {"Blok Servo1 [Servo] funguje jen s firmwarem TarvikPLC",
          "Blok MicrobitButtons2 [MicrobitButtons] funguje jen s firmwarem TarvikPLC",
          "Blok MicrobitButtons2 [MicrobitButtons] funguje jen na BBC micro:bit V2 (profil Tarvik "
          "micro:bit)",
          "Blok CutebotMotors3 [CutebotMotors] funguje jen s profilem PLC Tarvik micro:bit"}},
        // The LOGO! project check of the board communication comes first.
        {"Siemens LOGO! 8",
         {"Blok Servo1 [Servo] potřebuje hardware, který LOGO! nemá – v projektu LOGO! ho nahraď "
          "jiným blokem",
          "Blok MicrobitButtons2 [MicrobitButtons] potřebuje hardware, který LOGO! nemá – v "
          "projektu LOGO! ho nahraď jiným blokem",
          "Blok MicrobitButtons2 [MicrobitButtons] funguje jen na BBC micro:bit V2 (profil Tarvik "
          "micro:bit)",
          "Blok CutebotMotors3 [CutebotMotors] funguje jen s profilem PLC Tarvik micro:bit"}},
        {"Tarvik micro:bit", {}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder(c.profile);
        // After the type and the id come the numbers of inputs, parameters and outputs. Type and
        // id together form the name in the messages, here Servo1.
        builder.add("Servo", 1, 1, 3, 0);
        builder.add("MicrobitButtons", 2, 0, 0, 1);
        builder.add("CutebotMotors", 3, 1, 0, 0);
        EXPECT_EQ(errorsOf(builder), c.errors) << c.profile;
    }
}

TEST(CompilerRulesTest, Esp32Pins) {
    ProjectBuilder builder("ESP32-DevKit");
    QvnModule servo = builder.add("Servo", 1, 1, 3, 0);
    paramPin(servo, 0).node->setAttribute("40", "VALUE");
    // GPIO34 exists on the board but can only be an input, so it is refused for Trig. The next
    // parameter gets 35, which is accepted because that pin only has to be read.
    paramPin(servo, 1).node->setAttribute("34", "VALUE");
    paramPin(servo, 2).node->setAttribute("35", "VALUE");
    QvnModule wired = builder.add("Servo", 2, 1, 3, 0);
    // The same unusable 40 as on the first Servo, but this parameter is wired below. No error for
    // Servo2 is expected, so the stored constant must not be judged once a wire replaces it.
    paramPin(wired, 0).node->setAttribute("40", "VALUE");
    builder.add("IAdd", 3, 0, 0, 1);
    // The final true makes the target index count parameters instead of inputs, so output 0 of
    // block 3 drives parameter 0 of block 2.
    builder.wire(3, 0, 2, 0, true);
    // Two faults in one list: 36 is used for two channels and is reported once, and 1 has no
    // analog reading.
    builder.add("8xAI", 4, 1, 0, 1).node->setAttribute("36,36,1", "AI_PINS");
    EXPECT_EQ(errorsOf(builder),
              (Errors{"Blok Servo1: Pin = GPIO40 není použitelný pin desky ESP32.",
                      "Blok Servo1: Trig potřebuje výstup, GPIO34 na ESP32 umí jen vstup.",
                      "Blok 8xAI4: GPIO36 je vybraný pro dva kanály.",
                      "Blok 8xAI4: GPIO1 neumí analogové čtení. Analogové piny ESP32: GPIO0, "
                      "GPIO2, GPIO4, GPIO12, GPIO13, GPIO14, GPIO15, GPIO25, GPIO26, GPIO27, "
                      "GPIO32, GPIO33, GPIO34, GPIO35, GPIO36, GPIO39."}))
        << "8xAI is checked before the own-firmware pins; Echo may be an input pin";
}

TEST(CompilerRulesTest, Esp8266HasNoDac) {
    ProjectBuilder builder("Tarvik ESP8266");
    builder.add("2xAO", 1, 2, 0, 0);
    EXPECT_EQ(errorsOf(builder), (Errors{"Blok 2xAO1: ESP8266 nemá DAC, pro PWM použij 8xPWM."}));
}

// The accepted numbers run from 2 to 19, so 1 and 20 sit just outside. The value "x" is not a
// number and must not produce this range message.
TEST(CompilerRulesTest, UnoPinNumbers) {
    // The board name in the message is taken from the pinout, so the expected text follows the
    // pinout data and not a copy of it.
    const std::string board = BoardPinout::forProfile("Tarvik Uno").name;
    const struct {
        const char* value;
        bool refused;
    } cases[] = {{"1", true}, {"2", false}, {"19", false}, {"20", true}, {"x", false}};
    for (const auto& c : cases) {
        ProjectBuilder builder("Tarvik Uno");
        paramPin(builder.add("Servo", 1, 1, 3, 0), 0).node->setAttribute(c.value, "VALUE");
        const Errors expected =
            c.refused ? Errors{std::string("Blok Servo1: pin Pin = ") + c.value + " na " + board +
                               " neexistuje – použij 2…13 (D2…D13) nebo 14…19 (A0…A5)"}
                      : Errors{};
        EXPECT_EQ(errorsOf(builder), expected) << c.value;
    }
}

// OledPrint and Mean are refused on both boards, each with its own wording. RgbLed is refused only
// on Tarvik ZariZez, so the two boards cannot share one list of left-out blocks.
TEST(CompilerRulesTest, UnoFirmwareContents) {
    const struct {
        const char* profile;
        Errors errors;
    } cases[] = {
        {"Tarvik Uno",
         {"Blok OledPrint1 [OledPrint] na Arduino UNO R3 nejde – OLED potřebuje víc paměti "
          "(použij ESP32 nebo LCD)",
          "Blok Mean2 [Mean] firmware pro Arduino UNO R3 neobsahuje (nevešel se) – použij ESP32"}},
        {"Tarvik ZariZez",
         {"Blok OledPrint1 [OledPrint] na ZariZez nejde – OLED potřebuje víc paměti (použij "
          "ESP32 nebo LCD)",
          "Blok Mean2 [Mean] firmware pro ZariZez neobsahuje (nevešel se) – použij ESP32",
          "Blok RgbLed3 [RgbLed] firmware pro ZariZez neobsahuje (nevešel se) – použij ESP32"}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder(c.profile);
        builder.add("OledPrint", 1, 1, 0, 0);
        builder.add("Mean", 2, 1, 1, 1);
        builder.add("RgbLed", 3, 1, 0, 0);
        EXPECT_EQ(errorsOf(builder), c.errors) << c.profile;
    }
}

// Two limits are tested apart. Timer hits the limit on the number of blocks: 32 pass, 33 fail, and
// the message gives only the count. LcdConfig stays far below 32 blocks but hits the weight limit:
// 17 blocks weigh 136, which is 8 each, so 16 blocks make exactly 128 and still pass.
TEST(CompilerRulesTest, UnoMemoryBlocks) {
    const std::string text = "Na Arduino UNO R3 se vejde nejvýš 32 bloků s pamětí (časovače, "
                             "čítače, pulzy…); projekt jich má ";
    const struct {
        const char* type;
        int count;
        Errors errors;
    } cases[] = {
        {"Timer", 32, {}},
        {"Timer", 33, {text + "33"}},
        {"LcdConfig", 16, {}},
        {"LcdConfig", 17, {text + "17 (váha 136, max. 128)"}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder("Tarvik Uno");
        for (int id = 1; id <= c.count; ++id) {
            builder.add(c.type, id, 1, 1, 0);
        }
        EXPECT_EQ(errorsOf(builder), c.errors) << c.type << " x" << c.count;
    }
}

// The first row is accepted with 22 inputs although the message says 21, so one input is left out
// of the stated limit. Each other row exceeds a single limit by one and keeps the other two counts
// at zero, which shows that every limit is checked separately.
TEST(CompilerRulesTest, UnoPinCounts) {
    const std::string tooMany = "Blok IAdd1 má na Arduino UNO R3 moc pinů (max. 21 vstupů, 12 "
                                "parametrů, 10 výstupů)";
    const struct {
        int ins, params, outs;
        Errors errors;
    } cases[] = {
        {22, 12, 10, {}}, {23, 0, 0, {tooMany}}, {0, 13, 0, {tooMany}}, {0, 0, 11, {tooMany}}};
    for (const auto& c : cases) {
        ProjectBuilder builder("Tarvik Uno");
        builder.add("IAdd", 1, c.ins, c.params, c.outs);
        EXPECT_EQ(errorsOf(builder), c.errors) << c.ins << "/" << c.params << "/" << c.outs;
    }
}

// A record of 460 words is 920 bytes. The reported 1088 less the header and the menu leaves 960
// for the thread area, so that area is larger than the bare words. With 440 words, or 880 bytes,
// the total must still fit in 1024.
TEST(CompilerRulesTest, ProgramSize) {
    // Tarvik Uno: 1024 bytes; header 64 + thread area + menu 64.
    const struct {
        int words;
        Errors errors;
    } cases[] = {
        {440, {}},
        {460, {"Program má 1088 B, do PLC se vejde jen 1024 B – zmenši projekt"}},
    };
    const SizedRecords records;
    for (const auto& c : cases) {
        ProjectBuilder builder("Tarvik Uno");
        builder.add("IAdd", 1).node->setAttribute(std::to_string(c.words), "WORDS");
        EXPECT_EQ(errorsOf(builder, &records), c.errors) << c.words;
    }
    // The 5000 words are 10,000 bytes, almost ten times what Tarvik Uno accepts, and Braxo-P must
    // still report nothing.
    ProjectBuilder school("Braxo-P");
    school.add("IAdd", 1).node->setAttribute("5000", "WORDS");
    EXPECT_TRUE(errorsOf(school, &records).empty()) << "no size limit off the own firmware";
}

// Three parameters cover three outcomes: the first is unwired and reported by its PIN_NAME, the
// second is unwired and has no name, so its index 1 stands in, and the third is wired and stays
// silent.
TEST(CompilerRulesTest, ResultsParametersMustBeWired) {
    ProjectBuilder builder("Braxo-P");
    QvnModule results = builder.add("Results", 1, 0, 3, 0);
    paramPin(results, 0).node->setAttribute("Sum", "PIN_NAME");
    builder.add("IAdd", 2, 0, 0, 1);
    builder.wire(2, 0, 1, 2, true);
    EXPECT_EQ(errorsOf(builder),
              (Errors{"Modul Results1 [Results]: výsledkový pin Sum není připojený",
                      "Modul Results1 [Results]: výsledkový pin 1 není připojený"}));
}

// A long source, a bit source and a missing wire all give the same error. The accepted row puts
// two Yes blocks between IAdd and the input, so the Int type has to be carried through a chain and
// not just past one block.
TEST(CompilerRulesTest, Int2BitsNeedsAnIntSource) {
    const std::string error = "Vstup bloku Int2Bits9 musí být připojen na pin typu Int";
    const struct {
        const char* source;
        bool throughYes;
        Errors errors;
    } cases[] = {{"LAdd", false, {error}},
                 {"IAdd", true, {}},
                 {"And", false, {error}},
                 {nullptr, false, {error}}};
    for (const auto& c : cases) {
        ProjectBuilder builder("Braxo-P");
        builder.add("Int2Bits", 9, 1, 0, 2);
        if (c.source) {
            builder.add(c.source, 1, 2, 0, 1);
            if (c.throughYes) {
                builder.add("Yes", 2, 1, 0, 1);
                builder.add("Yes", 3, 1, 0, 1);
                builder.wire(1, 0, 2, 0);
                builder.wire(2, 0, 3, 0);
                builder.wire(3, 0, 9, 0);
            } else {
                builder.wire(1, 0, 9, 0);
            }
        }
        EXPECT_EQ(errorsOf(builder), c.errors) << (c.source ? c.source : "unwired");
    }
}

// FSqrt sits on the macro page "*M", so its message name starts with the macro block, M1, followed
// by its own. Its error must come before the Servo error.
TEST(CompilerRulesTest, FirmwareVersionComesFirst) {
    ProjectBuilder builder("Braxo-P");
    builder.macro(1, "M", 0, 0);
    builder.add("FSqrt", 2, 1, 0, 1, "*M");
    builder.add("Servo", 3, 1, 0, 0);
    EXPECT_EQ(errorsOf(builder),
              (Errors{"Modul M1.FSqrt2 [FSqrt]: v tomto profilu PLC není dostupný",
                      "Blok Servo3 [Servo] funguje jen s firmwarem TarvikPLC"}));
}

// The stated number of blocks is still accepted without a warning: 35 on Tarvik R4 and 60 on
// Tarvik ESP8266, while one more triggers it. Tarvik Sigma with 36 blocks shows that the limit of
// Tarvik R4 does not apply there.
TEST(CompilerRulesTest, RamSizeWarnings) {
    const struct {
        const char* profile;
        int blocks;
        std::vector<std::string> warnings;
    } cases[] = {
        {"Tarvik R4", 35, {}},
        {"Tarvik R4",
         36,
         {"Projekt má 36 bloků – do RAM Arduina UNO R4 se jich vejde zhruba 35; když se "
          "nevejde, program se v PLC nespustí"}},
        {"Tarvik Sigma", 36, {}},
        {"Tarvik ESP8266", 60, {}},
        {"Tarvik ESP8266",
         61,
         {"Projekt má 61 bloků – do RAM ESP8266 se jich vejde zhruba 60; když se nevejde, "
          "program se v PLC nespustí"}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder(c.profile);
        for (int id = 1; id <= c.blocks; ++id) {
            builder.add("IAdd", id, 2, 0, 1);
        }
        // Only warnings are compared, so an error in one of these projects would go unnoticed
        // here.
        EXPECT_EQ(testing::compiled(builder, PlcProfiles::shared()).warnings, c.warnings)
            << c.profile << " " << c.blocks;
    }
}

} // namespace
} // namespace tarvik
