/*
 * Compiles short statement programs with apply() into an empty project and checks the resulting
 * page, or the messages when compilation must fail. Most rows go through expectCases, which
 * compares the error list and then the text from describePage. In that text "4:And(X0=in.0
 * X1=3.0)" is block 4, fed by the first input pin and by output 0 of block 3; the part after "|"
 * tells what feeds each output pin. The remaining tests call apply() themselves to look at limits,
 * block counts and execution order.
 */
#include "macros/CustomBlockGenerator.h"

#include "CustomBlockFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::CustomBlock {
namespace {

using testing::blocksOnPage;
using testing::describePage;
using testing::emptyProject;
using testing::makeSpec;
using testing::shippedCatalog;

struct Case {
    const char* inputs;
    const char* outputs;
    const char* code;
    /// The generated network, or the messages when `errors` is not empty.
    const char* network;
    std::vector<std::string> errors = {};
};

// Each row gets its own project, so blocks of one row cannot show up in the next. The checks do
// not abort, so rows after a failing one still run.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        QvnProject project = emptyProject();
        Result result =
            apply("Blok", makeSpec(c.inputs, c.outputs, c.code), project, shippedCatalog());
        EXPECT_EQ(result.errors, c.errors) << c.code;
        if (c.errors.empty()) {
            EXPECT_EQ(describePage(project, "Blok"), c.network) << c.code;
        }
    }
}

// A register is an Or or IAdd with 0 that other blocks read before it runs, so they get the
// previous cycle's value. In the first row block 5 adds 1 to the old n, and block 6 passes X1 on
// an edge and otherwise X0, the old n, back into block 1. In the second row block 2 stores a
// constant 1, so the Not of its old value is true only in the first cycle and selects the start
// value 5.
TEST(CustomBlockStatements, StateAcrossCycles) {
    expectCases({
        // n's register reads the switch; the edge has its own register, a Not and an And.
        {"t:1", "pocet:I", "static int n = 0; if (rising(t)) { n++; } pocet = n;",
         "1:IAdd(X0=6.0 X1=0) 2:Or(X0=in.0 X1=0) 3:Not(X=2.0) 4:And(X0=in.0 X1=3.0) "
         "5:IAdd(X0=1.0 X1=1) 6:ISwitch(Sw=4.0 X0=1.0 X1=5.0) | pocet=6.0"},
        // A start value other than 0 needs the first-cycle flag.
        {"x:I", "y:I", "static int n = 5; y = n;",
         "1:IAdd(X0=4.0 X1=0) 2:Or(X0=1 X1=0) 3:Not(X=2.0) 4:ISwitch(Sw=3.0 X0=1.0 X1=5) | "
         "y=4.0"},
        // The switch between a constant and a register is no Boolean pin, so the Boolean output
        // compares it with 0.
        {"x:I", "y:1", "static bool b = 3; y = b;",
         "1:Or(X0=4.0 X1=0) 2:Or(X0=1 X1=0) 3:Not(X=2.0) 4:ISwitch(Sw=3.0 X0=1.0 X1=1) "
         "5:Comparator(A=4.0 B=0) 6:Not(X=5.1) | y=6.0"},
        // An output the code leaves alone keeps its last value.
        {"x:I", "y:I", "", "1:IAdd(X0=1.0 X1=0) | y=1.0"},
        {"a:1", "y:I", "if (a) y = 1;",
         "1:IAdd(X0=2.0 X1=0) 2:ISwitch(Sw=in.0 X0=1.0 X1=1) | y=2.0"},
        {"x:I",
         "y:I",
         "static int n = x;",
         "",
         {"Řádek 1: počáteční hodnota static proměnné musí být číslo"}},
    });
}

// A condition known while compiling selects one branch and drops the other, so foo() in the
// dropped branch gives no message. Otherwise both branches are compiled and a name whose values
// differ gets an ISwitch; in the else-if row the inner choice between 3 and 2 feeds X0 of the
// outer one.
TEST(CustomBlockStatements, Conditions) {
    expectCases({
        {"x:I", "y:I", "if (1) { int t = 2; y = t; }", " | y=2"},
        {"x:I", "y:I", "if (0) y = 1; else y = 2;", " | y=2"},
        {"x:I", "y:I", "if (0) y = foo(); else y = 2;", " | y=2"},
        {"x:I",
         "y:I",
         "if (1) { int t = 2; }\ny = t;",
         "",
         {"Řádek 2: neznámá proměnná „t“ – přidej ji jako vstup/parametr nebo ji deklaruj "
          "(int t = 0;)"}},
        // Names equal after both branches need no switch; an integer condition is compared.
        {"x:I", "y:I z:I", "z = 3; if (x) { y = 1; z = 3; } else { y = 2; }",
         "1:Comparator(A=in.0 B=0) 2:Not(X=1.1) 3:ISwitch(Sw=2.0 X0=2 X1=1) | y=3.0 z=3"},
        {"a:1 b:1", "y:I", "if (a) y = 1; else if (b) y = 2; else y = 3;",
         "1:ISwitch(Sw=in.1 X0=3 X1=2) 2:ISwitch(Sw=in.0 X0=1.0 X1=1) | y=2.0"},
        // An edge inside a branch still sees its argument in every cycle.
        {"a:1 t:1", "y:1", "if (a) { y = rising(t); }",
         "1:Or(X0=5.0 X1=0) 2:Or(X0=in.1 X1=0) 3:Not(X=2.0) 4:And(X0=in.1 X1=3.0) "
         "5:ISwitch(Sw=in.0 X0=1.0 X1=4.0) | y=5.0"},
    });
}

// Loops run while compiling: with known numbers the sum 0 + 1 + ... + 63 folds to 2016 without a
// block, while a sum over x places one IAdd per pass. 64 passes are accepted and 65 refused, even
// with an empty body. A loop without a condition gives the same network as empty code.
TEST(CustomBlockStatements, LoopsUnroll) {
    expectCases({
        {"x:I", "y:I", "int s = 0; for (int i = 0; i < 4; i++) s = s + x; y = s;",
         "1:IAdd(X0=0 X1=in.0) 2:IAdd(X0=1.0 X1=in.0) 3:IAdd(X0=2.0 X1=in.0) "
         "4:IAdd(X0=3.0 X1=in.0) | y=4.0"},
        {"x:I", "y:I", "y = 0; for (int i = 0; i < 64; i++) y += i;", " | y=2016"},
        {"x:I", "y:I", "for (;;) y = x;", "1:IAdd(X0=1.0 X1=0) | y=1.0"},
        // A variable declared in the body is new in every pass.
        {"x:I", "y:I", "int s = 0; for (int i = 1; i < 3; i++) { int t = i * x; s += t; } y = s;",
         "1:IMul(A=1 B=in.0) 2:IAdd(X0=0 X1=1.0) 3:IMul(A=2 B=in.0) 4:IAdd(X0=2.0 X1=3.0) | "
         "y=4.0"},
        {"x:I",
         "y:I",
         "for (int i = 0; i < 2; i++) {}\ny = i;",
         "",
         {"Řádek 2: neznámá proměnná „i“ – přidej ji jako vstup/parametr nebo ji deklaruj "
          "(int i = 0;)"}},
        {"x:I",
         "y:I",
         "\nfor (int i = 0; i < 65; i++) {}",
         "",
         {"Řádek 2: for se opakuje víc než 64× – to by bylo příliš mnoho bloků"}},
        {"x:I",
         "y:I",
         "for (int i = 0; i < x; i++) {}",
         "",
         {"Řádek 1: for musí mít pevný počet opakování (podmínka ze známých čísel, např. for "
          "(int i = 0; i < 8; i++))"}},
    });
}

TEST(CustomBlockStatements, NestedLoopsStopAtTheBudgetOnTheOuterLine) {
    const std::string message =
        ": cykly for by vytvořily příliš mnoho bloků – zmenši počet opakování";
    // 64 x 64 x 64 passes would place a quarter of a million blocks; empty ones still take time.
    const char* manyBlocks = "y = 0;\nfor (int i = 0; i < 64; i++)\n for (int j = 0; j < 64; j++)\n"
                             "  for (int k = 0; k < 64; k++) y = y + x;";
    const char* manyPasses = "\n\nfor (int i = 0; i < 64; i++)\n for (int j = 0; j < 64; j++)\n"
                             "  for (int k = 0; k < 64; k++) {}\ny = x;";
    for (const char* code : {manyBlocks, manyPasses}) {
        QvnProject project = emptyProject();
        Result result = apply("Blok", makeSpec("x:I", "y:I", code), project, shippedCatalog());
        const std::string line = code == manyBlocks ? "Řádek 2" : "Řádek 3";
        EXPECT_EQ(result.errors, std::vector<std::string>{line + message}) << code;
        EXPECT_LE(result.blocks, Generator::loopBlockBudget + 1) << code;
        EXPECT_TRUE(blocksOnPage(project, "*Blok").empty()) << code;
    }
    // The counterpart that must still compile: 64 * 63 = 4032 inner passes, 4096 together with the
    // outer ones.
    QvnProject project = emptyProject();
    EXPECT_EQ(apply("Blok",
                    makeSpec("x:I", "y:I",
                             "for (int i = 0; i < 64; i++) for (int j = 0; j < 63; j++) {}"),
                    project, shippedCatalog())
                  .errors,
              std::vector<std::string>{});
}

TEST(CustomBlockStatements, AssignmentAndDeclarationMessages) {
    expectCases({
        {"x:I",
         "y:I",
         "x = 1;",
         "",
         {"Řádek 1: „x“ je vstup nebo parametr, do toho se nezapisuje"}},
        {"x:I",
         "y:I",
         "z = 1;",
         "",
         {"Řádek 1: do „z“ nejde zapisovat – není to výstup ani deklarovaná proměnná"}},
        {"x:I",
         "y:I",
         "int y = 1;",
         "",
         {"Řádek 1: „y“ už existuje (pin nebo proměnná) – zvol jiné jméno"}},
        {"x:I",
         "y:I",
         "int t;\nbool t = 1;",
         "",
         {"Řádek 2: „t“ už existuje (pin nebo proměnná) – zvol jiné jméno"}},
    });
}

TEST(CustomBlockStatements, CompilationStopsAtTwentyMessages) {
    std::string code;
    for (int line = 1; line <= 25; ++line) {
        code += "z = 1;\n";
    }
    QvnProject project = emptyProject();
    Result result = apply("Blok", makeSpec("x:I", "y:I", code), project, shippedCatalog());
    ASSERT_EQ(result.errors.size(), 20u);
    EXPECT_EQ(result.errors.back(),
              "Řádek 20: do „z“ nejde zapisovat – není to výstup ani deklarovaná proměnná");
}

// Registers need a higher ORDER than the blocks that read them; otherwise those blocks would see
// the new value instead of the previous cycle's.
TEST(CustomBlockStatements, RegistersRunLastInTheirOwnColumn) {
    QvnProject project = emptyProject();
    Result result =
        apply("Blok", makeSpec("t:1", "n:I", "if (rising(t)) n++;"), project, shippedCatalog());
    ASSERT_EQ(result.errors, std::vector<std::string>{});
    std::int64_t lastOther = 0;
    std::vector<std::int64_t> registerOrders;
    for (const QvnModule& block : blocksOnPage(project, "*Blok")) {
        const std::string type = shippedCatalog().block(block.guid())->type;
        const std::int64_t order = block.node->intAttribute("ORDER").value_or(0);
        // The type alone does not identify a register, because n++ places an ordinary IAdd too.
        // The column at X = 40 + 220 * 2 = 480 tells them apart.
        const bool isRegister = (type == "Or" || type == "IAdd") &&
                                block.node->intAttribute("X") == std::int64_t{40 + 220 * 2};
        if (isRegister) {
            registerOrders.push_back(order);
        } else if (type != "Macro IO") {
            lastOther = std::max(lastOther, order);
        }
    }
    ASSERT_EQ(registerOrders.size(), 2u);
    for (std::int64_t order : registerOrders) {
        EXPECT_GT(order, lastOther);
    }
}

} // namespace
} // namespace tarvik::CustomBlock
