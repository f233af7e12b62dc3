/*
 * Covers how PlanBuilder shapes a freshly added block to the pin names that a plan uses. fit()
 * adds the block, lets adaptPins write masks and counts into its node and returns it, and the
 * tests read those attributes and the resolved pins. numbers() is the parser behind names such as
 * DI5, and setOutputCount goes the other way, cutting outputs together with the wires that start
 * from them.
 */
#include "ai/PlanBuilder.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

struct PinFittingFixture : ::testing::Test {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    const BlockCatalog& catalog = BlockCatalog::shared();
    // Has to be declared after project, since members are initialised in the order of declaration
    // and addPage runs on that project.
    std::string page = project.addPage();

    QvnModule fit(const char* type, const PlanBuilder::Names& used) {
        const BlockDef& def = *catalog.blockOfType(type);
        const QvnModule module = project.addModule(def, page, {0, 0});
        // Expected to report nothing even for names that cannot be fitted, such as DO20 or Y40.
        // Those are passed over, and the block keeps the pins it would have without them.
        EXPECT_FALSE(PlanBuilder::adaptPins(project, module, def, used, catalog));
        return module;
    }
    // Labels come from the catalog and not from the pin nodes, so this shows which outputs are
    // visible once the masks are applied.
    std::vector<std::string> outputLabels(const QvnModule& module) {
        std::vector<std::string> labels;
        for (const ResolvedPin& pin : catalog.resolvedPins(module, "Braxo-P").outputs) {
            labels.push_back(pin.label);
        }
        return labels;
    }
};

TEST_F(PinFittingFixture, BoardChannels) {
    const QvnModule inputs = fit("8xDI", {"DI2", "DI9", "En", "DI16", "DI-1", "DIx"});
    // PIN_MASK has a bit for every shown channel: bit 2 (4) and bit 9 (512) make $0204. DI16 is
    // past the 16 bits, and En, DI-1 and DIx name no channel.
    EXPECT_EQ(inputs.node->attribute("PIN_MASK"), "$0204");
    EXPECT_EQ(outputLabels(inputs), (std::vector<std::string>{"DI2", "DI9"}));
    const QvnModule all = fit("8xDI", {"DI0", "DI1", "DI2", "DI3", "DI4", "DI5", "DI6", "DI7"});
    // Channels 0 to 7 are the default, so the full set leaves the attribute out.
    EXPECT_FALSE(all.node->attribute("PIN_MASK"));

    const QvnModule three = fit("8xDO", {"DO3", "DO20"});
    EXPECT_FALSE(three.node->attribute("PIN_COUNT"));
    // HIDDEN_PIN_MASK works the other way round and marks what is hidden: $00F7 is all of 0 to 7
    // except bit 3. The two inputs left are En and DO3.
    EXPECT_EQ(three.node->attribute("HIDDEN_PIN_MASK"), "$00F7");
    EXPECT_EQ(three.inputPins().size(), 2U);
    const QvnModule twelve = fit("8xDO", {"DO12"});
    // A channel past the default eight needs a larger count first: DO12 makes it 13, and $0FFF
    // then hides channels 0 to 11.
    EXPECT_EQ(twelve.node->attribute("PIN_COUNT"), "13");
    EXPECT_EQ(twelve.node->attribute("HIDDEN_PIN_MASK"), "$0FFF");
    // Names that give no channel leave the default eight.
    const QvnModule none = fit("8xDO", {"DO-1", "DO+x", "DO"});
    EXPECT_EQ(PlanBuilder::activePins(none, catalog)->size(), 8U);
}

TEST_F(PinFittingFixture, GroupsAndOptionsGrowToTheNamedPins) {
    // Set counts its parameters from P0, so P5 needs six of them.
    const QvnModule set = fit("Set", {"P1", "P5"});
    EXPECT_EQ(set.paramPins().size(), 6U);
    EXPECT_EQ(set.node->attribute("INPUT_COUNT"), "6");
    const auto params = catalog.resolvedPins(set, "Braxo-P").params;
    EXPECT_EQ(params.back().label, "P5");
    const QvnModule first = fit("Set", {"P0"});
    EXPECT_EQ(first.paramPins().size(), 1U);
    // One parameter is the default, so P0 changes nothing and INPUT_COUNT is not written.
    EXPECT_FALSE(first.node->attribute("INPUT_COUNT"));

    const QvnModule div = fit("Div", {"Mod"});
    // Mod is an optional output that appears only because the plan names it.
    EXPECT_EQ(outputLabels(div), (std::vector<std::string>{"Y", "Mod"}));

    const QvnModule bits = fit("IDemux", {"Y9"});
    EXPECT_EQ(bits.outputPins().size(), 10U);
    EXPECT_EQ(bits.node->attribute("OUTPUT_COUNT"), "10");
    const std::size_t defaultOutputs = fit("IDemux", {}).outputPins().size();
    EXPECT_LT(defaultOutputs, 10U);
    // Y40 is more than the block can grow to, so it keeps its default outputs instead of stopping
    // at some limit.
    EXPECT_EQ(fit("IDemux", {"Y40"}).outputPins().size(), defaultOutputs);

    const QvnModule gate = fit("And", {"X5"});
    EXPECT_EQ(*gate.variablePinCount(catalog), 6);
}

TEST_F(PinFittingFixture, NumbersAfterAPrefix) {
    // Only the exact prefix followed by a whole number that fits an int counts. 2147483648 is one
    // past the largest int, and "di3" fails because case matters here. "DI+7" and "DI007" both
    // give 7, and the duplicate is kept.
    std::vector<int> found = PlanBuilder::numbers(
        "DI", {"DI5", "DI+7", "DI-1", "DI", "DIx", "di3", "DI2147483648", "XDI4", "DI007"});
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{5, 7, 7}));
}

TEST_F(PinFittingFixture, FewerOutputsDropTheirWires) {
    const QvnModule source = fit("Int2Bits", {"B5"});
    const QvnModule gate = fit("And", {"X5"});
    // Uses outputs 0 to 5 of the source, one wire each, so that the cut to four has to remove
    // exactly the last two.
    for (int pin = 0; pin < 6; ++pin) {
        project.addConnection({source.id(), PinRef::Side::output, pin},
                              {gate.id(), PinRef::Side::input, pin});
    }
    const QvnModule set = fit("Set", {"P3"});
    // Parameter wires are stored in a list of their own, so the cut has to clean both. This one
    // starts at output 5 and must go, the next one starts at output 1 and must stay.
    project.addConnection({source.id(), PinRef::Side::output, 5},
                          {set.id(), PinRef::Side::parameter, 0});
    project.addConnection({source.id(), PinRef::Side::output, 1},
                          {set.id(), PinRef::Side::parameter, 1});
    PlanBuilder::setOutputCount(source, 4, project);
    EXPECT_EQ(source.outputPins().size(), 4U);
    EXPECT_EQ(source.node->attribute("OUTPUT_COUNT"), "4");
    std::vector<std::int64_t> left;
    for (const QvnConnection& wire : project.inputConnections()) {
        left.push_back(*wire.outPinID());
    }
    EXPECT_EQ(left, (std::vector<std::int64_t>{0, 1, 2, 3}));
    ASSERT_EQ(project.paramConnections().size(), 1U);
    EXPECT_EQ(project.paramConnections()[0].outPinID(), 1);
}

} // namespace
} // namespace tarvik
