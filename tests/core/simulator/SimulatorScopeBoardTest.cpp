/*
 * Attaches a scope capture to a simulated board as its probe and checks that a step which runs a
 * thread adds one sample per source, stamped with that step's time, while a step with nothing due
 * adds none.
 */
#include "simulator/SimulatorScopeBoard.h"

#include "BoardRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvik::testing {
namespace {

TEST(SimulatorScopeBoardTest, RecorderSamplesTheRunningBoardAfterEveryTickThatRan) {
    BoardRig rig;
    rig.add("8xDO", 1, {{"En", on}, {"DO3", on}});
    rig.add("8xDI", 2, {}, {"DI0"});
    rig.add("8xAI", 3, {}, {"AI0", "AI1", "AI2"});
    Simulator& sim = rig.sim();
    ScopeCapture capture;
    capture.setSources({ScopeSource::digitalOut(3), ScopeSource::digitalIn(0),
                        ScopeSource::analogIn(2), ScopeSource::digitalOut(4)});
    capture.setActive(true);
    sim.setProbe(SimulatorScopeBoard::recorder(capture));

    sim.setDigitalInput(0, true);
    sim.setAnalogInput(2, 512);
    ASSERT_TRUE(sim.step(100));
    EXPECT_FALSE(sim.step(105)) << "no thread due: no sample";
    sim.setAnalogInput(2, -7);
    ASSERT_TRUE(sim.step(200));

    // Rows follow the order given to setSources, not channel numbers, so values[2] is analog input
    // 2 over both ticks.
    EXPECT_EQ(capture.times(), (std::vector<double>{100, 200}));
    const auto& values = capture.values();
    EXPECT_EQ(values[0], (std::vector<double>{1, 1}));
    EXPECT_EQ(values[1], (std::vector<double>{1, 1}));
    EXPECT_EQ(values[2], (std::vector<double>{512, -7}));
    // NaN is unequal even to itself, so comparing vectors would fail here.
    EXPECT_TRUE(std::isnan(values[3][0])) << "an undriven output has no value";
}

} // namespace
} // namespace tarvik::testing
