#include "SimulatorFixture.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/KernelTable.h"
#include "simulator/PlcMemory.h"
#include "simulator/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tarvik {
namespace {

using testing::out0;
using testing::ProjectBuilder;

const PlcProfiles& twoThreads() {
    static const PlcProfiles profiles =
        testing::profilesWith("[Two]\nThreads=2\nThread1Interval=100\nThread2Interval=500\n");
    return profiles;
}

TEST(SimulatorCycleTest, ThreadsRunWhenStrictlyMoreThanTheirIntervalHasPassed) {
    ProjectBuilder b("Two");
    b.add("Tally", 1, 0, 0, 1);
    b.add("Tally", 2, 0, 0, 1).node->setAttribute("2", "THREAD_ID");
    auto sim = b.build(twoThreads());

    struct Tick {
        double now;
        bool ran;
        std::int16_t runs1;
        std::int16_t runs2;
    };
    const Tick ticks[] = {
        {0, true, 1, 1},    {50, false, 1, 1}, {100, false, 1, 1}, {101, true, 2, 1},
        {150, false, 2, 1}, {202, true, 3, 1}, {501, true, 4, 2},
    };
    std::int64_t sample = 0;
    for (const Tick& t : ticks) {
        EXPECT_EQ(sim->step(t.now), t.ran) << t.now;
        EXPECT_EQ(out0(*sim, 1), t.runs1) << t.now;
        EXPECT_EQ(out0(*sim, 2), t.runs2) << t.now;
        // A tick counts whether or not a thread was due.
        EXPECT_EQ(sim->sample(), ++sample);
    }
}

TEST(SimulatorCycleTest, AThreadNeverCatchesUpOnMissedRuns) {
    ProjectBuilder b;
    b.add("Tally", 1, 0, 0, 1);
    auto sim = b.build();
    sim->step(0);
    sim->step(10000);
    EXPECT_EQ(out0(*sim, 1), 2);
}

TEST(SimulatorCycleTest, ProbeHearsOnlyTicksInWhichAThreadRan) {
    ProjectBuilder b;
    auto sim = b.build();
    std::vector<double> heard;
    sim->setProbe([&](Simulator&, double now) { heard.push_back(now); });
    for (double now : {0.0, 50.0, 150.0}) {
        sim->step(now);
    }
    // A thread without modules still runs.
    EXPECT_EQ(heard, (std::vector<double>{0.0, 150.0}));
}

TEST(SimulatorCycleTest, ResetKeepsForcedOutputsAndMakesEveryThreadDue) {
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    b.add("Tally", 2, 0, 0, 1);
    auto sim = b.build();
    sim->step(0);
    sim->setUserValue(1, 1, SimValue(std::int16_t{7}));
    sim->reset();
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{7}), 0}));
    EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(std::int16_t{0}), 0}));
    EXPECT_EQ(sim->sample(), 0);
    EXPECT_TRUE(sim->step(1)); // due again at once
    EXPECT_EQ(out0(*sim, 2), 1);

    sim->runThreadNow(1);
    EXPECT_EQ(out0(*sim, 2), 2);
    EXPECT_EQ(sim->sample(), 2);
}

TEST(SimulatorCycleTest, ABlockWithEnableRunsOnlyWhileItIsTrue) {
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    b.add("Count", 2, 1, 0, 1);
    b.wire(1, 0, 2, 0);
    auto inverted = b.add("Count", 3, 1, 0, 1);
    b.wire(1, 0, 3, 0);
    testing::setPin(inverted, "IN_PINS", 0, "INVERTED", "True");
    auto sim = b.build();

    sim->step(0);
    EXPECT_EQ(out0(*sim, 2), 0);
    EXPECT_EQ(out0(*sim, 3), 1);
    sim->setUserValue(1, 0, SimValue(true));
    sim->step(101);
    EXPECT_EQ(out0(*sim, 2), 1);
    EXPECT_EQ(out0(*sim, 3), 1); // kept its last value
}

TEST(SimulatorCycleTest, InputValuesNegateOnlyInvertedBools) {
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    auto reader = b.add("Div", 2, 2, 0, 2);
    b.wire(1, 0, 2, 0);
    b.wire(1, 1, 2, 1);
    testing::setPin(reader, "IN_PINS", 0, "INVERTED", "True");
    testing::setPin(reader, "IN_PINS", 1, "INVERTED", "True");
    auto sim = b.build();
    sim->setUserValue(1, 0, SimValue(true));
    sim->setUserValue(1, 1, SimValue(std::int16_t{3}));

    EXPECT_EQ(sim->inputValue(2, 0, false), (PinState{SimValue(false), 0}));
    EXPECT_EQ(sim->inputValue(2, 1, false), (PinState{SimValue(std::int16_t{3}), 0}));
    EXPECT_EQ(sim->inputValue(2, 2, false), std::nullopt);
    EXPECT_EQ(sim->inputValue(9, 0, false), std::nullopt);
    EXPECT_EQ(sim->outputValue(1, -1), std::nullopt);
    EXPECT_EQ(sim->outputValue(1, 4), std::nullopt);
    EXPECT_EQ(sim->outputValue(9, 0), std::nullopt);
}

TEST(SimulatorCycleTest, SettingAnInputForcesItsDriverOrReplacesItsConstant) {
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    b.add("Inc", 2, 1, 0, 1);
    b.wire(1, 1, 2, 0);
    b.add("Inc", 3, 1, 0, 1);
    auto sim = b.build();

    sim->setInputValue(2, 0, SimValue(2.6f)); // converted to the int output that drives it
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{3}), 0}));
    EXPECT_TRUE(std::holds_alternative<SimWire>(sim->module(2)->inputs[0].source));
    sim->setInputValue(3, 0, SimValue(true));
    EXPECT_EQ(sim->inputValue(3, 0, false), (PinState{SimValue(std::int16_t{1}), 0}));

    sim->step(0);
    EXPECT_EQ(out0(*sim, 2), 4);
    EXPECT_EQ(out0(*sim, 3), 2);
    sim->reset();
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{3}), 0}));
}

/// Src 1 (int output 1) feeds Poke 2, which stores 5 there; Inc 3 reads the output after it.
ProjectBuilder storeProject(std::string_view target) {
    ProjectBuilder b;
    b.add(target, 1, 1, 0, target == "Src" ? 4 : 1);
    const int out = target == "Src" ? 1 : 0;
    auto poke = b.add("Poke", 2, 1, 1, 1);
    testing::setPin(poke, "PARAM_PINS", 0, "VALUE", "5");
    b.wire(1, out, 2, 0);
    b.add("Inc", 3, 1, 0, 1);
    b.wire(1, out, 3, 0);
    return b;
}

TEST(SimulatorCycleTest, AStoreLastsForItsTickUnlessItHitsAVariable) {
    auto ordinary = storeProject("Src").build();
    ordinary->step(0);
    EXPECT_EQ(out0(*ordinary, 3), 6);
    EXPECT_EQ(ordinary->outputValue(1, 1), (PinState{SimValue(std::int16_t{0}), 0}));

    auto variable = storeProject("IntVar").build();
    variable->step(0);
    EXPECT_EQ(out0(*variable, 3), 6);
    EXPECT_EQ(variable->outputValue(1, 0), (PinState{SimValue(std::int16_t{5}), 0}));
}

TEST(SimulatorCycleTest, TwoStoresInOneTickRestoreTheStateBeforeTheFirst) {
    ProjectBuilder b = storeProject("Src");
    auto second = b.add("Poke", 4, 1, 1, 1);
    testing::setPin(second, "PARAM_PINS", 0, "VALUE", "9");
    b.wire(1, 1, 4, 0);
    auto sim = b.build();
    sim->setUserValue(1, 1, SimValue(std::int16_t{-1}));
    sim->step(0);
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{-1}), 0}));
}

TEST(SimulatorCycleTest, AStorePassesThroughYesBuffersAndStopsInALoop) {
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    b.add("Yes", 2, 1, 0, 1);
    b.wire(1, 1, 2, 0);
    auto poke = b.add("Poke", 3, 1, 1, 1);
    testing::setPin(poke, "PARAM_PINS", 0, "VALUE", "5");
    b.wire(2, 0, 3, 0);
    b.add("Inc", 4, 1, 0, 1);
    b.wire(1, 1, 4, 0);
    // Two buffers feeding each other, written into by a second store.
    b.add("Yes", 5, 1, 0, 1);
    b.add("Yes", 6, 1, 0, 1);
    b.wire(5, 0, 6, 0);
    b.wire(6, 0, 5, 0);
    auto looped = b.add("Poke", 7, 1, 1, 1);
    testing::setPin(looped, "PARAM_PINS", 0, "VALUE", "3");
    b.wire(5, 0, 7, 0);
    auto sim = b.build();

    sim->step(0);
    EXPECT_EQ(out0(*sim, 4), 6); // the store reached the block behind the buffer
    EXPECT_EQ(out0(*sim, 7), 3);
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{0}), 0}));
    EXPECT_EQ(sim->outputValue(5, 0), (PinState{SimValue(std::int16_t{0}), 0}));
}

/// A simulator over ready modules, with the test behaviours and one thread ticking every
/// 100 ms unless given others.
std::unique_ptr<Simulator>
readySimulator(std::vector<std::unique_ptr<SimModule>> modules,
               std::shared_ptr<PlcMemory> memory = nullptr,
               const BehaviourRegistry* behaviours = &testing::testBehaviours(),
               std::vector<Simulator::Thread> threads = {{1, "Thread 1", 100.0}}) {
    SimServices services;
    services.profiles = &testing::oneThreadProfiles();
    services.behaviours = behaviours;
    return std::make_unique<Simulator>(std::move(modules), std::move(threads), std::move(memory),
                                       "One", 7.0, services);
}

std::unique_ptr<SimModule> readyModule(std::int64_t id, std::string type,
                                       std::vector<SimInput> inputs = {}, int outputs = 1) {
    SimModule::Setup setup;
    setup.id = id;
    setup.type = std::move(type);
    setup.thread = 1;
    setup.inputs = std::move(inputs);
    setup.outputTypes.assign(static_cast<std::size_t>(outputs), PinDataType::integer);
    return std::make_unique<SimModule>(std::move(setup), testing::testCatalog());
}

TEST(SimulatorCycleTest, AnEndlessCompiledLoopStopsAfterTheVisitLimitEachTick) {
    std::vector<std::unique_ptr<SimModule>> modules;
    modules.push_back(readyModule(1, "Tally"));
    modules.push_back(readyModule(2, "Jump", {}, 0));
    modules.back()->jump = SimJump{SimJump::Kind::always, 0, {}, std::nullopt, 0};
    auto sim = readySimulator(std::move(modules));

    // Every second visit runs the counter; the next tick starts again at the top.
    sim->step(0);
    EXPECT_EQ(sim->module(1)->state.get("n"), 50000);
    sim->step(101);
    EXPECT_EQ(sim->module(1)->state.get("n"), 100000);
}

TEST(SimulatorCycleTest, ARunOfSettledBlocksIsEnteredWhereAJumpLandsAndCutWhereTheLimitFalls) {
    // Five adders, each adding 1 to its own output and so settled, one run, before a jump back
    // into them; the visit limit falls inside the run.
    constexpr int adders = 5;
    constexpr int limit = 100000;
    struct Case {
        std::size_t target;
        std::vector<int> counts;
    };
    // Back to the top, a round is six visits: the limit falls four adders into one. Back to
    // the third adder, after a first round of six, a round is four: the limit falls two in.
    std::vector<int> fromTop(adders, limit / 6);
    std::fill(fromTop.begin(), fromTop.begin() + limit % 6, limit / 6 + 1);
    const Case cases[] = {
        {0, fromTop},
        {2, {1, 1, 1 + (limit - 6) / 4 + 1, 1 + (limit - 6) / 4 + 1, 1 + (limit - 6) / 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<SimModule>> modules;
        for (int k = 1; k <= adders; ++k) {
            modules.push_back(
                readyModule(k, "IAdd",
                            {SimInput{"X1", PinDataType::integer, SimWire{k, 0}},
                             SimInput{"X2", PinDataType::integer, SimValue(std::int16_t{1})}}));
        }
        modules.push_back(readyModule(adders + 1, "Jump", {}, 0));
        modules.back()->jump = SimJump{SimJump::Kind::always, c.target, {}, std::nullopt, 0};
        auto sim = readySimulator(std::move(modules), nullptr, &BehaviourRegistry::shared());

        std::vector<SimModule*> placed;
        for (const auto& module : sim->modules()) {
            placed.push_back(module.get());
        }
        ASSERT_EQ(KernelTable(placed).block(0)->runLength, adders);

        sim->step(0);
        std::vector<int> counts;
        for (int k = 1; k <= adders; ++k) {
            counts.push_back(out0(*sim, k));
        }
        EXPECT_EQ(counts, c.counts) << "back to " << c.target;
    }
}

// Were a run to reach into the next thread, the slow thread's blocks would step on every turn
// of the fast one.
TEST(SimulatorCycleTest, SettledBlocksOfEachThreadRunAtTheirOwnThreadsPeriod) {
    // Three adders in each thread, each adding 1 to its own output and so settled.
    constexpr int adders = 3;
    std::vector<std::unique_ptr<SimModule>> modules;
    for (int k = 1; k <= 2 * adders; ++k) {
        modules.push_back(
            readyModule(k, "IAdd",
                        {SimInput{"X1", PinDataType::integer, SimWire{k, 0}},
                         SimInput{"X2", PinDataType::integer, SimValue(std::int16_t{1})}}));
        modules.back()->thread = k <= adders ? 1 : 2;
    }
    auto sim = readySimulator(std::move(modules), nullptr, &BehaviourRegistry::shared(),
                              {{1, "Fast", 100.0}, {2, "Slow", 1000.0}});
    std::vector<SimModule*> placed;
    for (const auto& module : sim->modules()) {
        placed.push_back(module.get());
    }
    ASSERT_GT(KernelTable(placed).block(0)->runLength, 1) << "the adders run as runs";

    // Eleven ticks 101 ms apart: the fast thread runs in each, the slow one in the first and
    // the last.
    for (int k = 0; k <= 10; ++k) {
        sim->step(101.0 * k);
    }
    for (int k = 1; k <= 2 * adders; ++k) {
        EXPECT_EQ(out0(*sim, k), k <= adders ? 11 : 2) << "adder " << k;
    }
}

TEST(SimulatorCycleTest, VariablesFeedInputsAndReceiveMirroredOutputs) {
    auto memory = std::make_shared<PlcMemory>();
    memory->write(VarRef::intWord(3), SimValue(std::int16_t{41}));
    std::vector<std::unique_ptr<SimModule>> modules;
    SimInput fromRam{"X", PinDataType::integer, VarRef::intWord(3)};
    modules.push_back(readyModule(1, "Inc", {fromRam}));
    modules.back()->outputRefs = {VarRef::intWord(4)};
    auto sim = readySimulator(std::move(modules), memory);

    sim->step(0);
    EXPECT_EQ(memory->read(VarRef::intWord(4)), SimValue(std::int16_t{42}));
    // Without a memory the same input reads the zero of its type.
    std::vector<std::unique_ptr<SimModule>> alone;
    alone.push_back(readyModule(1, "Inc", {fromRam}));
    auto without = readySimulator(std::move(alone));
    without->step(0);
    EXPECT_EQ(out0(*without, 1), 1);
}

TEST(SimulatorCycleTest, WiredInputsReadTheirDriversOutputOrTheZeroOfTheirType) {
    struct Case {
        const char* what;
        SimWire wire;
        std::int16_t expected;
    };
    // Module 1 has no behaviour and two outputs; output 1 is forced to 7, and Inc adds one.
    const Case cases[] = {{"existing output", {1, 1}, 8},
                          {"output past the driver's last", {1, 2}, 1},
                          {"negative output", {1, -1}, 1},
                          {"missing module", {9, 0}, 1}};
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<SimModule>> modules;
        modules.push_back(readyModule(1, "Inert", {}, 2));
        modules.push_back(readyModule(2, "Inc", {SimInput{"X", PinDataType::integer, c.wire}}));
        auto sim = readySimulator(std::move(modules));
        sim->setUserValue(1, 1, SimValue(std::int16_t{7}));
        sim->step(0);
        EXPECT_EQ(out0(*sim, 2), c.expected) << c.what;
        // A reset rewrites the outputs in place, so the wire still reads the forced value.
        sim->reset();
        sim->step(0);
        EXPECT_EQ(out0(*sim, 2), c.expected) << c.what << ", after a reset";
    }
}

} // namespace
} // namespace tarvik
