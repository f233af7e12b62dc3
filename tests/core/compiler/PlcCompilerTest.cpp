/*
 * Compiles small projects from start to end and checks the finished program: variable names,
 * output addresses, errors, warnings and image size. Most cases build a project, pass it with a
 * set of profiles to the compiler and compare the result with exact tables. Variables are expected
 * in name order, while outputs are looked up by block id and then output index. Macros, template
 * instances and the replaceable services are covered too.
 */
#include "compiler/PlcCompiler.h"

#include "CompilerFixture.h"
#include "core/macros/MacroFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::compiled;
using testing::profilesWith;
using testing::ProjectBuilder;
using Variable = CompiledProgram::Variable;

// Supplies a single profile named Plain, which keeps these tests independent of the shared
// profiles unless one asks for them.
class PlcCompilerTest : public ::testing::Test {
protected:
    PlcProfiles profiles = profilesWith("[Plain]\n");
};

TEST_F(PlcCompilerTest, VariablesAndOutputsOfTopLevelBlocks) {
    ProjectBuilder builder;
    QvnModule add = builder.add("IAdd", 1, 2, 0, 1);
    add.node->setAttribute("A", "NAME");
    builder.add("DateTime", 2, 1, 0, 2).node->setAttribute("D", "NAME");
    const CompiledProgram program = compiled(builder, profiles);
    // DateTime has five outputs but its definition labels only two of them.
    EXPECT_EQ(program.variables, (std::vector<Variable>{{"A.Q", VarRef::intWord(0)},
                                                        {"D.Day", VarRef::intWord(1)},
                                                        {"D.Time", VarRef::longSlot(0)}}));
    // The outputs map holds all five, labelled or not. Four are int words and one is a long, so
    // with the IAdd's word the program uses five int words and one long.
    EXPECT_EQ(program.outputs.at(2).size(), 5u);
    EXPECT_EQ(program.outputs.at(2).at(4), VarRef::intWord(4));
    EXPECT_EQ(program.intWords, 5);
    EXPECT_EQ(program.longCount, 1);
    EXPECT_EQ(program.menuItems, 1);
}

// Wire 20 to 22 skips block 21, so output 1 takes no variable of its own and shares int word 0
// with Src, the block feeding the macro. The name of an output comes from PIN_NAME when set, here
// Sum, and otherwise from its index, giving M10.1.
TEST_F(PlcCompilerTest, MacroOutputsAndPassThrough) {
    // Macro 10: output 0 computed inside by block 21, output 1 passed through from input 0.
    ProjectBuilder builder;
    builder.add("IAdd", 1, 0, 0, 1).node->setAttribute("Src", "NAME");
    QvnModule macro = builder.macro(10, "P", 1, 2);
    macro.outputPins()[0].node->setAttribute("Sum", "PIN_NAME");
    builder.macroIO(20, "0", 0, 1, "*P");
    builder.add("IAdd", 21, 2, 0, 1, "*P");
    builder.macroIO(22, "1", 2, 0, "*P");
    builder.wire(1, 0, 10, 0);
    builder.wire(20, 0, 21, 0);
    builder.wire(21, 0, 22, 0);
    builder.wire(20, 0, 22, 1);
    const CompiledProgram program = compiled(builder, profiles);
    EXPECT_EQ(program.variables, (std::vector<Variable>{{"M10.1", VarRef::intWord(0)},
                                                        {"M10.Sum", VarRef::intWord(1)},
                                                        {"Src.Q", VarRef::intWord(0)}}));
    EXPECT_EQ(program.outputs.at(10),
              (std::map<int, VarRef>{{0, VarRef::intWord(1)}, {1, VarRef::intWord(0)}}));
    EXPECT_EQ(program.passThroughOutputs, (std::set<std::pair<std::int64_t, int>>{{10, 1}}));
    EXPECT_FALSE(program.outputs.contains(21)) << "blocks inside macros are not in the map";
}

// Both runs use the same compiler object, so counters, constants or warnings left over from the
// first would show up as a difference in the second.
TEST_F(PlcCompilerTest, CompilingTwiceGivesTheSameProgram) {
    ProjectBuilder builder;
    builder.constant(1, "8", "2.5");
    builder.add("FAdd", 1, 2, 1, 1);
    builder.add("IAdd", 2, 2, 0, 1);
    builder.wire(1, 0, 2, 0);
    PlcCompiler::Services services;
    services.profiles = &profiles;
    PlcCompiler compiler(builder.project, testing::testCatalog(), services);
    const CompiledProgram first = compiler.compile();
    const CompiledProgram second = compiler.compile();
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(first.variables, second.variables);
    EXPECT_EQ(first.romFloat, second.romFloat);
    EXPECT_EQ(first.warnings, second.warnings);
}

// One block causes an error, yet the other still gets its variable and the image is filled.
// Callers must therefore look at errors and not take a nonempty image as success.
TEST_F(PlcCompilerTest, ErrorsDoNotStopTheImage) {
    ProjectBuilder builder("Braxo-P");
    builder.add("Servo", 1, 1, 0, 0);
    builder.add("IAdd", 2, 2, 0, 1).node->setAttribute("A", "NAME");
    const CompiledProgram program = compiled(builder, PlcProfiles::shared());
    EXPECT_EQ(program.errors.size(), 1u);
    EXPECT_FALSE(program.image.empty());
    EXPECT_EQ(program.variables, (std::vector<Variable>{{"A.Q", VarRef::intWord(0)}}));
}

TEST_F(PlcCompilerTest, ServicesAreUsed) {
    class FakeLogo final : public LogoCheck {
    public:
        Result check(QvnProject&, const BlockCatalog&) const override {
            // The first list holds errors and the second warnings; both are expected in the
            // program's own lists.
            return {{"logo error"}, {"logo warning"}};
        }
    };
    const FakeLogo logo;
    int materialized = 0;
    ProjectBuilder builder("LOGO!");
    builder.add("FSqrt", 1, 1, 0, 1);
    PlcCompiler::Services services;
    services.logo = &logo;
    // Counts its calls and hands the project back unchanged, so the test can tell that compile
    // runs this step exactly once.
    services.materialize = [&](QvnProject& project, const CatalogView&) {
        ++materialized;
        return project;
    };
    const CompiledProgram program =
        PlcCompiler(builder.project, testing::testCatalog(), services).compile();
    EXPECT_EQ(materialized, 1);
    EXPECT_EQ(program.warnings, (std::vector<std::string>{"logo warning"}));
    // The compiler's own error comes before the one from the check, and the order is part of the
    // comparison.
    EXPECT_EQ(program.errors,
              (std::vector<std::string>{"Modul FSqrt1 [FSqrt]: v tomto profilu PLC není dostupný",
                                        "logo error"}));
    EXPECT_EQ(program.threadBytes.size(), 1u) << "the LOGO! profile has one thread";
    EXPECT_EQ(program.image.size(), 64u) << "and no menu";
}

TEST_F(PlcCompilerTest, TemplateInstancesCompileAsMacros) {
    QvnProject project = testing::emptyProject();
    // This project does not come from ProjectBuilder, so its profile is set by hand and must name
    // the one the fixture offers.
    project.root()->setAttribute("Plain", "PROFILE");
    QvnModule flipFlop = testing::placeInstance(project, "DFlipFlop");
    PlcCompiler::Services services;
    services.profiles = &profiles;
    const CompiledProgram program =
        PlcCompiler(project, testing::shippedCatalog(), services).compile();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(program.errors.empty()) << program.errors.front();
    ASSERT_FALSE(program.variables.empty());
    EXPECT_TRUE(program.variables.front().name.starts_with(flipFlop.name() + "."))
        << program.variables.front().name;
    EXPECT_FALSE(program.outputs.at(flipFlop.id()).empty());
    EXPECT_GT(program.threadBytes[0], 0);
    // Expanding the instance into its inner blocks must work on a copy, leaving one module here.
    EXPECT_EQ(project.modules().size(), 1u) << "the caller's project is not changed";
}

// The exact sizes are pinned, so adding or removing a type in either set means updating this test.
TEST_F(PlcCompilerTest, StaticTables) {
    EXPECT_EQ(PlcCompiler::noCodeTypes().size(), 11u);
    EXPECT_TRUE(PlcCompiler::noCodeTypes().contains("Yes"));
    EXPECT_EQ(PlcCompiler::flowTypes().size(), 7u);
    EXPECT_TRUE(PlcCompiler::flowTypes().contains("EndSwitch"));
}

} // namespace
} // namespace tarvik
