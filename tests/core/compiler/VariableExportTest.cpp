/*
 * Checks the CSV table of variables made from a project and its compiled program. rows() joins the
 * blocks with the variables of their outputs, line() turns one row into text, and fileData() gives
 * the whole file with header and CRLF line ends in Windows-1250. Most tests fill the
 * CompiledProgram by hand, so their rows do not depend on the allocator; the last one compiles a
 * fixture project to check that the two fit together.
 */
#include "compiler/VariableExport.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::moduleXml;
using testing::pinGroup;
using testing::projectXml;

/// The line of every row of a project with the given outputs.
std::vector<std::string> lines(const std::string& modules, const CompiledProgram& program) {
    std::vector<std::string> result;
    for (const VariableRow& row : VariableExport::rows(testing::fixtureProject(projectXml(modules)),
                                                       program, BlockCatalog::shared())) {
        result.push_back(VariableExport::line(row));
    }
    return result;
}

// TYP and INDEX, the fourth and fifth columns, tell the kind: 4 and 510 for an int, 3 and 511 for
// a long, 2 and 512 for a float. A bit has type 6 with its bit number as INDEX. ROWINDEX is the
// word or slot. Bit rows add 500000 to the id where others add 1000: block 2, position 2 gives
// 500000 + 200 + 2 + 1 = 500203.
TEST(VariableExportTest, RowsByVariableKind) {
    const struct Case {
        const char* what;
        std::string modules;
        // Block id, then layout position, then the variable. A position left out gives no row: the
        // Div has two outputs but only position 1 is listed, so its single row is 1102.
        std::map<std::int64_t, std::map<int, VarRef>> outputs;
        std::vector<std::string> lines;
    } cases[] = {
        // Layout position 0 of block 7: id 7 x 100 + 1000 + 0 + 1; name block NAME + label.
        {"int output",
         moduleXml(7, "IAdd", pinGroup("OUT", {""})),
         {{7, {{0, VarRef::intWord(3)}}}},
         {"1701,-1,20,4,510,3,0,\"B7.Y\",\"\",,1,0,2,\"7\",\"0\",\"\",\"\",\"\",,"}},
        // Two bits of one word: one word row named after the block, then a bit row each with
        // the word row as its owner.
        {"two bits of one word",
         moduleXml(2, "Comparator", pinGroup("OUT", {"", "", ""})),
         {{2, {{0, VarRef::bitOf(4, 0)}, {2, VarRef::bitOf(4, 1)}}}},
         {"1201,-1,20,4,510,4,0,\"B2\",\"\",,1,0,2,\"2\",\"0\",\"\",\"\",\"\",,",
          "500201,1201,20,6,0,4,0,\"B2.AGtB\",\"\",,1,0,2,\"2\",\"0\",\"\",\"\",\"\",,",
          "500203,1201,20,6,1,4,0,\"B2.ALtB\",\"\",,1,0,2,\"2\",\"2\",\"\",\"\",\"\",,"}},
        // Long and float areas; a temperature in tenths of a degree.
        {"long output",
         moduleXml(1, "Div", pinGroup("OUT", {"", ""})),
         {{1, {{1, VarRef::longSlot(5)}}}},
         {"1102,-1,20,3,511,5,0,\"B1.Mod\",\"\",,1,0,2,\"1\",\"1\",\"\",\"\",\"\",,"}},
        {"float output",
         moduleXml(1, "FAdd", pinGroup("OUT", {""})),
         {{1, {{0, VarRef::floatSlot(2)}}}},
         {"1101,-1,20,2,512,2,0,\"B1.Y\",\"\",,1,0,2,\"1\",\"0\",\"\",\"\",\"\",,"}},
        {"scaled temperature",
         moduleXml(1, "ReadDallas", pinGroup("OUT", {""})),
         {{1, {{0, VarRef::intWord(0)}}}},
         {"1101,-1,20,4,510,0,0,\"B1.T\",\"\",,0.1,0,2,\"1\",\"0\",\"\",\"\",\"\",,"}},
        // The output element's own NAME and DESCRIPTION win; quotes are doubled.
        {"named output",
         moduleXml(1, "IAdd",
                   pinGroup("OUT", {"NAME=\"Teplota &quot;venku&quot;\" DESCRIPTION=\"Čidlo\""})),
         {{1, {{0, VarRef::intWord(0)}}}},
         {"1101,-1,20,4,510,0,0,\"Teplota \"\"venku\"\"\",\"Čidlo\",,1,0,2,\"1\",\"0\",\"\",\"\","
          "\"\",,"}},
        // Blocks on macro pages and blocks without outputs give no rows.
        {"macro page block",
         "<MODULE ID=\"1\" GUID=\"IAdd\" NAME=\"B1\" PAGE=\"*Makro\"><OUT_PINS><OUT_PIN/>"
         "</OUT_PINS></MODULE>",
         {{1, {{0, VarRef::intWord(0)}}}},
         {}},
    };
    for (const Case& c : cases) {
        CompiledProgram program;
        program.outputs = c.outputs;
        // Comparing whole lists also checks the order: a word row has to come before the bit rows
        // that name it as owner.
        EXPECT_EQ(lines(c.modules, program), c.lines) << c.what;
    }
}

// This row comes from the EEPROM list, not from an output. Its id has no position added, so block
// 3 gives 3 x 100 + 1000 = 1300, and the 16 of the entry appears as ROWINDEX 8, half of it.
TEST(VariableExportTest, EepromRowOfAWeekProgram) {
    CompiledProgram program;
    program.eepromBlocks.push_back({3, 16});
    program.eepromBlocks.push_back({9, 100}); // no such block: no row
    const std::string modules =
        "<MODULE ID=\"3\" GUID=\"WeekProgram\" NAME=\"Týden\" PAGE=\"List 1\"/>";
    EXPECT_EQ(lines(modules, program),
              std::vector<std::string>{"1300,-1,20,4,540,8,0,\"Týden\",\"$WeekProgram\",,1,0,2,"
                                       "\"3\",\"\",\"\",\"\",\"\",,"});
}

// The variable is an int word, but a pass-through output is written as type 6 with INDEX -1 and no
// owner, and no word row comes before it. The id is still taken from the bit range: 500000 + 4 x
// 100 + 0 + 1 = 500401.
TEST(VariableExportTest, MacroPassThroughOutput) {
    CompiledProgram program;
    program.outputs[4] = {{0, VarRef::intWord(2)}};
    program.passThroughOutputs.insert({4, 0});
    const std::string macro =
        "<MODULE ID=\"4\" GUID=\"Macro\" NAME=\"M\" PAGE=\"List 1\" MACRO_NAME=\"m\">"
        "<OUT_PINS><OUT_PIN PIN_NAME=\"Ven\" TYPE=\"1\"/></OUT_PINS></MODULE>";
    EXPECT_EQ(lines(macro, program),
              std::vector<std::string>{
                  "500401,-1,20,6,-1,2,0,\"M.Ven\",\"\",,1,0,2,\"4\",\"0\",\"\",\"\",\"\",,"});
}

TEST(VariableExportTest, FileText) {
    CompiledProgram program;
    EXPECT_EQ(VariableExport::text({}), std::string(VariableExport::header) + "\r\n");
    program.outputs[1] = {{0, VarRef::intWord(0)}};
    const QvnProject project = testing::fixtureProject(
        projectXml(moduleXml(1, "IAdd", pinGroup("OUT", {"NAME=\"Síla → motor\""}))));
    const std::vector<std::uint8_t> bytes =
        VariableExport::fileData(project, program, BlockCatalog::shared());
    // A hex escape in C++ takes in every hex digit that follows it. Here it ends at the l; before
    // a letter from a to f the literal would have to be split.
    const std::string expected =
        "\"ID\",\"OWNER\",\"DRIVER\",\"TYP\",\"INDEX\",\"ROWINDEX\",\"COLINDEX\",\"NAME\","
        "\"POPIS\",\"DATA\",\"K\",\"Q\",\"RIGHTS\",\"UMISTENI\",\"SVORKA\",\"INFO1\",\"INFO2\","
        "\"INFO3\",\"K_ADR\",\"Q_ADR\"\r\n"
        // "í" is 0xED in Windows-1250; the arrow has no byte and becomes "?".
        "1101,-1,20,4,510,0,0,\"S\xEDla ? motor\",\"\",,1,0,2,\"1\",\"0\",\"\",\"\",\"\",,\r\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// Indexes count from 0, and the number at the end of a name is carried on: Q1 is index 0, so index
// 5 gives Q6, and T10 gives T12 at index 2. With no names, or with a name that does not end in a
// digit such as A or X½, the result is the bare index.
TEST(VariableExportTest, ExtrapolatedNames) {
    const struct Case {
        std::vector<std::string> names;
        std::int64_t index;
        const char* name;
    } cases[] = {
        {{"Q1", "Q2", "Q3"}, 5, "Q6"}, {{}, 4, "4"},     {{"A"}, 3, "3"},
        {{"T10"}, 2, "T12"},           {{"X½"}, 3, "3"}, {{"Y0", "Y1"}, 1, "Y1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VariableExport::extrapolatedName(c.names, c.index), c.name) << c.name;
    }
}

TEST(VariableExportTest, RowsOfACompiledProgram) {
    const QvnProject project = testing::fixtureFile("records.xml");
    const CompiledProgram program = testing::compiledProgram(project);
    const std::vector<VariableRow> rows =
        VariableExport::rows(project, program, BlockCatalog::shared());
    // A.Q is bit 0 of word 0: its word row comes first.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(VariableExport::line(rows[0]),
              "1101,-1,20,4,510,0,0,\"A\",\"\",,1,0,2,\"1\",\"0\",\"\",\"\",\"\",,");
    EXPECT_EQ(VariableExport::line(rows[1]),
              "500101,1101,20,6,0,0,0,\"A.Q\",\"\",,1,0,2,\"1\",\"0\",\"\",\"\",\"\",,");
    // The Mean's output sits after its three buffer slots in the layout.
    const auto mean = std::find_if(rows.begin(), rows.end(),
                                   [](const VariableRow& row) { return row.module == 4; });
    ASSERT_NE(mean, rows.end());
    // pin is the position in the layout, not the number of the output pin, so the buffer slots
    // count and the id becomes 1404.
    EXPECT_EQ(mean->pin, 3);
    EXPECT_EQ(mean->id, 4 * 100 + 1000 + 3 + 1);
    EXPECT_EQ(mean->rowIndex, 6);
}

} // namespace
} // namespace tarvik
