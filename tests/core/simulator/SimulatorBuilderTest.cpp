/*
 * Checks how a project's blocks, wires, macros and options become a Simulator. Each test describes
 * a project with ProjectBuilder, sets attributes on its nodes, and then calls build(), so changes
 * have to be made before that call. A macro instance is expanded into the blocks of its page,
 * which get negative ids counted down from -1, and its terminals are replaced by direct
 * connections. Where the wiring itself matters, the tests force a source value, run a thread and
 * read the result behind the macro.
 */
#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::moduleIDs;
using testing::out0;
using testing::ProjectBuilder;

using IDs = std::vector<std::int64_t>;

// setAttribute takes the value first and the name second. The node belongs to the project, so the
// change reaches the later build.
void setOrder(const QvnModule& block, int order) {
    block.node->setAttribute(std::to_string(order), "ORDER");
}

TEST(SimulatorBuilderTest, BlocksRunByOrderThenByID) {
    ProjectBuilder b;
    setOrder(b.add("Tally", 7, 0, 0, 1), 2);
    setOrder(b.add("Tally", 9, 0, 0, 1), 1);
    setOrder(b.add("Tally", 3, 0, 0, 1), 2);
    setOrder(b.add("Tally", 1, 0, 0, 1), 2);
    // Block 9 has the lowest ORDER. The other three tie at 2 and run by id, not in the order they
    // were added.
    EXPECT_EQ(moduleIDs(*b.build()), (IDs{9, 1, 3, 7}));
}

/// A macro "M" whose page holds an input terminal (id 50), an Inc (51) fed by macro input 0
/// and an output terminal (52) fed by the Inc.
void addIncMacro(ProjectBuilder& b) {
    // The page is named "*M", while instances refer to it as "M". The second argument tells the
    // terminals apart: "0" marks an input and "1" an output.
    b.macroIO(50, "0", 0, 1, "*M");
    b.add("Inc", 51, 1, 0, 1, "*M");
    b.wire(50, 0, 51, 0);
    b.macroIO(52, "1", 1, 0, "*M");
    b.wire(51, 0, 52, 0);
}

TEST(SimulatorBuilderTest, AMacroInstanceRunsItsBlocksInItsPlace) {
    ProjectBuilder b;
    addIncMacro(b);
    setOrder(b.add("Tally", 3, 0, 0, 1), 5);
    setOrder(b.add("Tally", 12, 0, 0, 1), 5);
    setOrder(b.add("Tally", 2, 0, 0, 1), 6);
    setOrder(b.macro(9, "M", 1, 1), 5);
    // The inner Inc, -1, takes the place of instance 9 among the blocks of order 5, between ids 3
    // and 12. The instance's own module comes after block 12 but before block 2, whose order is 6.
    EXPECT_EQ(moduleIDs(*b.build()), (IDs{3, -1, 12, 9, 2}));
}

TEST(SimulatorBuilderTest, MacroInputsAndOutputsJoinTheBlocksAround) {
    ProjectBuilder b;
    addIncMacro(b);
    b.add("Src", 1, 0, 0, 4);
    b.macro(2, "M", 1, 1);
    b.wire(1, 1, 2, 0);
    b.add("Inc", 3, 1, 0, 1);
    b.wire(2, 0, 3, 0);
    // A second instance, unwired and in thread 2: its input reads the instance pin's VALUE.
    auto second = b.macro(4, "M", 1, 1);
    testing::setPin(second, "IN_PINS", 0, "VALUE", "40");
    testing::setPin(second, "IN_PINS", 0, "TYPE", "I");
    second.node->setAttribute("2", "THREAD_ID");
    auto sim = b.build();

    // Each instance gets its own copy of the Inc, -1 for instance 2 and -2 for instance 4, and
    // each copy runs in the thread of its instance.
    EXPECT_EQ(moduleIDs(*sim), (IDs{1, -1, 2, 3, -2, 4}));
    EXPECT_EQ(sim->module(-1)->thread, 1);
    EXPECT_EQ(sim->module(-2)->thread, 2);
    // 10 enters through the macro input, the inner Inc makes it 11, and block 3 behind the macro
    // makes it 12.
    sim->setUserValue(1, 1, SimValue(std::int16_t{10}));
    sim->step(0);
    EXPECT_EQ(out0(*sim, -1), 11);
    EXPECT_EQ(out0(*sim, 3), 12);
    // Runs thread 2 directly, so the second copy adds 1 to the pin's VALUE of 40.
    sim->runThreadNow(2);
    EXPECT_EQ(out0(*sim, -2), 41);
    // The instance's own module shows the macro's output.
    EXPECT_EQ(sim->inputValue(2, 0, false), (PinState{SimValue(std::int16_t{11}), 0}));
}

TEST(SimulatorBuilderTest, UnwiredMacroTerminalsAndBackWiresGiveConstants) {
    ProjectBuilder b;
    b.macroIO(50, "0", 0, 1, "*M");
    b.add("Inc", 51, 1, 0, 1, "*M");
    b.wire(50, 0, 51, 0);
    auto terminal = b.macroIO(52, "1", 2, 0, "*M");
    b.wire(51, 0, 52, 0);
    testing::setPin(terminal, "IN_PINS", 1, "VALUE", "8");
    testing::setPin(terminal, "IN_PINS", 1, "TYPE", "I");
    auto instance = b.macro(2, "M", 1, 2);
    testing::setPin(instance, "IN_PINS", 0, "VALUE", "5"); // hidden by the wire below
    testing::setPin(instance, "IN_PINS", 0, "TYPE", "I");
    testing::setPin(instance, "OUT_PINS", 1, "TYPE", "I");
    // The wire hides the VALUE of 5 but leads back into the macro, so the input becomes the
    // constant zero and the Inc gives 1, not 6.
    b.wire(2, 0, 2, 0); // the macro's own output back into it
    auto sim = b.build();
    sim->step(0);
    EXPECT_EQ(out0(*sim, -1), 1); // its input read the constant zero
    // The second input of the output terminal has no wire, so its VALUE of 8 shows on the
    // instance's module.
    EXPECT_EQ(sim->inputValue(2, 1, false), (PinState{SimValue(std::int16_t{8}), 0}));
}

TEST(SimulatorBuilderTest, AMacroInsideItselfEndsTheExpansion) {
    ProjectBuilder b;
    b.add("Tally", 50, 0, 0, 1, "*M");
    b.macro(51, "N", 0, 0, "*M");
    b.add("Tally", 60, 0, 0, 1, "*N");
    b.macro(61, "M", 0, 0, "*N");
    b.macro(1, "M", 0, 0);
    // Expansion stops when a macro is met inside itself; otherwise M and N would expand each other
    // without end. The nested instances add no modules of their own, only the top one does, as
    // module 1.
    auto sim = b.build();
    // M, then N inside it; the M inside N is not expanded again.
    EXPECT_EQ(moduleIDs(*sim), (IDs{-1, -2, 1}));
}

TEST(SimulatorBuilderTest, NestedMacrosInheritTheThreadAndKeyOfTheirTopInstance) {
    ProjectBuilder b;
    addIncMacro(b);
    // Macro "Outer": its input feeds an instance of "M", whose output feeds its output.
    b.macroIO(70, "0", 0, 1, "*Outer");
    b.macro(71, "M", 1, 1, "*Outer");
    b.wire(70, 0, 71, 0);
    b.macroIO(72, "1", 1, 0, "*Outer");
    b.wire(71, 0, 72, 0);
    b.add("Src", 1, 0, 0, 4).node->setAttribute("2", "THREAD_ID");
    auto outer = b.macro(2, "Outer", 1, 1);
    outer.node->setAttribute("2", "THREAD_ID");
    b.wire(1, 1, 2, 0);
    auto sim = b.build(testing::profilesWith("[Two]\nThreads=2\n"));

    const SimModule* inner = sim->module(-1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->type, "Inc");
    EXPECT_EQ(inner->thread, 2);
    // The key lists an ORDER and id pair for each level, from the outer instance 2 through
    // instance 71 to block 51. The tens come from the blocks' default ORDER, ten times the id.
    EXPECT_EQ(inner->orderKey, (std::vector<std::int64_t>{20, 2, 710, 71, 510, 51}));
    // The value passes both input terminals to the one Inc and both output terminals back: 4
    // becomes 5 on the outer instance's module.
    sim->setUserValue(1, 1, SimValue(std::int16_t{4}));
    sim->runThreadNow(2);
    EXPECT_EQ(sim->inputValue(2, 0, false), (PinState{SimValue(std::int16_t{5}), 0}));
}

TEST(SimulatorBuilderTest, WiresAndPinsFollowTheProject) {
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    b.add("Src", 2, 0, 0, 4);
    auto reader = b.add("Div", 3, 2, 0, 2);
    b.wire(1, 1, 3, 0);
    b.wire(2, 1, 3, 0);  // the later wire into a pin wins
    b.wire(99, 0, 3, 1); // from a deleted block: the VALUE counts
    testing::setPin(reader, "IN_PINS", 1, "VALUE", "6");
    // The spelling matters: lower-case "true" leaves the flag clear, whereas "True" on the same
    // pin inverts it in SimulatorCycleTest.
    testing::setPin(reader, "IN_PINS", 0, "INVERTED", "true");
    auto sim = b.build();
    const SimModule& div = *sim->module(3);
    EXPECT_EQ(div.inputs[0].source, SimSource(SimWire{2, 1}));
    EXPECT_FALSE(div.inputs[0].inverted);
    EXPECT_EQ(div.inputs[1].source, SimSource(SimValue(std::int16_t{6})));
    EXPECT_EQ(div.outputTypes,
              (std::vector<PinDataType>{PinDataType::longInt, PinDataType::longInt}));
    // Outputs start as the zero of their type; an int zero would not compare equal to this long
    // one.
    EXPECT_EQ(div.outputs[0], (PinState{SimValue(std::int32_t{0}), 0}));
}

// An unknown type is kept as a module of type "?" so that its id can still be found. A block
// without THREAD_ID gets thread 0, which a step does not run, so its counter stays at 0.
TEST(SimulatorBuilderTest, UnknownBlocksAndBlocksWithoutThreadAreInert) {
    ProjectBuilder b;
    b.add("Nowhere", 1, 1, 0, 1);
    b.add("Tally", 2, 0, 0, 1).node->removeAttribute("THREAD_ID");
    auto sim = b.build();
    EXPECT_EQ(sim->module(1)->type, "?");
    EXPECT_EQ(sim->module(2)->thread, 0);
    sim->step(0);
    EXPECT_EQ(out0(*sim, 2), 0);
}

TEST(SimulatorBuilderTest, OptionsAndProfileGiveDelayAndThreads) {
    // Each section tests one fallback: a thread count of 0 still gives one thread, an unreadable
    // interval becomes 100, and a thread without a name is called by its number. A profile that is
    // not listed gets four threads.
    const PlcProfiles profiles = testing::profilesWith(
        "[Single]\nThreads=0\n[Odd]\nThreads=2\nThread2Interval=abc\nThread1Name=Hlavni\n"
        "LedBuiltin=5\n[Fine]\nThreads=2\nThread2Interval=250.5\n");
    struct Case {
        const char* profile;
        std::vector<std::string> names;
        std::vector<double> intervals;
    };
    const Case cases[] = {
        {"Single", {"Thread 1"}, {100}},
        {"Unknown", {"Thread 1", "Thread 2", "Thread 3", "Thread 4"}, {100, 100, 100, 100}},
        {"Odd", {"Hlavni", "Thread 2"}, {100, 100}},
        {"Fine", {"Thread 1", "Thread 2"}, {100, 250.5}},
    };
    for (const Case& c : cases) {
        ProjectBuilder b(c.profile);
        auto sim = b.build(profiles);
        std::vector<std::string> names;
        std::vector<double> intervals;
        for (const Simulator::Thread& thread : sim->threads()) {
            names.push_back(thread.name);
            intervals.push_back(thread.interval);
            // The name has just been added, so the list size is the one-based position; ids must
            // run 1, 2, 3 without gaps.
            EXPECT_EQ(thread.id, static_cast<int>(names.size()));
        }
        EXPECT_EQ(names, c.names) << c.profile;
        EXPECT_EQ(intervals, c.intervals) << c.profile;
        EXPECT_EQ(sim->cycleDelay(), 7);
    }
    ProjectBuilder odd("Odd");
    // The delay comes from the project and not from the profile, so a CYCLE_DELAY here replaces
    // the 7 seen in the cases above.
    odd.project.root()->append(XmlNode::make("APP_OPTIONS", {{"CYCLE_DELAY", "20"}}));
    auto sim = odd.build(profiles);
    EXPECT_EQ(sim->cycleDelay(), 20);
    EXPECT_EQ(sim->ledChannel(), 5);
    EXPECT_EQ(sim->profile(), "Odd");
    EXPECT_EQ(ProjectBuilder("Nothing").build(profiles)->profile(), "Braxo-P");
}

} // namespace
} // namespace tarvik
