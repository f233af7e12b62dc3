/*
 * Checks how expressions are compiled, from constant folding up to the finished blocks. The
 * message tests run apply() and compare the complete error list, the network tests compare the
 * page text from describePage, and the fold test calls fold() directly with values at the edge of
 * 64 bits. The last test feeds a parsed expression straight into a Generator, because register
 * names are needed there and the page text does not show them.
 */
#include "macros/CustomBlockGenerator.h"

#include "CustomBlockFixture.h"
#include "macros/CustomBlockLexer.h"
#include "macros/CustomBlockParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarvik::CustomBlock {
namespace {

using testing::describePage;
using testing::emptyProject;
using testing::makeSpec;
using testing::shippedCatalog;

// An empty `errors` list means that the code must compile without a message.
struct MessageCase {
    const char* inputs;
    const char* outputs;
    const char* code;
    std::vector<std::string> errors;
};

std::vector<std::string> errorsOf(const MessageCase& c) {
    QvnProject project = emptyProject();
    return apply("Blok", makeSpec(c.inputs, c.outputs, c.code), project, shippedCatalog()).errors;
}

TEST(CustomBlockGeneratorMessages, ExpressionMessagesAreCzechWithTheirLines) {
    const std::string overflow = ": výpočet přetekl – výsledek se nevejde do 64bitového čísla";
    // Two separate limits are tested. Folding works in 64 bits and reports an overflow with its
    // line, while the range −8191…8191 is checked only where a constant reaches a block or an
    // output, and that message has no line. So -9223372036854775807 - 1 may appear inside an
    // expression: its remainder by -1 is 0, 1 shifted by it is 0, and the sum 0 passes. Both
    // bounds themselves are allowed, as x - 8191 + -8191 shows.
    const MessageCase cases[] = {
        {"x:I",
         "y:I",
         "y = foo(1);",
         {"Řádek 1: neznámá funkce foo() – umím abs, min, max, constrain, map, rising, falling"}},
        {"x:I",
         "y:I",
         "y = millis();",
         {"Řádek 1: millis() v bloku nejde – piny čti a zapisuj bloky 8xDI / 8xDO / 8xAI a "
          "propoj je se vstupy a výstupy bloku"}},
        {"x:I", "y:I", "\ny = abs();", {"Řádek 2: abs() potřebuje 1 argument"}},
        {"x:I", "y:I", "y = min(x);", {"Řádek 1: min() potřebuje 2 argumenty"}},
        {"x:I", "y:I", "y = constrain(x);", {"Řádek 1: constrain() potřebuje 3 argumenty"}},
        {"x:I", "y:I", "y = map(x, 1);", {"Řádek 1: map() potřebuje 5 argumentů"}},
        {"x:I",
         "y:I",
         "y = z + 1;",
         {"Řádek 1: neznámá proměnná „z“ – přidej ji jako vstup/parametr nebo ji deklaruj "
          "(int z = 0;)"}},
        {"x:I", "y:I", "y = x + 10000;", {"Konstanta 10000 je mimo rozsah −8191…8191"}},
        {"x:I", "y:I", "y = x - 8191 + -8191;", {}},
        // Constants that reach an output or a register's feedback input are checked as well:
        // here both y's register and the output receive the constant.
        {"x:I",
         "y:I",
         "y = 9000;",
         {"Konstanta 9000 je mimo rozsah −8191…8191", "Konstanta 9000 je mimo rozsah −8191…8191"}},
        {"x:I",
         "y:I",
         "y = -8192;",
         {"Konstanta -8192 je mimo rozsah −8191…8191",
          "Konstanta -8192 je mimo rozsah −8191…8191"}},
        {"x:I",
         "y:I",
         "static int n = 0; y = n + x; n = 9000;",
         {"Konstanta 9000 je mimo rozsah −8191…8191"}},
        // Folding never leaves 64 bits silently.
        {"x:I", "y:I", "y = 9223372036854775807 + 1;", {"Řádek 1" + overflow}},
        {"x:I", "y:I", "int a = 2;\ny = a * 9223372036854775807;", {"Řádek 2" + overflow}},
        {"x:I", "y:I", "y = -9223372036854775807 - 2;", {"Řádek 1" + overflow}},
        {"x:I", "y:I", "y = -(-9223372036854775807 - 1);", {"Řádek 1" + overflow}},
        {"x:I", "y:I", "y = abs(-9223372036854775807 - 1);", {"Řádek 1" + overflow}},
        {"x:I", "y:I", "y = (-9223372036854775807 - 1) / -1;", {"Řádek 1" + overflow}},
        {"x:I",
         "y:I",
         "y = (-9223372036854775807 - 1) % -1 + (1 << -9223372036854775807 - 1);",
         {}},
        {"x:I", "y:I", "y = x / 0;", {}},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(errorsOf(c), c.errors) << c.code;
    }
}

TEST(CustomBlockGeneratorMessages, MissingBlockTypeIsReportedAndCompilationGoesOn) {
    std::vector<BlockDef> blocks;
    // The copy of the catalog lacks only IMul, so x * 2 has no block to use while everything else
    // still resolves.
    for (const BlockDef& def : shippedCatalog().baseBlocks()) {
        if (def.type != "IMul") {
            blocks.push_back(def);
        }
    }
    const BlockCatalog catalog(std::move(blocks));
    QvnProject project = emptyProject();
    // The serialized project is kept to prove that a failed apply() changes nothing in it,
    // although the first statement had already been compiled when the second one failed.
    const std::string before = project.data(QvnProject::FileFormat::tarvikXML);
    Result result =
        apply("Blok", makeSpec("x:I", "y:I", "y = x * 2;\ny = foo();"), project, catalog);
    EXPECT_EQ(result.errors,
              (std::vector<std::string>{"Chybí blok IMul", "Řádek 2: neznámá funkce foo() – "
                                                           "umím abs, min, max, constrain, map, "
                                                           "rising, falling"}));
    EXPECT_EQ(project.data(QvnProject::FileFormat::tarvikXML), before);
}

TEST(CustomBlockFold, FoldsWithoutUndefinedBehaviour) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* op;
        std::int64_t a;
        std::int64_t b;
        // No value has two meanings, told apart by `overflow`: true is an error to report, false
        // means that the operation cannot be folded, as with a division by zero or the operator
        // "=".
        std::optional<std::int64_t> value;
        bool overflow;
    };
    // Division truncates toward zero, so -7 / 2 is -3 with remainder -1. The product max / 2 + 1
    // times 2 is 2^62 * 2 = 2^63, one more than the maximum. A negative shift count shifts the
    // other way, so 1 >> -2 is 4, and counts of 64 or more leave 0, or -1 for a negative number
    // shifted right. The count `min` has its own rows because it cannot be negated in 64 bits.
    const Case cases[] = {
        {"+", 2, 3, 5, false},
        {"+", max, 1, std::nullopt, true},
        {"-", min, 1, std::nullopt, true},
        {"*", max / 2 + 1, 2, std::nullopt, true},
        {"*", -3, 4, -12, false},
        {"/", -7, 2, -3, false},
        {"%", -7, 2, -1, false},
        {"/", 5, 0, std::nullopt, false},
        {"%", 5, 0, std::nullopt, false},
        {"/", min, -1, std::nullopt, true},
        {"%", min, -1, 0, false},
        {"<<", 1, 3, 8, false},
        {"<<", 1, -1, 0, false},
        {"<<", 1, 64, 0, false},
        {"<<", 1, min, 0, false},
        {"<<", -1, 63, min, false},
        {">>", -16, 2, -4, false},
        {">>", -16, 64, -1, false},
        {">>", 16, 70, 0, false},
        {">>", 1, -2, 4, false},
        {">>", -1, min, 0, false},
        {"&", 6, 3, 2, false},
        {"|", 6, 3, 7, false},
        {"^", 6, 3, 5, false},
        {"<=", 3, 3, 1, false},
        {"!=", 3, 3, 0, false},
        {"&&", 2, 0, 0, false},
        {"||", 0, -5, 1, false},
        {"=", 1, 1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Folded folded = fold(c.op, c.a, c.b);
        EXPECT_EQ(folded.value, c.value) << c.a << " " << c.op << " " << c.b;
        EXPECT_EQ(folded.overflow, c.overflow) << c.a << " " << c.op << " " << c.b;
    }
}

struct NetworkCase {
    const char* inputs;
    const char* outputs;
    const char* code;
    const char* network;
};

// Unlike the message rows, these must all compile, so any error fails the row before its network
// is compared.
void expectNetworks(const std::vector<NetworkCase>& cases) {
    for (const NetworkCase& c : cases) {
        QvnProject project = emptyProject();
        Result result =
            apply("Blok", makeSpec(c.inputs, c.outputs, c.code), project, shippedCatalog());
        EXPECT_EQ(result.errors, std::vector<std::string>{}) << c.code;
        EXPECT_EQ(describePage(project, "Blok"), c.network) << c.code;
    }
}

// The rows fix which output is used: Div gives the quotient on 0 and the remainder on 1, and
// Comparator gives A > B on 0, A == B on 1 and A < B on 2. The other comparisons negate one of
// these, so a <= b is Not of output 0. ISwitch passes X1 when Sw is true, so min(a, 5) takes a
// when a < 5 and 5 otherwise.
TEST(CustomBlockGeneratorNetworks, ExpressionsBecomeBlocks) {
    // constrain is a max followed by a min: for x = 12 the first switch keeps 12 and the second,
    // finding 12 < 10 false, gives 10. map subtracts, multiplies, divides and adds, so x = 50
    // becomes 50 * 10 / 100 + 0 = 5. Only operations on two constants fold, which is why the
    // addition of 0 remains as a block while 100 - 0 does not appear.
    expectNetworks({
        {"x:I", "y:I", "y = 2 + 3 * 4;", " | y=14"},
        {"x:I", "y:I", "y = x % 3;", "1:Div(A=in.0 B=3) | y=1.1"},
        {"x:I", "y:I", "y = x / 3 - x * 2;",
         "1:Div(A=in.0 B=3) 2:IMul(A=in.0 B=2) 3:ISub(X0=1.0 X1=2.0) | y=3.0"},
        {"x:I", "y:I", "y = (x << 2) ^ (x >> 1);",
         "1:Shl(X=in.0 B=2) 2:Sar(X=in.0 B=1) 3:IXor(X0=1.0 X1=2.0) | y=3.0"},
        {"x:I", "y:I", "y = (x & 3) | ~x;",
         "1:IAnd(X0=in.0 X1=3) 2:INot(X=in.0) 3:IOr(X0=1.0 X1=2.0) | y=3.0"},
        {"x:I", "y:I", "y = -x + abs(x);",
         "1:ISub(X0=0 X1=in.0) 2:IAbs(X=in.0) 3:IAdd(X0=1.0 X1=2.0) | y=3.0"},
        {"a:I b:I", "y:1", "y = a <= b;", "1:Comparator(A=in.0 B=in.1) 2:Not(X=1.0) | y=2.0"},
        {"a:I b:I", "y:1 z:1 w:1", "y = a > b; z = a == b; w = a != b;",
         "1:Comparator(A=in.0 B=in.1) 2:Comparator(A=in.0 B=in.1) 3:Comparator(A=in.0 B=in.1) "
         "4:Not(X=3.1) | y=1.0 z=2.1 w=4.0"},
        {"a:I", "y:I", "y = min(a, 5);",
         "1:Comparator(A=in.0 B=5) 2:ISwitch(Sw=1.2 X0=5 X1=in.0) | y=2.0"},
        {"a:I", "y:I", "y = max(a, 5);",
         "1:Comparator(A=in.0 B=5) 2:ISwitch(Sw=1.2 X0=in.0 X1=5) | y=2.0"},
        {"x:I", "y:I", "y = constrain(x, 0, 10);",
         "1:Comparator(A=in.0 B=0) 2:ISwitch(Sw=1.2 X0=in.0 X1=0) 3:Comparator(A=2.0 B=10) "
         "4:ISwitch(Sw=3.2 X0=10 X1=2.0) | y=4.0"},
        {"x:I", "y:I", "y = map(x, 0, 100, 0, 10);",
         "1:ISub(X0=in.0 X1=0) 2:IMul(A=1.0 B=10) 3:Div(A=2.0 B=100) 4:IAdd(X0=3.0 X1=0) | "
         "y=4.0"},
        {"a:I b:I", "y:I", "y = 1 ? a : b;", " | y=in.0"},
        {"t:1 a:I b:I", "y:I", "y = t ? a : b;", "1:ISwitch(Sw=in.0 X0=in.2 X1=in.1) | y=1.0"},
        // An integer used as a condition is compared with 0 first.
        {"x:I t:1", "y:1", "y = x && t;",
         "1:Comparator(A=in.0 B=0) 2:Not(X=1.1) 3:And(X0=2.0 X1=in.1) | y=3.0"},
        {"x:I", "y:1", "y = !x;", "1:Comparator(A=in.0 B=0) 2:Not(X=1.1) 3:Not(X=2.0) | y=3.0"},
        {"t:1", "y:1", "y = rising(t);",
         "1:Or(X0=in.0 X1=0) 2:Not(X=1.0) 3:And(X0=in.0 X1=2.0) | y=3.0"},
        {"t:1", "y:1", "y = falling(t);",
         "1:Or(X0=in.0 X1=0) 2:Not(X=in.0) 3:And(X0=1.0 X1=2.0) | y=3.0"},
        // A Boolean output takes the Boolean form of what it is given.
        {"x:I", "y:1", "y = 7;", " | y=1"},
    });
}

TEST(CustomBlockGeneratorNetworks, NestedMapStaysLinear) {
    // map reads inLow and outLow twice; compiled per use, 40 levels would mean 2^40 copies.
    std::string code = "x";
    // Each pass puts the previous text in the place of inLow. The innermost inLow is x, so no
    // level has a constant inLow and none of the five operations can fold away.
    for (int level = 0; level < 40; ++level) {
        code = "map(x, " + code + ", 100, 0, 10)";
    }
    QvnProject project = emptyProject();
    Result result =
        apply("Blok", makeSpec("x:I", "y:I", "y = " + code + ";"), project, shippedCatalog());
    EXPECT_EQ(result.errors, std::vector<std::string>{});
    // Per level: x − inLow, the product, 100 − inLow, the quotient and the sum.
    EXPECT_EQ(result.blocks, 40 * 5);
}

TEST(CustomBlockGeneratorNetworks, EveryEdgeCallHasItsOwnRegister) {
    QvnProject project = emptyProject();
    Generator generator(project, "*Blok", shippedCatalog());
    Generator::Env env{{"t", Value::pin(1, 0, true)}};
    Generator::Env edges;
    // && binds tighter than ||, so both rising() calls are compiled before falling(), which fixes
    // the numbers in the register names.
    Parser parser(tokenize("rising(t) && rising(t) || falling(t)"));
    generator.value(parser.parseExpression(0), env, edges);
    std::vector<std::string> keys;
    for (const Generator::Register& reg : generator.registers()) {
        keys.push_back(reg.name);
    }
    // One running number serves all edge calls, hence falling#2 and not falling#0. Two calls with
    // the same argument still get separate registers.
    EXPECT_EQ(keys, (std::vector<std::string>{"rising#0", "rising#1", "falling#2"}));
    EXPECT_EQ(edges.size(), 3u);
    // What the register stores for the next cycle is the argument itself, not the result of the
    // edge.
    EXPECT_EQ(generator.finalValues().at("rising#1"), Value::pin(1, 0, true));
}

} // namespace
} // namespace tarvik::CustomBlock
