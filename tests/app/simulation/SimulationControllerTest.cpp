/*
 * Checks the life of a simulation run: start, pause, resume, stop and the destruction of the
 * controller. The controller's loop runs on the Qt event loop but takes its time from a fake
 * clock, so a test advances the clock and then lets events run until the loop has acted on it.
 * Each step hands its time to the onSample sink, where the fixture collects it. The frame counter
 * tells when a redraw is due, and the simulator's own sample counter tells how many steps ran.
 */
#include "SimulationSupport.h"

#include "simulation/SimulationController.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;
using Status = SimulationController::Status;
using testing::moduleXml;

/// One variable block, whose behaviour runs on every thread pass; the threads of the school
/// board run every 50, 71 and 1000 ms.
QvnProject oneBlock(std::string_view cycleDelay = "") {
    QvnProject project = simulationProject(moduleXml(1, "IntVar", ""));
    // An empty text leaves the option out of the project, whereas "0" is written and asks for no
    // delay.
    if (!cycleDelay.empty()) {
        project.root()->append(
            XmlNode::make("APP_OPTIONS", {{"CYCLE_DELAY", std::string(cycleDelay)}}));
    }
    return project;
}

class SimulationControllerTest : public ::testing::Test {
protected:
    SimulationControllerTest() {
        sim.onSample = [this](Simulator&, double now) { samples.push_back(now); };
    }

    // The controller takes the clock when it is built, so the clock has to be declared before it.
    FakeClock clock;
    SimulationController sim{clock};
    std::vector<double> samples;
};

TEST_F(SimulationControllerTest, StepsByTheTimeSinceTheStartAndAResumedStepCountsThePause) {
    QvnProject project = oneBlock();
    sim.start(project);
    EXPECT_EQ(sim.status(), Status::running);
    const std::shared_ptr<Simulator> simulator = sim.simulator();
    ASSERT_TRUE(simulator);
    ASSERT_TRUE(eventually([&] { return !samples.empty(); })) << "the first step comes at once";
    EXPECT_EQ(samples, std::vector<double>{0.0});

    clock.advance(100ms);
    // Advancing the clock steps nothing by itself; the loop must first wake up and read it.
    ASSERT_TRUE(clockReadsMore(clock));
    EXPECT_EQ(samples, (std::vector<double>{0, 100}));

    sim.pause();
    EXPECT_EQ(sim.status(), Status::paused);
    clock.advance(1000ms);
    ASSERT_TRUE(clockReadsMore(clock));
    EXPECT_EQ(samples.size(), 2u) << "nothing steps while paused";

    sim.start(project);
    EXPECT_EQ(sim.status(), Status::running);
    EXPECT_EQ(sim.simulator(), simulator) << "resuming keeps the simulator and its states";
    // The step time counts from the first start: 100 ms before the pause, 1000 ms during it and 10
    // ms now give 1110.
    clock.advance(10ms);
    ASSERT_TRUE(clockReadsMore(clock));
    EXPECT_EQ(samples, (std::vector<double>{0, 100, 1110}));
}

TEST_F(SimulationControllerTest, WhilePausedTheFrameMovesEvery33MsAndNothingSteps) {
    QvnProject project = oneBlock();
    sim.start(project);
    ASSERT_TRUE(clockReadsMore(clock));
    EXPECT_EQ(sim.frame(), 0) << "no redraw before 33 ms";
    sim.pause();
    const std::int64_t steps = sim.simulator()->sample();

    // The second frame is due 33 ms after the first, so 32 ms leave the count at 1 and one more
    // makes it 2. The 100 ms after that add a single frame, not three: missed frames are not made
    // up.
    const struct {
        std::chrono::milliseconds advance;
        std::int64_t frame;
    } cases[] = {{33ms, 1}, {0ms, 1}, {32ms, 1}, {1ms, 2}, {100ms, 3}, {0ms, 3}};
    for (const auto& c : cases) {
        clock.advance(c.advance);
        ASSERT_TRUE(clockReadsMore(clock));
        EXPECT_EQ(sim.frame(), c.frame) << "after " << c.advance.count() << " ms more";
    }
    EXPECT_EQ(sim.simulator()->sample(), steps);
}

TEST_F(SimulationControllerTest, StartWhileRunningStartsNoSecondLoop) {
    // A loop that sleeps for minutes after its first step: a second loop would step at once.
    QvnProject project = oneBlock("600000");
    sim.start(project);
    // The first step has to be over before the second start, so that the count of 1 checked at the
    // end can only grow through another loop.
    ASSERT_TRUE(eventually([&] { return sim.simulator()->sample() == 1; }));
    const std::shared_ptr<Simulator> simulator = sim.simulator();
    sim.start(project);
    QTest::qWait(50);
    EXPECT_EQ(sim.simulator(), simulator);
    EXPECT_EQ(simulator->sample(), 1);
}

// Each stop adds one frame, whether the controller was stopped, running or paused, which gives the
// counts 1, 2 and 3. The signals, in contrast, stay silent when nothing changes.
TEST_F(SimulationControllerTest, StopBumpsTheFrameInEveryStateAndAnOldLoopNeverStepsAgain) {
    QSignalSpy statusSpy(&sim, &SimulationController::statusChanged);
    QSignalSpy simulatorSpy(&sim, &SimulationController::simulatorChanged);
    sim.stop();
    EXPECT_EQ(sim.frame(), 1);
    EXPECT_EQ(sim.status(), Status::stopped);
    EXPECT_FALSE(sim.simulator());
    EXPECT_EQ(statusSpy.count(), 0) << "an equal status announces nothing";
    EXPECT_EQ(simulatorSpy.count(), 0);

    QvnProject project = oneBlock();
    sim.start(project);
    const std::shared_ptr<Simulator> old = sim.simulator();
    ASSERT_TRUE(eventually([&] { return old->sample() > 0; }));
    // The project changes before the next start, which must read it anew.
    project.root()->child("MODULES")->append(
        XmlNode::make("MODULE", {{"ID", "2"}, {"GUID", "{unknown}"}, {"PAGE", "List 1"}}));
    sim.stop();
    EXPECT_EQ(sim.frame(), 2);
    EXPECT_FALSE(sim.simulator());
    const std::int64_t oldSteps = old->sample();

    // No events run between the stop and this start, so the old run's next cycle is still waiting
    // when the new run begins. Being in the running state again must not let that cycle step.
    sim.start(project);
    ASSERT_NE(sim.simulator(), old);
    EXPECT_EQ(sim.simulator()->modules().size(), 2u);
    const std::shared_ptr<Simulator> fresh = sim.simulator();
    // Several steps of the new run give the old cycle time to come up before its count is
    // compared.
    ASSERT_TRUE(eventually([&] { return fresh->sample() > 3; }));
    EXPECT_EQ(old->sample(), oldSteps) << "the cycle pending at the stop belongs to an ended run";

    sim.pause();
    sim.stop();
    EXPECT_EQ(sim.status(), Status::stopped);
    EXPECT_EQ(sim.frame(), 3);
}

TEST_F(SimulationControllerTest, AZeroCycleDelayStillYieldsToTheEventLoop) {
    sim.onSample = nullptr;
    QvnProject project = oneBlock("0");
    sim.start(project);
    bool timerRan = false;
    // The timer can fire only if the loop hands control back between its steps, even with no delay
    // to wait for.
    QTimer::singleShot(5ms, [&] { timerRan = true; });
    EXPECT_TRUE(eventually([&] { return timerRan; }));
    EXPECT_GT(sim.simulator()->sample(), 1) << "steps go on without a sample sink";
}

TEST_F(SimulationControllerTest, ASampleSinkThatStopsTheRunEndsTheLoop) {
    // The sink stops the run from inside a step, so the loop has to notice the stop after the sink
    // returns. With a zero delay, a loop that went on would soon show in the number of clock
    // reads.
    sim.onSample = [this](Simulator&, double) { sim.stop(); };
    QvnProject project = oneBlock("0");
    sim.start(project);
    ASSERT_TRUE(eventually([&] { return sim.status() == Status::stopped; }));
    const int reads = clock.reads;
    QTest::qWait(30);
    EXPECT_EQ(clock.reads, reads) << "no cycle runs after the stop";
}

TEST(SimulationControllerLifetimeTest, AControllerThatGoesAwayEndsItsLoopAndReleasesTheSimulator) {
    FakeClock clock;
    auto sim = std::make_unique<SimulationController>(clock);
    QvnProject project = oneBlock();
    sim->start(project);
    // A weak pointer keeps nothing alive, so it expires only when the controller and its pending
    // cycle have both let go of the simulator.
    std::weak_ptr<Simulator> simulator = sim->simulator();
    ASSERT_TRUE(clockReadsMore(clock));
    sim.reset();
    QTest::qWait(30);
    EXPECT_TRUE(simulator.expired());
}

} // namespace
} // namespace tarvik::test
