// The simulator over the shipped block catalog: real labels, call layouts and templates.

#include "SimulatorFixture.h"
#include "core/macros/MacroFixture.h"

#include "simulator/SimulatorBuilder.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::shippedCatalog;

const BlockDef& shipped(std::string_view type) {
    const BlockDef* def = shippedCatalog().blockOfType(type);
    EXPECT_NE(def, nullptr) << type;
    return *def;
}

// Only the profiles are filled in; the other services keep their defaults. The blocks come from
// the real catalog, so a change to a shipped label or layout can break these tests.
std::unique_ptr<Simulator> simulate(QvnProject& project) {
    SimServices services;
    services.profiles = &testing::oneThreadProfiles();
    return SimulatorBuilder::build(project, shippedCatalog(), services);
}

TEST(ShippedBlocksTest, AGateInsideAFalseIfIsSkippedAndItsInputsAreNamedByTheCatalog) {
    QvnProject project = testing::emptyProject();
    project.root()->setAttribute("One", "PROFILE");
    // The order of adding matters: the first gate stands between If and EndIf, the second one
    // after EndIf.
    QvnModule condition = project.addModule(shipped("If"), "List 1", {0, 0});
    QvnModule gate = project.addModule(shipped("Or"), "List 1", {0, 0});
    project.addModule(shipped("EndIf"), "List 1", {0, 0});
    QvnModule free = project.addModule(shipped("Or"), "List 1", {0, 0});
    for (const QvnModule& block : {condition, gate, free}) {
        block.node->setAttribute("1", "THREAD_ID");
    }
    testing::setPin(condition, "IN_PINS", 0, "VALUE", "0");
    // Both gates get the same inputs, so only the false condition can explain why their outputs
    // differ.
    for (const QvnModule& block : {gate, free}) {
        testing::setPin(block, "IN_PINS", 0, "VALUE", "1");
        testing::setPin(block, "IN_PINS", 1, "VALUE", "1");
    }
    auto sim = simulate(project);

    const SimModule& module = *sim->module(gate.id());
    // The labels below are read by index, so too few inputs must end the test first.
    ASSERT_GE(module.inputs.size(), 3u);
    EXPECT_EQ(module.inputs[0].label, "En");
    EXPECT_EQ(module.inputs[1].label, "X0");
    EXPECT_TRUE(module.isP1);
    sim->step(0);
    // A skipped gate reports false with error code 0, not a missing value.
    EXPECT_EQ(sim->outputValue(gate.id(), 0), (PinState{SimValue(false), 0}));
    EXPECT_EQ(sim->outputValue(free.id(), 0), (PinState{SimValue(true), 0}));
}

TEST(ShippedBlocksTest, ATemplateInstanceRunsAsItsMaterialisedMacro) {
    QvnProject project = testing::emptyProject();
    QvnModule flipFlop = testing::placeInstance(project, "DFlipFlop");
    flipFlop.node->setAttribute("1", "THREAD_ID");
    auto sim = simulate(project);

    // The instance keeps the id it has in the project, while its type has become Macro.
    const SimModule* instance = sim->module(flipFlop.id());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->type, "Macro");
    // Its network became modules of its own, each in the instance's thread.
    std::size_t inner = 0;
    // Modules created from the template's network are recognised by their negative ids. They take
    // over thread 1, which was set on the instance alone.
    for (const auto& module : sim->modules()) {
        if (module->id < 0) {
            ++inner;
            EXPECT_EQ(module->thread, 1);
        }
    }
    // A lower bound is enough to show the network was expanded, and it leaves the template free to
    // change its exact number of blocks.
    EXPECT_GT(inner, 3u);
    // The user's project still holds the template instance.
    EXPECT_EQ(project.module(flipFlop.id())->node->attribute("MACRO_NAME"), std::nullopt);
}

} // namespace
} // namespace tarvik
