#include "compiler/FlowEmitter.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace tarvik {
namespace {

using testing::hex;
using testing::moduleXml;
using testing::pinGroup;
using testing::projectXml;
using testing::Words;

/// A flow block; `attributes` go on the element (VALUE of a Case), `pins` inside it.
std::string flow(std::int64_t id, std::string_view type, std::string_view pins = "",
                 std::string_view attributes = "") {
    return moduleXml(id, type, pins, attributes);
}

/// A body block of three words: header 0x800A, the immediate 1, its int output word.
std::string body(std::int64_t id) {
    return moduleXml(id, "IAdd", pinGroup("IN", {"", "VALUE=\"1\""}) + pinGroup("OUT", {""}));
}

struct Thread {
    Words code;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

/// The code of thread 1 of the compiled project, as words.
Thread threadOne(const std::string& modules, const std::string& wires = "") {
    const CompiledProgram program =
        testing::compiledProgram(testing::fixtureProject(projectXml(modules, wires)));
    Thread thread{{}, program.warnings, program.errors};
    if (program.threadBytes.empty() || program.image.size() < 64) {
        return thread;
    }
    const std::size_t start = 16u * (program.image[32] | (program.image[33] << 8));
    thread.code = testing::wordsOf(program.image, start,
                                   static_cast<std::size_t>(program.threadBytes[0]) / 2);
    return thread;
}

TEST(FlowEmitterTest, IfRecords) {
    const struct Case {
        const char* what;
        std::string modules;
        std::string wires;
        Words code;
    } cases[] = {
        // A constant true condition: the If writes nothing, the Else still jumps over its
        // branch to the word after the EndIf.
        {"constant true If with Else",
         flow(1, "If", pinGroup("IN", {""})) + body(2) + flow(3, "Else") + body(4) +
             flow(5, "EndIf"),
         "",
         {0x800A, 0xC001, 0x1000, 0xA058, 0x0004, 0x800A, 0xC001, 0x1001}},
        // Inverted constant true: an unconditional jump over the three words of the body, to
        // the offset word's position + 8.
        {"inverted constant true",
         flow(1, "If", pinGroup("IN", {"INVERTED=\"True\""})) + body(2) + flow(3, "EndIf"),
         "",
         {0xA058, 0x0004, 0x800A, 0xC001, 0x1000}},
        // Constant 0: jump when 0 (bit 14), the condition as the literal word.
        {"constant false",
         flow(1, "If", pinGroup("IN", {"VALUE=\"0\""})) + body(2) + flow(3, "EndIf"),
         "",
         {0x6058, 0xC000, 0x0004, 0x800A, 0xC001, 0x1000}},
        // A wired condition: the If jumps to the first word after the Else jump, the Else to
        // the word after the EndIf.
        {"wired condition with Else",
         moduleXml(1, "Not", pinGroup("OUT", {""})) + flow(2, "If", pinGroup("IN", {""})) +
             body(3) + flow(4, "Else") + body(5) + flow(6, "EndIf"),
         testing::wireXml(1, 0, 2, 0),
         {0x8404, 0x0000, 0x6058, 0x0000, 0x0006, 0x800A, 0xC001, 0x1001, 0xA058, 0x0004, 0x800A,
          0xC001, 0x1002}},
        // Inverted wired condition: the jump is taken when the condition is not 0.
        {"inverted wired condition",
         moduleXml(1, "Not", pinGroup("OUT", {""})) +
             flow(2, "If", pinGroup("IN", {"INVERTED=\"True\""})) + body(3) + flow(4, "EndIf"),
         testing::wireXml(1, 0, 2, 0),
         {0x8404, 0x0000, 0x2058, 0x0000, 0x0004, 0x800A, 0xC001, 0x1001}},
        // Nested: the inner If's offset ends at the inner EndIf, the outer one's after both.
        {"nested Ifs",
         flow(1, "If", pinGroup("IN", {"VALUE=\"0\""})) +
             flow(2, "If", pinGroup("IN", {"VALUE=\"0\""})) + body(3) + flow(4, "EndIf") +
             flow(5, "EndIf"),
         "",
         {0x6058, 0xC000, 0x0007, 0x6058, 0xC000, 0x0004, 0x800A, 0xC001, 0x1000}},
    };
    for (const Case& c : cases) {
        const Thread thread = threadOne(c.modules, c.wires);
        EXPECT_EQ(hex(thread.code), hex(c.code)) << c.what;
        EXPECT_TRUE(thread.errors.empty()) << c.what << ": " << thread.errors.front();
        EXPECT_TRUE(thread.warnings.empty()) << c.what;
    }
}

TEST(FlowEmitterTest, SwitchWithCasesAndDefault) {
    const Thread thread = threadOne(flow(1, "Switch", pinGroup("IN", {"", "VALUE=\"2\""})) +
                                    flow(2, "Case", "", "VALUE=\"1\"") + body(3) +
                                    flow(4, "Case", "", "VALUE=\"2\"") + body(5) +
                                    flow(6, "Default") + body(7) + flow(8, "EndSwitch"));
    // Header without enable word; L = 8 words from L to the default pair's end; the selector;
    // a run of the values 1 and 2 with one offset each; the default pair; the no-match word.
    // Each offset counts words from its own position: the first Case's code starts at byte
    // 20, the second at 30 (after the break jump), the Default's at 40, the end at 46.
    const Words expected = {0x8058, 0x0008, 0xC002, 0x4002, 0x0001, 0x0005, 0x0009, 0x0000,
                            0x000C, 0x000E, 0x800A, 0xC001, 0x1000, 0xA058, 0x0009, 0x800A,
                            0xC001, 0x1001, 0xA058, 0x0004, 0x800A, 0xC001, 0x1002};
    EXPECT_EQ(hex(thread.code), hex(expected));
    EXPECT_TRUE(thread.errors.empty());
}

TEST(FlowEmitterTest, CasesBelongToTheSwitchOfTheirOwnThread) {
    // The Switch of SwitchWithCasesAndDefault in thread 1, with the blocks of a Switch in
    // thread 2 between its own: thread 1's table and code stay as they were.
    const auto inThread2 = [](std::string module) {
        const std::string thread = "THREAD_ID=\"1\"";
        return module.replace(module.find(thread), thread.size(), "THREAD_ID=\"2\"");
    };
    const Thread thread = threadOne(
        flow(10, "Switch", pinGroup("IN", {"", "VALUE=\"2\""})) +
        inThread2(flow(15, "Switch", pinGroup("IN", {"", "VALUE=\"1\""}))) +
        flow(20, "Case", "", "VALUE=\"1\"") + inThread2(flow(25, "Case", "", "VALUE=\"1\"")) +
        body(30) + flow(40, "Case", "", "VALUE=\"2\"") +
        inThread2(flow(45, "Case", "", "VALUE=\"7\"")) + body(50) + flow(60, "Default") + body(70) +
        flow(80, "EndSwitch") + inThread2(flow(85, "EndSwitch")));
    const Words expected = {0x8058, 0x0008, 0xC002, 0x4002, 0x0001, 0x0005, 0x0009, 0x0000,
                            0x000C, 0x000E, 0x800A, 0xC001, 0x1000, 0xA058, 0x0009, 0x800A,
                            0xC001, 0x1001, 0xA058, 0x0004, 0x800A, 0xC001, 0x1002};
    EXPECT_EQ(hex(thread.code), hex(expected));
    EXPECT_TRUE(thread.errors.empty());
}

TEST(FlowEmitterTest, SwitchEnableWordAndInversion) {
    // An enable input holding 0 is written as a word; INVERTED "True" on it sets bit 14.
    const Thread thread =
        threadOne(flow(1, "Switch", pinGroup("IN", {"VALUE=\"0\" INVERTED=\"True\"", ""})) +
                  flow(2, "Case", "", "VALUE=\"3\"") + flow(3, "EndSwitch"));
    // L counts from its own word to the end of the table: L, selector, value, offset.
    EXPECT_EQ(hex(thread.code), hex({0x4058, 0xC000, 0x0004, 0xC000, 0x8003, 0x0002, 0x0001}));
    EXPECT_TRUE(thread.errors.empty());
}

/// A Switch table read back the way the boards read it.
struct ReadTable {
    /// The entry words, each offset word shown as "o".
    std::vector<std::string> shape;
    /// (low, high, target byte) per value range, in reading order.
    std::vector<std::tuple<int, int, std::size_t>> ranges;
    std::optional<std::size_t> defaultTarget;
    std::size_t end = 0;
};

ReadTable readSwitch(const Words& code) {
    ReadTable table;
    std::size_t i = 0;
    const auto next = [&] { return i < code.size() ? code[i++] : std::uint16_t{0}; };
    const auto offset = [&] {
        const std::size_t at = 2 * i;
        const auto o = static_cast<std::int16_t>(next());
        table.shape.push_back("o");
        return static_cast<std::size_t>(static_cast<std::int64_t>(at) + 2 * o);
    };
    const auto plain = [&] {
        const std::uint16_t w = next();
        table.shape.push_back(hex({w}));
        return w;
    };
    const std::uint16_t header = next();
    if ((header & 0x8000) == 0) {
        next();
    }
    const std::size_t lengthAt = 2 * i;
    const std::size_t tableEnd = lengthAt + 2 * next();
    next();
    while (2 * i < tableEnd && i < code.size()) {
        const std::uint16_t y = plain();
        if (y >= 0x8000) {
            const int v = (y & 0x4000) != 0 ? static_cast<int>(y & 0x7FFF) - 0x8000 : y & 0x7FFF;
            table.ranges.emplace_back(v, v, offset());
        } else if (y >= 0x4000) {
            const int base = static_cast<std::int16_t>(plain());
            for (int k = 0; k < (y & 0x3FFF); ++k) {
                table.ranges.emplace_back(base + k, base + k, offset());
            }
        } else if (y == 0) {
            table.defaultTarget = offset();
        } else {
            const int low = static_cast<std::int16_t>(plain());
            table.ranges.emplace_back(low, low + y - 1, offset());
        }
    }
    table.shape.push_back("end");
    table.end = offset();
    return table;
}

TEST(FlowEmitterTest, SwitchTables) {
    const struct Case {
        const char* what;
        std::vector<const char*> caseValues;
        std::vector<std::string> shape;
        /// (low, high, number of the Case) per range.
        std::vector<std::tuple<int, int, int>> ranges;
    } cases[] = {
        {"three consecutive Cases",
         {"1", "2", "3"},
         {"4003", "0001", "o", "o", "o", "end", "o"},
         {{1, 1, 0}, {2, 2, 1}, {3, 3, 2}}},
        {"a single value", {"5"}, {"8005", "o", "end", "o"}, {{5, 5, 0}}},
        {"a negative value", {"-1"}, {"FFFF", "o", "end", "o"}, {{-1, -1, 0}}},
        {"the lowest single value", {"-16384"}, {"C000", "o", "end", "o"}, {{-16384, -16384, 0}}},
        {"a value outside 15 bits",
         {"20000"},
         {"4001", "4E20", "o", "end", "o"},
         {{20000, 20000, 0}}},
        {"just past 15 bits", {"16384"}, {"4001", "4000", "o", "end", "o"}, {{16384, 16384, 0}}},
        {"a range", {"10..12"}, {"0003", "000A", "o", "end", "o"}, {{10, 12, 0}}},
        // Values of different Cases join one run, in value order.
        {"interleaved Cases",
         {"3, 1", "2"},
         {"4003", "0001", "o", "o", "o", "end", "o"},
         {{1, 1, 0}, {2, 2, 1}, {3, 3, 0}}},
        {"range then single",
         {"1..3, 7"},
         {"0003", "0001", "o", "8007", "o", "end", "o"},
         {{1, 3, 0}, {7, 7, 0}}},
        {"negative before positive",
         {"4", "-2"},
         {"FFFE", "o", "8004", "o", "end", "o"},
         {{-2, -2, 1}, {4, 4, 0}}},
    };
    for (const Case& c : cases) {
        std::string modules = flow(1, "Switch", pinGroup("IN", {"", "VALUE=\"0\""}));
        std::int64_t id = 2;
        for (const char* value : c.caseValues) {
            modules += flow(id++, "Case", "", "VALUE=\"" + std::string(value) + "\"");
            modules += body(id++);
        }
        modules += flow(id, "EndSwitch");
        const Thread thread = threadOne(modules);
        ASSERT_TRUE(thread.errors.empty()) << c.what;
        const ReadTable table = readSwitch(thread.code);
        EXPECT_EQ(table.shape, c.shape) << c.what;
        // Where each Case's code starts: the Switch record, then per Case a break jump (but
        // for the first) and three words of body.
        const std::size_t switchBytes = 2 * (c.shape.size() + 2);
        std::vector<std::size_t> caseStart;
        for (std::size_t k = 0; k < c.caseValues.size(); ++k) {
            caseStart.push_back(switchBytes + k * 6 + (k == 0 ? 0 : k * 4));
        }
        ASSERT_EQ(table.ranges.size(), c.ranges.size()) << c.what;
        for (std::size_t r = 0; r < c.ranges.size(); ++r) {
            const auto [low, high, caseNumber] = c.ranges[r];
            EXPECT_EQ(std::get<0>(table.ranges[r]), low) << c.what;
            EXPECT_EQ(std::get<1>(table.ranges[r]), high) << c.what;
            EXPECT_EQ(std::get<2>(table.ranges[r]), caseStart[static_cast<std::size_t>(caseNumber)])
                << c.what;
        }
        EXPECT_FALSE(table.defaultTarget.has_value()) << c.what;
        EXPECT_EQ(table.end, 2 * thread.code.size()) << c.what;
    }
}

TEST(FlowEmitterTest, UnmatchedFlowBlocks) {
    const struct Case {
        const char* what;
        std::string modules;
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
        Words code;
    } cases[] = {
        // Partners without their opening block write nothing and only warn.
        {"stray partners",
         flow(1, "Else") + flow(2, "EndIf") + flow(3, "Case", "", "VALUE=\"1\"") +
             flow(4, "Default") + flow(5, "EndSwitch") + body(6),
         {"B1: Else bez If", "B2: EndIf bez If", "B3: Case bez Switch", "B4: Default bez Switch",
          "B5: EndSwitch bez Switch"},
         {},
         {0x800A, 0xC001, 0x1000}},
        {"second Else",
         flow(1, "If", pinGroup("IN", {"VALUE=\"0\""})) + flow(2, "Else") + flow(3, "Else") +
             flow(4, "EndIf"),
         {"B3: Else bez If"},
         {},
         {0x6058, 0xC000, 0x0003, 0xA058, 0x0001}},
        // Blocks left open would leave jumps that land on their own offset words.
        {"open If",
         flow(1, "If", pinGroup("IN", {"VALUE=\"0\""})) + body(2),
         {},
         {"B1: If bez EndIf"},
         {0x6058, 0xC000, 0x0001, 0x800A, 0xC001, 0x1000}},
        {"open Else",
         flow(1, "If", pinGroup("IN", {"VALUE=\"0\""})) + flow(2, "Else") + body(3),
         {},
         {"B2: Else bez EndIf"},
         {0x6058, 0xC000, 0x0003, 0xA058, 0x0000, 0x800A, 0xC001, 0x1000}},
        {"open Switch",
         flow(1, "Switch", pinGroup("IN", {"", "VALUE=\"0\""})) +
             flow(2, "Case", "", "VALUE=\"1\"") + body(3),
         {},
         {"B1: Switch bez EndSwitch"},
         {0x8058, 0x0004, 0xC000, 0x8001, 0x0002, 0x0000, 0x800A, 0xC001, 0x1000}},
        {"empty Switch",
         flow(1, "Switch", pinGroup("IN", {"", "VALUE=\"0\""})) + body(2) + flow(3, "EndSwitch"),
         {},
         {"B1: prázdný Switch – chybí Case"},
         {0x800A, 0xC001, 0x1000}},
        // The Case belongs to the Switch by the first reading but ends up under the If.
        {"Case under an If",
         flow(1, "Switch", pinGroup("IN", {"", "VALUE=\"0\""})) + flow(2, "If") +
             flow(3, "EndSwitch") + flow(4, "Case", "", "VALUE=\"1\"") + flow(5, "EndIf") +
             flow(6, "EndSwitch"),
         {"B3: EndSwitch bez Switch", "B4: Case bez Switch"},
         {"B4: Case leží mimo svůj Switch"},
         {0x8058, 0x0004, 0xC000, 0x8001, 0x0000, 0x0001}},
        {"condition beyond 64 bits",
         flow(1, "If", pinGroup("IN", {"VALUE=\"1e300\""})) + flow(2, "EndIf"),
         {},
         {"B1: podmínka 1e300 není celé číslo v rozsahu"},
         {}},
    };
    for (const Case& c : cases) {
        const Thread thread = threadOne(c.modules);
        EXPECT_EQ(thread.warnings, c.warnings) << c.what;
        EXPECT_EQ(thread.errors, c.errors) << c.what;
        EXPECT_EQ(hex(thread.code), hex(c.code)) << c.what;
    }
}

/// The block moved from the ordinary page to the macro page "*m".
std::string onMacroPage(std::string module) {
    const std::string page = "PAGE=\"List 1\"";
    return module.replace(module.find(page), page.size(), "PAGE=\"*m\"");
}

TEST(FlowEmitterTest, ConditionInsideAMacroTakesTheMacroPin) {
    // The If inside the macro reads the macro block's input, which holds 0: the If must test
    // it, not take its own (absent) value 1 and drop the jump.
    const std::string modules =
        "<MODULE ID=\"1\" GUID=\"Macro\" NAME=\"M\" PAGE=\"List 1\" ORDER=\"1\" "
        "THREAD_ID=\"1\" MACRO_NAME=\"m\"><IN_PINS><IN_PIN VALUE=\"0\"/></IN_PINS></MODULE>"
        "<MODULE ID=\"2\" GUID=\"Macro IO\" NAME=\"In\" PAGE=\"*m\" ORDER=\"2\" KIND=\"0\">"
        "<OUT_PINS><OUT_PIN/></OUT_PINS></MODULE>" +
        onMacroPage(flow(3, "If", pinGroup("IN", {""}))) + onMacroPage(body(4)) +
        onMacroPage(flow(5, "EndIf"));
    const Thread thread = threadOne(modules, testing::wireXml(2, 0, 3, 0));
    EXPECT_EQ(hex(thread.code), hex({0x6058, 0xC000, 0x0004, 0x800A, 0xC001, 0x1000}));
    EXPECT_TRUE(thread.errors.empty());
}

TEST(FlowEmitterTest, PatchIgnoresPositionsOutsideTheCode) {
    std::vector<std::uint8_t> code(6, 0);
    FlowEmitter::patch(code, -1, 4);
    FlowEmitter::patch(code, 0, 4);
    FlowEmitter::patch(code, 5, 4);
    EXPECT_EQ(code, std::vector<std::uint8_t>(6, 0));
    // Backwards jumps are negative word counts.
    FlowEmitter::patch(code, 4, 0);
    EXPECT_EQ(testing::wordsOf(code, 4, 1), Words{0xFFFE});
}

} // namespace
} // namespace tarvik
