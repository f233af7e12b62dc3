/*
 * Checks the networks that the built-in templates expand to, first by structure and then by
 * behaviour. Each test materialises a project with one template instance and looks at the page
 * named "*" plus the template name, where three interface blocks precede the network's own blocks.
 * The structural tests compare pin labels, grid cells, inverted inputs and constants; the
 * behavioural ones step the page through NetworkRun. Many expectations address blocks by placement
 * index, so adding or moving a block in a network shifts them.
 */
#include "macros/MacroBuilder.h"
#include "macros/TemplateNetworks.h"

#include "MacroFixture.h"
#include "NetworkRun.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace tarvik {
namespace {

using testing::blocksOnPage;
using testing::NetworkRun;
using testing::placeInstance;
using testing::shippedCatalog;

/// A project with one instance of the template, materialised against the shipped catalog.
QvnProject materialized(std::string_view name) {
    // The project returned is the expanded result; the one with the bare instance is dropped here.
    QvnProject project = testing::emptyProject();
    placeInstance(project, name);
    return BuiltinMacros::materialize(project, shippedCatalog());
}

// A template missing from this list escapes the wiring test below.
const char* const templateNames[] = {"Dice",      "DFlipFlop", "JKFlipFlop",
                                     "TFlipFlop", "FLimiter",  "PID"};

/// The label each catalog pin a network wires must have: the networks address pins by position.
const std::map<std::tuple<std::string, char, int>, std::string>& expectedLabels() {
    // Built once, on the first call. The key is block type, side ('i' or 'o') and position in the
    // pin list counted from 0. No entry has input 0, so a network that wired input 0 of an
    // ordinary block would fail the lookup.
    static const std::map<std::tuple<std::string, char, int>, std::string> labels = [] {
        std::map<std::tuple<std::string, char, int>, std::string> table = {
            {{"PulseGen", 'i', 1}, "Act"},   {{"PulseGen", 'o', 1}, "Out"},
            {{"Counter", 'i', 1}, "Tr"},     {{"Counter", 'o', 0}, "Cnt"},
            {{"Div", 'i', 1}, "A"},          {{"Div", 'o', 1}, "Mod"},
            {{"IAbs", 'i', 1}, "X"},         {{"IAbs", 'o', 0}, "Y"},
            {{"IAdd", 'i', 1}, "X0"},        {{"IAdd", 'o', 0}, "Y"},
            {{"SinglePulse", 'i', 1}, "Tr"}, {{"SinglePulse", 'o', 1}, "Out"},
            {{"RS", 'i', 1}, "S"},           {{"RS", 'i', 2}, "R"},
            {{"RS", 'o', 0}, "Q"},           {{"Not", 'i', 1}, "X"},
            {{"Not", 'o', 0}, "Q"},          {{"FAbs", 'i', 1}, "X"},
            {{"FAbs", 'o', 0}, "Y"},         {{"Bits2Int", 'i', 1}, "B0"},
            {{"Bits2Int", 'o', 0}, "Y"},     {{"FSwitch", 'i', 1}, "Sw"},
            {{"FSwitch", 'i', 2}, "X0"},     {{"FSwitch", 'o', 0}, "Y"},
        };
        for (const char* gate : {"And", "Or"}) {
            for (int i = 1; i <= 4; ++i) {
                // Pins count from 1 here and labels from 0: input 1 is X0 and input 4 is X3.
                table[{gate, 'i', i}] = "X" + std::to_string(i - 1);
            }
            table[{gate, 'o', 0}] = "Q";
        }
        for (const char* arithmetic : {"FSub", "FAdd", "FMul", "FDiv"}) {
            table[{arithmetic, 'i', 1}] = "X0";
            table[{arithmetic, 'i', 2}] = "X1";
            table[{arithmetic, 'o', 0}] = "Y";
        }
        return table;
    }();
    return labels;
}

// A pin inserted or moved in the catalog would silently redirect wires that address pins by
// position. Comparing labels turns such a shift into a failure.
TEST(NetworksTest, EveryWireUsesACatalogPinWithTheExpectedLabel) {
    for (const char* name : templateNames) {
        SCOPED_TRACE(name);
        QvnProject project = materialized(name);
        const std::string page = std::string("*") + name;
        std::map<std::int64_t, QvnModule> onPage;
        for (const auto& block : blocksOnPage(project, page)) {
            onPage.emplace(block.id(), block);
        }
        // Three blocks are the interface, so a network needs at least a fourth.
        ASSERT_GT(onPage.size(), 3u);
        // The ASSERT macros leave only this lambda, so after a bad wire end the loop still checks
        // the rest.
        auto check = [&](std::int64_t id, char side, int index) {
            auto found = onPage.find(id);
            ASSERT_NE(found, onPage.end()) << "wire leaves the page";
            const QvnModule& block = found->second;
            const BlockDef* def = shippedCatalog().block(block.guid());
            ASSERT_NE(def, nullptr);
            ResolvedPins pins = shippedCatalog().resolvedPins(block, "");
            const auto& list = side == 'i' ? pins.inputs : pins.outputs;
            ASSERT_LT(index, static_cast<int>(list.size())) << def->type << " " << side << index;
            // For interface blocks the range check above is enough; the table has no labels for
            // them.
            if (def->type == "Macro IO") {
                return;
            }
            auto expected = expectedLabels().find({def->type, side, index});
            ASSERT_NE(expected, expectedLabels().end()) << def->type << " " << side << index;
            EXPECT_EQ(list[static_cast<std::size_t>(index)].label, expected->second)
                << def->type << " " << side << index;
        };
        int wires = 0;
        for (const auto& wire : project.inputConnections()) {
            // A wire is picked by its receiving end, and check() then demands that its source is
            // on the same page.
            if (onPage.contains(*wire.inModuleID())) {
                check(*wire.inModuleID(), 'i', static_cast<int>(*wire.inPinID()));
                check(*wire.outModuleID(), 'o', static_cast<int>(*wire.outPinID()));
                ++wires;
            }
        }
        // Without this a page with no wires would pass, as the loop would have checked nothing.
        EXPECT_GT(wires, 0);
        EXPECT_TRUE(project.paramConnections().empty());
    }
}

/// "Type@column,row" of each block after the interface blocks, in placement order.
std::vector<std::string> layout(QvnProject& project, const std::string& page) {
    std::vector<std::string> cells;
    std::int64_t lastOrder = 0;
    auto blocks = blocksOnPage(project, page);
    for (std::size_t i = 3; i < blocks.size(); ++i) {
        const QvnModule& block = blocks[i];
        std::int64_t x = *block.node->intAttribute("X");
        std::int64_t y = *block.node->intAttribute("Y");
        EXPECT_EQ((x - 40) % 170, 0);
        EXPECT_EQ((y - 40) % 110, 0);
        // Blocks run in the order they are placed.
        std::int64_t order = *block.node->intAttribute("ORDER");
        // Strictly rising from 0, so the first ORDER must be at least 1 and no two blocks may
        // share one.
        EXPECT_GT(order, lastOrder);
        lastOrder = order;
        cells.push_back(shippedCatalog().block(block.guid())->type + "@" +
                        std::to_string((x - 40) / 170) + "," + std::to_string((y - 40) / 110));
    }
    return cells;
}

TEST(NetworksTest, BlocksSitInTheirGridCellsInRunOrderAndOutputsStayRightOfThem) {
    using Cells = std::vector<std::string>;
    // The three flip-flops share one layout and differ in their wiring and inverted inputs.
    const Cells flipFlop = {"SinglePulse@1,0", "And@2,0", "And@2,1", "Or@3,1", "RS@4,0", "Not@5,1"};
    const Cells limiter = {"FSub@1,0", "FAbs@2,0", "FSub@1,1", "FAbs@2,1",
                           "FAdd@3,0", "FAdd@3,1", "FSub@4,0", "FMul@5,0"};
    // outputsX lies one column right of the last used one. Column 5 is the last in the small
    // networks, so 40 + 6 * 170 = 1060; PID reaches column 15, so 40 + 16 * 170 = 2760.
    struct Case {
        const char* name;
        Cells cells;
        std::int64_t outputsX;
    };
    // The eight block types of FLimiter appear twice in PID in the same order, from FSub@5,0 to
    // FMul@9,0 and from FSub@11,4 to FMul@15,4. A change to the limiter's shape therefore touches
    // both lists.
    const Case cases[] = {
        {"Dice", {"PulseGen@1,0", "Counter@2,0", "Div@3,0", "IAbs@4,0", "IAdd@5,0"}, 1060},
        {"DFlipFlop", flipFlop, 1060},
        {"JKFlipFlop", flipFlop, 1060},
        {"TFlipFlop", flipFlop, 1060},
        {"FLimiter", limiter, 1060},
        {"PID",
         {"FSub@1,0",  "FMul@2,1",  "FMul@2,0",  "FAdd@3,0",  "Bits2Int@3,1", "FSwitch@4,0",
          "FSub@5,0",  "FAbs@6,0",  "FSub@5,1",  "FAbs@6,1",  "FAdd@7,0",     "FAdd@7,1",
          "FSub@8,0",  "FMul@9,0",  "FMul@2,4",  "FSub@2,5",  "FMul@3,5",     "FDiv@4,5",
          "FAdd@9,4",  "FSub@10,4", "FSub@11,4", "FAbs@12,4", "FSub@11,5",    "FAbs@12,5",
          "FAdd@13,4", "FAdd@13,5", "FSub@14,4", "FMul@15,4", "FAdd@1,6"},
         2760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QvnProject project = materialized(c.name);
        const std::string page = std::string("*") + c.name;
        EXPECT_EQ(layout(project, page), c.cells);
        auto blocks = blocksOnPage(project, page);
        ASSERT_GE(blocks.size(), 3u);
        // The interface blocks come first: inputs, parameters, outputs.
        const std::pair<const char*, const char*> interface[] = {
            {"0", "40"}, {"2", "40"}, {"1", nullptr}};
        // The parameters block is expected even for Dice and the flip-flops, which have no
        // parameters. That keeps index 3 the first network block in each template.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(blocks[i].node->attribute("KIND"), interface[i].first);
        }
        EXPECT_EQ(blocks[0].node->intAttribute("Y"), 40);
        EXPECT_EQ(blocks[1].node->intAttribute("Y"), 400);
        EXPECT_EQ(blocks[2].node->intAttribute("X"), c.outputsX);
    }
}

/// "block index.pin" of every inverted input on the page; block index in placement order.
std::set<std::string> invertedPins(QvnProject& project, const std::string& page) {
    std::set<std::string> inverted;
    auto blocks = blocksOnPage(project, page);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        auto pins = blocks[b].inputPins();
        for (std::size_t p = 0; p < pins.size(); ++p) {
            if (pins[p].node->attribute("INVERTED")) {
                EXPECT_EQ(pins[p].node->attribute("INVERTED"), "True");
                inverted.insert(std::to_string(b) + "." + std::to_string(p));
            }
        }
    }
    return inverted;
}

// The whole set is compared, so one inversion too many fails just like a missing one. "4.3" means
// input 3 of block 4.
TEST(NetworksTest, FlipFlopsInvertOnlyTheirGateInputs) {
    // Block 4 is A1 and block 5 is A2 (after the three interface blocks and the edge detector).
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"DFlipFlop", {"4.3", "5.2"}},
        {"JKFlipFlop", {"4.3", "4.4"}},
        {"TFlipFlop", {"4.3", "4.4"}},
    };
    for (const auto& [name, expected] : cases) {
        QvnProject project = materialized(name);
        EXPECT_EQ(invertedPins(project, std::string("*") + name), expected) << name;
    }
}

// In Dice the division by 6 leaves a remainder of 0 to 5 and the added 1 makes that 1 to 6. The
// 0.5 values belong to the closing FMul of each limiter. Block 31 of PID runs last and adds 0, so
// it passes its other input on unchanged, and blocks placed before it see that value one cycle
// late.
TEST(NetworksTest, ConstantsGoToThePinsTheNetworksMean) {
    struct Case {
        const char* name;
        std::size_t block; // in placement order, the interface blocks being 0 to 2
        int input;
        const char* label;
        const char* value;
    };
    const Case cases[] = {
        {"Dice", 5, 2, "B", "6"},  {"Dice", 7, 2, "X1", "1"},   {"FLimiter", 10, 2, "X1", "0.5"},
        {"PID", 8, 3, "X1", "0"},  {"PID", 16, 2, "X1", "0.5"}, {"PID", 30, 2, "X1", "0.5"},
        {"PID", 31, 2, "X1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " block " + std::to_string(c.block));
        QvnProject project = materialized(c.name);
        auto blocks = blocksOnPage(project, std::string("*") + c.name);
        ASSERT_LT(c.block, blocks.size());
        const QvnModule& block = blocks[c.block];
        ResolvedPins pins = shippedCatalog().resolvedPins(block, "");
        ASSERT_LT(c.input, static_cast<int>(pins.inputs.size()));
        // The label is checked along with the value, so a constant that lands on a neighbouring
        // pin is reported as such.
        EXPECT_EQ(pins.inputs[static_cast<std::size_t>(c.input)].label, c.label);
        EXPECT_EQ(block.inputPins()[static_cast<std::size_t>(c.input)].value(), c.value);
    }
    // The dice reads the remainder, which the divider shows only with its option on.
    QvnProject dice = materialized("Dice");
    // Block 5 is the Div, the third network block after the interface.
    const QvnModule divider = blocksOnPage(dice, "*Dice")[5];
    EXPECT_EQ(divider.node->attribute("MODULO_VISIBLE"), "True");
    EXPECT_EQ(divider.outputPins().size(), 2u);
}

// The block list fits 0.5 * (|X - Min| - |X - Max| + Min + Max). For X = 150 with limits 0 and 100
// that is 0.5 * (150 - 50 + 100) = 100, and for X = -5 it is 0.5 * (5 - 105 + 100) = 0.
TEST(NetworksTest, FLimiterKeepsXWithinMinAndMax) {
    QvnProject project = materialized("FLimiter");
    NetworkRun run(project, "*FLimiter", shippedCatalog());
    const std::pair<double, double> cases[] = {{150, 100}, {-5, 0}, {42, 42}, {100, 100}};
    // Parameter 0 is Min and parameter 1 is Max.
    run.setParam(0, 0);
    run.setParam(1, 100);
    for (const auto& [x, y] : cases) {
        run.setInput(0, x);
        run.step();
        EXPECT_DOUBLE_EQ(run.output(0), y) << x;
    }
}

// One run goes through integration, limiting and reset in sequence, so each part starts from the
// state the one before left. The derivative part uses a new run that starts from zero.
TEST(NetworksTest, PIDIntegratesLimitsAndResets) {
    QvnProject project = materialized("PID");
    NetworkRun run(project, "*PID", shippedCatalog());
    // Kp 1, Ki 1, Kd 0, Ts 1, Min 0, Max 100; SP 50, PV 20: E = 30 and the integral grows by
    // 30 each cycle, the output being E plus the integral, limited.
    const double params[] = {1, 1, 0, 1, 0, 100};
    for (int i = 0; i < 6; ++i) {
        run.setParam(i, params[i]);
    }
    run.setInput(0, 50);
    run.setInput(1, 20);
    // The integral is 30, 60 and 90 in the first three cycles, so E plus the integral gives 60, 90
    // and 120, the last cut to 100. Output 1 is E and stays outside the limits' reach.
    for (double y : {60.0, 90.0, 100.0, 100.0}) {
        run.step();
        EXPECT_DOUBLE_EQ(run.output(0), y);
        EXPECT_DOUBLE_EQ(run.output(1), 30);
    }
    // Rst holds the integral at 0 limited to Min...Max: at Min when Min > 0.
    run.setInput(2, 1);
    run.setParam(4, 10);
    // With Kp at 0, and Kd still 0, the output shows the integral alone.
    run.setParam(0, 0);
    run.step();
    run.step();
    EXPECT_DOUBLE_EQ(run.output(0), 10);

    // The derivative acts on the change of PV: Kd 2, Ts 0.5, PV up by 5 takes 20 off once.
    QvnProject fresh = materialized("PID");
    NetworkRun derivative(fresh, "*PID", shippedCatalog());
    // Kp and Ki are 0 and the limits are wide, so nothing but the derivative term reaches the
    // output and its negative swing is not cut.
    const double dParams[] = {0, 0, 2, 0.5, -1000, 1000};
    for (int i = 0; i < 6; ++i) {
        derivative.setParam(i, dParams[i]);
    }
    derivative.setInput(1, 10);
    // The first cycle sees PV jump from the initial 0 to 10; only the second one has an unchanged
    // PV and gives 0.
    derivative.step();
    derivative.step();
    EXPECT_DOUBLE_EQ(derivative.output(0), 0);
    derivative.setInput(1, 15);
    derivative.step();
    // -Kd * change / Ts = -2 * 5 / 0.5 = -20.
    EXPECT_DOUBLE_EQ(derivative.output(0), -20);
    derivative.step();
    EXPECT_DOUBLE_EQ(derivative.output(0), 0);
}

/// Runs a flip-flop through steps of its inputs; each step gives the expected Q (nQ is its
/// negation).
void runFlipFlop(const char* name, const std::vector<std::pair<std::vector<int>, int>>& steps) {
    SCOPED_TRACE(name);
    QvnProject project = materialized(name);
    NetworkRun run(project, std::string("*") + name, shippedCatalog());
    int n = 0;
    for (const auto& [inputs, q] : steps) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            run.setInput(static_cast<int>(i), inputs[i]);
        }
        run.step();
        EXPECT_EQ(run.output(0), q) << "step " << n;
        EXPECT_EQ(run.output(1), 1 - q) << "step " << n;
        ++n;
    }
}

// Each table mixes edges with cycles where C stays high or falls, in which Q must hold. In the D
// table the third step drops D while C is still 1 and Q stays 1; the last one sets R without a new
// edge and Q still falls to 0. The JK and T tables open with C already at 1, which counts as a
// rising edge. With J = K = 1 an edge toggles Q, first from 1 to 0 and then back.
TEST(NetworksTest, FlipFlopsChangeOnTheRisingClockEdgeAndResetFirst) {
    // D, C, R
    runFlipFlop("DFlipFlop", {{{1, 0, 0}, 0},
                              {{1, 1, 0}, 1},
                              {{0, 1, 0}, 1},
                              {{0, 0, 0}, 1},
                              {{0, 1, 0}, 0},
                              {{1, 0, 0}, 0},
                              {{1, 1, 1}, 0},
                              {{1, 0, 0}, 0},
                              {{1, 1, 0}, 1},
                              {{1, 1, 1}, 0}});
    // J, K, C, R
    runFlipFlop("JKFlipFlop", {{{1, 0, 1, 0}, 1},
                               {{0, 0, 0, 0}, 1},
                               {{0, 0, 1, 0}, 1},
                               {{1, 1, 0, 0}, 1},
                               {{1, 1, 1, 0}, 0},
                               {{1, 1, 0, 0}, 0},
                               {{1, 1, 1, 0}, 1},
                               {{0, 1, 0, 0}, 1},
                               {{0, 1, 1, 0}, 0},
                               {{1, 0, 0, 1}, 0},
                               {{1, 0, 1, 1}, 0}});
    // T, C, R: halves the clock while T = 1.
    runFlipFlop("TFlipFlop", {{{1, 1, 0}, 1},
                              {{1, 0, 0}, 1},
                              {{1, 1, 0}, 0},
                              {{1, 0, 0}, 0},
                              {{0, 1, 0}, 0},
                              {{1, 0, 0}, 0},
                              {{1, 1, 0}, 1},
                              {{1, 0, 1}, 0}});
}

// The builder has to count positions as if the absent blocks were there and drop the wires at
// their ends.
TEST(NetworksTest, BuilderSkipsWhatTheCatalogLacks) {
    // A catalog without FAbs or "Macro IO": the page gets what can be placed, and no wire
    // touches a block that is not there.
    std::vector<BlockDef> blocks;
    for (const BlockDef& def : shippedCatalog().baseBlocks()) {
        if (def.type != "FAbs" && def.type != "Macro IO") {
            blocks.push_back(def);
        }
    }
    BlockCatalog partial(std::move(blocks));
    QvnProject project = testing::emptyProject();
    project.addPage("*L");
    MacroBuilder builder(project, "*L", partial);
    builder.addInterface({{"X", "F", {}}}, {{"Min", "F", {}}, {"Max", "F", {}}}, {{"Y", "F", {}}});
    buildFLimiter(builder);
    // FLimiter has eight blocks, two of them FAbs, so six remain; the three interface blocks are
    // absent as well.
    EXPECT_EQ(blocksOnPage(project, "*L").size(), 6u);
    // The closing FMul still sits in column 5, although column 2 held only the two FAbs and is now
    // empty.
    EXPECT_EQ(builder.lastColumn(), 5);
    std::set<std::int64_t> ids;
    for (const auto& block : project.modules()) {
        ids.insert(block.id());
    }
    auto wires = project.inputConnections();
    // Some wires must survive, or the loop below would prove nothing.
    EXPECT_FALSE(wires.empty());
    for (const auto& wire : wires) {
        EXPECT_TRUE(ids.contains(*wire.inModuleID()));
        EXPECT_TRUE(ids.contains(*wire.outModuleID()));
    }
}

} // namespace
} // namespace tarvik
