/*
 * Fixes the contract of the one-page plan and its values: decoding from free text, error messages,
 * writing, equality and the canonical text of a value. Decoding and writing are checked against
 * each other, and the compact text also against Python's json module. PlanBuilder appears only in
 * the test of the pin direction command, which relies on different spellings of a value counting
 * as the same.
 */
#include "ai/ProjectPlan.h"

#include "ai/PlanBuilder.h"
#include "ai/PlanFormatError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace tarvik {
namespace {

using Block = ProjectPlan::Block;

// Leaves all optional fields absent, which differs from present but empty and matters when blocks
// are compared.
ProjectPlan::Block block(std::string id, std::string type) {
    return Block{std::move(id), std::move(type), {}, {}, {}, {}, {}};
}

// The object has to be found inside a chat-like answer with a code fence and text on both sides.
TEST(ProjectPlanTest, DecodeCutsTheObjectOutOfProse) {
    const ProjectPlan plan = ProjectPlan::decode(
        "Tady je plán:\n```json\n{\"name\": \"Blikač\", \"blocks\": [{\"id\": \"g\", "
        "\"type\": \"PulseGen\"}], \"wires\": [[\"g.Out\", \"o.DO6\"]]}\n```\nHotovo.");
    EXPECT_EQ(plan.name, "Blikač");
    EXPECT_FALSE(plan.explanation);
    ASSERT_EQ(plan.blocks.size(), 1U);
    EXPECT_EQ(plan.blocks[0], block("g", "PulseGen"));
    EXPECT_EQ(plan.wires, (std::vector<std::vector<std::string>>{{"g.Out", "o.DO6"}}));

    // Both lists have to be present even when there is nothing in them.
    const ProjectPlan empty = ProjectPlan::decode("{\"blocks\": [], \"wires\": []}");
    EXPECT_EQ(empty, ProjectPlan{});
}

TEST(ProjectPlanTest, UndecodableTextsNameTheirFault) {
    // A stray "}" in the closing prose spoils the JSON, because the cut reaches to the last brace.
    // Null counts as a missing key for a required list but as a wrong type inside "set". 1e400 is
    // valid JSON syntax but exceeds a double, so it gets its own message, and the byte 0xFF can
    // never occur in UTF-8.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"blocks\": [], \"wires\": []} a pak } navíc", "chybný JSON na pozici"},
        {"žádný plán", "chybný JSON na pozici"},
        {"} {", "chybný JSON na pozici"},
        {"{\"blocks\": []}", "chybí klíč \"wires\""},
        {"{\"blocks\": null, \"wires\": []}", "chybí klíč \"blocks\""},
        {"{\"blocks\": [{\"type\": \"And\"}], \"wires\": []}", "chybí klíč \"blocks[0].id\""},
        {"{\"blocks\": [{\"id\": 5, \"type\": \"And\"}], \"wires\": []}",
         "\"blocks[0].id\" má chybný typ"},
        {"{\"blocks\": [{\"id\": \"a\", \"type\": \"And\", \"set\": {\"X\": null}}], "
         "\"wires\": []}",
         "\"blocks[0].set.X\" má chybný typ"},
        {"{\"blocks\": [{\"id\": \"a\", \"type\": \"And\", \"set\": {\"X\": [1]}}], "
         "\"wires\": []}",
         "\"blocks[0].set.X\" má chybný typ"},
        {"{\"blocks\": [{\"id\": \"a\", \"type\": \"And\", \"attr\": {\"MODE\": 1}}], "
         "\"wires\": []}",
         "\"blocks[0].attr.MODE\" má chybný typ"},
        {"{\"blocks\": [], \"wires\": [[\"a.Q\", 3]]}", "\"wires[0][1]\" má chybný typ"},
        {"{\"blocks\": [7], \"wires\": []}", "\"blocks[0]\" není objekt"},
        {"{\"blocks\": {}, \"wires\": []}", "\"blocks\" má chybný typ"},
        {"[1, 2]", "plán není objekt JSON"},
        {"{\"blocks\": [], \"wires\": [], \"x\": 1e400}", "chybný JSON: číslo mimo rozsah"},
        {"{\"blocks\": [], \"wires\": [\"\xff\"]}", "chybný JSON na pozici"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ProjectPlan::decode(c.text);
            ADD_FAILURE() << "decoded";
        } catch (const PlanFormatError& error) {
            // The error text may say more than the row, such as the position of a syntax error, so
            // it is searched rather than compared whole.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ProjectPlanTest, SetValuesAttributesAndUnknownKeys) {
    // The block mixes known and unknown keys. "macro" is kept although the type is not "Macro", so
    // decoding does not judge whether fields suit the type.
    const ProjectPlan plan = ProjectPlan::decode(
        R"({"blocks": [{"id": "a", "type": "And", "thread": null, "color": "red",
            "set": {"On": true, "Off": false, "N": 7, "T": "0x302"},
            "attr": {"MODE": "1"}, "inv": ["I1"], "macro": "M"}], "wires": [], "extra": 1})");
    const Block& a = plan.blocks.at(0);
    // An explicit null is the same as leaving the thread out.
    EXPECT_FALSE(a.thread);
    // Booleans become the numbers 1 and 0, so they are written back as numbers. The string "0x302"
    // stays text and is not converted while decoding.
    EXPECT_EQ(a.set->at("On"), PlanValue::number(1));
    EXPECT_EQ(a.set->at("Off"), PlanValue::number(0));
    EXPECT_EQ(a.set->at("N"), PlanValue::number(7));
    EXPECT_EQ(a.set->at("T"), PlanValue::text("0x302"));
    EXPECT_EQ(a.attr->at("MODE"), "1");
    EXPECT_EQ(a.inv, std::vector<std::string>{"I1"});
    EXPECT_EQ(a.macro, "M");
    // The unknown keys are lost on writing.
    EXPECT_EQ(plan.jsonText(),
              R"({"blocks":[{"attr":{"MODE":"1"},"id":"a","inv":["I1"],"macro":"M",)"
              R"("set":{"N":7,"Off":0,"On":1,"T":"0x302"},"type":"And"}],"wires":[]})");
}

TEST(ProjectPlanTest, EncodingWritesNumbersAndOmitsAbsentFields) {
    ProjectPlan plan;
    plan.name = "A/B";
    Block a = block("a", "Set");
    // Whole numbers are written without a decimal point, negative zero loses its sign, and 1e15
    // already uses an exponent.
    a.set = std::map<std::string, PlanValue>{{"P1", PlanValue::number(7)},
                                             {"P2", PlanValue::number(2.5)},
                                             {"P3", PlanValue::number(-0.0)},
                                             {"P4", PlanValue::number(1e15)}};
    plan.blocks.push_back(a);
    plan.wires = {{"a.Q", "b.I1"}};
    EXPECT_EQ(plan.jsonText(),
              R"({"blocks":[{"id":"a","set":{"P1":7,"P2":2.5,"P3":0,)"
              R"("P4":1e+15},"type":"Set"}],"name":"A/B","wires":[["a.Q","b.I1"]]})");
    // Equality holds although -0.0 was written as 0, because the two zeros compare equal. The
    // other layout of the text must decode to the same plan.
    EXPECT_EQ(ProjectPlan::decode(plan.jsonText()), plan);
    EXPECT_EQ(ProjectPlan::decode(plan.jsonText(true)), plan);

    // JSON has no form for NaN or infinity. One such value makes the whole text empty instead of
    // throwing, so callers have to treat an empty text as a failure.
    plan.blocks[0].set->at("P2") = PlanValue::number(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(plan.jsonText(), "");
    plan.blocks[0].set->at("P2") = PlanValue::number(-INFINITY);
    EXPECT_EQ(plan.jsonText(), "");
}

// Numbers follow floating-point rules, so NaN differs even from itself. A number and a text are
// never equal here even if they look the same; comparing them by meaning needs description().
TEST(ProjectPlanTest, ValueEquality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(PlanValue::number(nan) == PlanValue::number(nan));
    EXPECT_FALSE(PlanValue::number(1) == PlanValue::text("1"));
    EXPECT_EQ(PlanValue::number(0.0), PlanValue::number(-0.0));
    Block a = block("a", "And");
    Block b = a;
    // A present but empty map is enough to make the blocks differ.
    b.set = std::map<std::string, PlanValue>{};
    EXPECT_NE(a, b) << "an empty map is not an absent one";
}

TEST(ProjectPlanTest, CanonicalTextForms) {
    // Spaces and tabs around the text are dropped, but a final newline stays. Hexadecimal is read
    // only after a lowercase "0x" and may carry a sign, so "0x-10" gives -16. The largest value
    // that fits a signed 64-bit integer is converted; one more, 0x8000000000000000, is left as
    // text, as are "0x" and "0xzz".
    const struct {
        PlanValue value;
        const char* form;
    } cases[] = {
        {PlanValue::text("  TRUE\t"), "1"},
        {PlanValue::text("False"), "0"},
        {PlanValue::text("0x302"), "770"},
        {PlanValue::text("0X302"), "0X302"},
        {PlanValue::text("0x"), "0x"},
        {PlanValue::text("0xzz"), "0xzz"},
        {PlanValue::text("0x-10"), "-16"},
        {PlanValue::text("0x+1f"), "31"},
        {PlanValue::text("0x7FFFFFFFFFFFFFFF"), "9223372036854775807"},
        {PlanValue::text("0x8000000000000000"), "0x8000000000000000"},
        {PlanValue::text(" Ahoj\n"), "Ahoj\n"},
        {PlanValue::number(3.0), "3"},
        {PlanValue::number(-0.0), "0"},
        {PlanValue::number(-3), "-3"},
        {PlanValue::number(2.5), "2.5"},
        {PlanValue::number(0.1), "0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.value.description(), c.form);
    }
}

TEST(ProjectPlanTest, PinDirectionCommand) {
    // 0x302 is 3 * 256 + 2 = 770, so the hexadecimal text, the decimal text and the number all
    // match. The block type, on the other hand, must match in letter case.
    const struct {
        const char* type;
        PlanValue command;
        bool matches;
    } cases[] = {
        {"SystemCmd", PlanValue::text("0x302"), true}, {"SystemCmd", PlanValue::number(770), true},
        {"SystemCmd", PlanValue::text("770"), true},   {"SystemCmd", PlanValue::number(771), false},
        {"systemcmd", PlanValue::number(770), false},
    };
    for (const auto& c : cases) {
        Block command = block("c", c.type);
        command.set = std::map<std::string, PlanValue>{{"Cmd", c.command}};
        // The command stands second, so the search has to go past the first block.
        EXPECT_EQ(PlanBuilder::hasPinDirectionCommand({block("a", "And"), command}), c.matches)
            << c.type << " " << c.command.description();
    }
    // A command block without any set values must be handled and does not match.
    EXPECT_FALSE(PlanBuilder::hasPinDirectionCommand({block("c", "SystemCmd")}));
}

TEST(ProjectPlanTest, AttributeNames) {
    // The exact size makes this test fail when a name is added or removed, so it has to be updated
    // along with the set. Lookup is case-sensitive.
    EXPECT_EQ(ProjectPlan::attributeNames().size(), 14U);
    EXPECT_TRUE(ProjectPlan::attributeNames().contains("SimulMode"));
    EXPECT_FALSE(ProjectPlan::attributeNames().contains("mode"));
}

/// The text of the plan as Python's json.dumps(sort_keys=True, separators=(',', ':'),
/// ensure_ascii=False) writes it.
std::string pythonCompact(const std::string& json) {
    const auto input = std::filesystem::temp_directory_path() / "tarvik-plan-compact.json";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(input, std::ios::binary) << json;
    const std::string command =
        "python3 -c \"import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
        "encoding='utf-8')), sort_keys=True, separators=(',', ':'), ensure_ascii=False))\" '" +
        input.string() + "'";
    std::string output;
    // If the pipe cannot be opened, the result stays empty, and so it does when Python fails
    // before writing. The caller then sees a mismatch, since it has already ruled out an empty
    // text of its own.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            // The buffer is not null-terminated, so the number of bytes read has to be passed
            // along.
            output.append(buffer, read);
        }
        // Waits for Python to end, so the input file is removed only after it has been read.
        pclose(pipe);
    }
    std::filesystem::remove(input);
    return output;
}

// The values are picked for places where two JSON writers easily differ: slashes, quotes, control
// characters, accented letters, whole numbers and key order. "Ž" has to sort after "a", by code
// point and not by the alphabet.
TEST(ProjectPlanTest, CompactTextMatchesPythonsSortedCompactDump) {
    ProjectPlan plan;
    plan.name = "Řízení/vrata \"A\"";
    plan.explanation = "Tlačítko\tDI0 → světlo\nÁb \x01 zz";
    Block gen = block("Blikač", "PulseGen");
    gen.thread = "Tick";
    gen.set = std::map<std::string, PlanValue>{{"TOn", PlanValue::number(500)},
                                               {"Ž", PlanValue::number(-12)},
                                               {"Z", PlanValue::text("é")},
                                               {"a", PlanValue::number(123456789012345)}};
    gen.attr = std::map<std::string, std::string>{{"TEXT", "<b>ü</b>"}, {"MODE", "2"}};
    gen.inv = std::vector<std::string>{"En"};
    plan.blocks = {gen, block("Výstupy", "8xDO")};
    // The empty second wire must be written as [] and not skipped.
    plan.wires = {{"Blikač.Out", "Výstupy.DO6"}, {}};
    const std::string ours = plan.jsonText();
    // Without this check an empty text would equal the empty output of a failed Python run, and
    // the test would pass for nothing.
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours, pythonCompact(ours));
}

} // namespace
} // namespace tarvik
