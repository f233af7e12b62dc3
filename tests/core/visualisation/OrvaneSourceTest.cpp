/*
 * Runs one source interface against three backings: a simulator, a watched board on loopback and
 * the values of a LOGO monitor. Simulator writes take effect at once and are read back from the
 * simulator. Board writes go through a serial queue, so a test must drain the queue or stop the
 * source before it looks at the board's memory or at the last error. Writes to the LOGO source are
 * refused. The simulation and board tests share one small project whose document scales and limits
 * a single variable.
 */
#include "visualisation/OrvaneSource.h"

#include "catalog/BlockCatalog.h"
#include "comm/LogoLiveValues.h"
#include "comm/QbnUdpMaster.h"
#include "comm/WatchSession.h"
#include "core/comm/LogoProjectFixture.h"
#include "project/QvnProject.h"
#include "simulator/FakePlc.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/SerialQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <string>

namespace tarvik {
namespace {

using Kind = OrvaneWriteError::Kind;

// Blocks of the shipped catalog on one page: ids 1 IntVar, 2 BoolVar, 3 FloatVar, 4 LongVar,
// 5 8xDI, 6 Timer; the document limits IntVar 1 to -10 ... 10 shown as raw × 2 + 1.
class SourceProject {
public:
    // The order of this list fixes the block ids 1 to 6 that the tests use as bare numbers, so a
    // new type belongs at the end.
    SourceProject() {
        for (const char* type : {"IntVar", "BoolVar", "FloatVar", "LongVar", "8xDI", "Timer"}) {
            project.addModule(*BlockCatalog::shared().blockOfType(type), "List 1", {0, 0});
        }
        const std::string document =
            R"({"signals":[{"module":1,"pin":0,"min":-10,"max":10,"k":2,"q":1}]})";
        project.setOrvaneDocument(std::vector<std::uint8_t>(document.begin(), document.end()));
    }

    // Removes the whole document, so the scaling of IntVar 1 goes together with its limits and raw
    // values can be written. The tests call it before they create the source.
    void dropLimits() { project.setOrvaneDocument(std::nullopt); }

    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
};

class SimulationSourceTest : public ::testing::Test {
protected:
    // Each call builds a new simulator and replaces the fixture's pointer, so output() needs a
    // source() call first and reads the simulator of the latest one.
    std::shared_ptr<OrvaneSource> source(OrvaneConnection kind = OrvaneConnection::simulation()) {
        simulator = SimulatorBuilder::build(fixture.project, BlockCatalog::shared());
        return OrvaneSource::simulation(fixture.project, simulator, kind);
    }
    // Reads the raw value of pin 0 past the source, so a test can tell the stored number from the
    // shown one.
    SimValue output(std::int64_t module) { return simulator->outputValue(module, 0)->value; }

    SourceProject fixture;
    std::shared_ptr<Simulator> simulator;
};

TEST_F(SimulationSourceTest, WritesAreRoundedAndClampedIntoTheSignalsType) {
    fixture.dropLimits();
    const auto live = source();
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. 0.49999999999999994 must
    // give 0, which adding 0.5 and taking the floor would miss, since that sum rounds to 1.0 in a
    // double. Numbers beyond the type stop at its limits, and a bool is true for anything but 0,
    // so 0.4 is not rounded to false.
    const struct {
        std::int64_t module;
        double value;
        SimValue written;
    } cases[] = {
        {1, 40000, std::int16_t{32767}},
        {1, -1e300, std::int16_t{-32768}},
        {1, 2.5, std::int16_t{3}},
        {1, -2.5, std::int16_t{-3}},
        {1, 0.49999999999999994, std::int16_t{0}},
        {2, 0.4, true},
        {2, 0, false},
        {3, 1e300, std::numeric_limits<float>::max()},
        {3, 2.75, 2.75f},
        {4, 3e9, std::int32_t{2147483647}},
        {4, -7.5, std::int32_t{-8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live->write(OrvaneBinding(c.module, 0), c.value), std::nullopt) << c.value;
        EXPECT_EQ(output(c.module), c.written) << c.module << " " << c.value;
    }
}

TEST_F(SimulationSourceTest, ValuesAreShownScaledAndWritesScaledBackWithinTheLimits) {
    const auto live = source();
    const OrvaneBinding var(1, 0);
    EXPECT_EQ(live->write(var, 10), std::nullopt) << "a value equal to a limit is accepted";
    EXPECT_EQ(output(1), SimValue(std::int16_t{5})) << "(10 - 1) / 2 rounds to 5";
    // The raw 5 is shown as 5 × 2 + 1 = 11, above the limit of 10: limits hold for what is
    // written, not for what is displayed.
    EXPECT_EQ(live->value(var), 11);
    EXPECT_EQ(live->write(var, -10), std::nullopt);

    const auto refused = OrvaneWriteError::outOfRange(-10, 10);
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with both limits, so a check that only asks whether the value lies below
    // min or above max would let it through.
    for (const double bad : {10.5, -11.0, std::nan(""), inf, -inf}) {
        EXPECT_EQ(live->write(var, bad), refused) << bad;
    }
    EXPECT_EQ(live->value(OrvaneBinding(1, 0, "A")), std::nullopt) << "not a signal";
    // Block 99 does not exist and is left out of the result, so three bindings give two values.
    EXPECT_EQ(live->values({var, {6, 1}, {99, 0}}).size(), 2u);
}

TEST_F(SimulationSourceTest, OnlyVariablesAndBoardInputsAreWritableAndAStopRefusesTheRest) {
    const auto live = source();
    EXPECT_TRUE(live->isWritable(OrvaneBinding(5, 3))) << "a board input in a simulation";
    EXPECT_FALSE(live->isWritable(OrvaneBinding(6, 0)));
    EXPECT_EQ(live->write(OrvaneBinding(6, 0), 1), OrvaneWriteError::readOnly());

    live->press(OrvaneBinding(2, 0));
    EXPECT_EQ(output(2), SimValue(true));
    live->press(OrvaneBinding(6, 1));
    // The stop itself releases key 2, which is still held from the press above, so the output must
    // fall without a release() call.
    live->stop(true);
    EXPECT_EQ(output(2), SimValue(false)) << "a held key goes back to 0 at the stop";
    EXPECT_EQ(live->connection(), OrvaneConnection::disconnected("Zastaveno"));
    EXPECT_EQ(live->write(OrvaneBinding(2, 0), 1), OrvaneWriteError::notConnected());
    EXPECT_EQ(live->write(OrvaneBinding(6, 0), 1), OrvaneWriteError::readOnly())
        << "writability is checked before the stop";
}

TEST_F(SimulationSourceTest, KeysReleaseOnlyWhatWasPressedAndAKindHoldsForLife) {
    // The kind given at creation is only reported: this source calls itself disconnected, yet the
    // writes below still reach the simulator.
    const auto live = source(OrvaneConnection::disconnected("Simulace stojí"));
    const OrvaneBinding key(2, 0);
    EXPECT_EQ(live->release(key), std::nullopt);
    live->write(key, 1);
    EXPECT_EQ(live->release(key), std::nullopt) << "never pressed: nothing is written";
    EXPECT_EQ(output(2), SimValue(true));
    live->press(key);
    EXPECT_EQ(live->release(key), std::nullopt);
    EXPECT_EQ(output(2), SimValue(false));
    // A press writes the shown value 1, which goes through the signal's scaling like other writes.
    live->press(OrvaneBinding(1, 0));
    EXPECT_EQ(output(1), SimValue(std::int16_t{0})) << "(1 - 1) / 2";
    EXPECT_EQ(live->connection(), OrvaneConnection::disconnected("Simulace stojí"));
}

// A board on loopback running no program: its memory answers reads and takes writes.
class WatchedSourceTest : public ::testing::Test {
protected:
    // Only two variables get a place on the board: block 1 in word 2, and block 2 in bit 1 of word
    // 3. Four int words cover the indexes 0 to 3. The other blocks have no address, which the
    // refusal test relies on.
    WatchedSourceTest() {
        CompiledProgram program;
        program.intWords = 4;
        program.outputs[1][0] = VarRef::intWord(2);
        program.outputs[2][0] = VarRef::bitOf(3, 1);
        session = std::make_shared<WatchSession>(
            fixture.project, program,
            std::make_shared<QbnUdpMaster>("127.0.0.1", board.port(), 0, password, 1, 31, 2000));
    }

    std::shared_ptr<OrvaneSource> source() {
        // The clock seam reads the fixture's now at every call, so a test moves time by assigning
        // to it. The queue seam hands ownership to the source and keeps a bare pointer, which is
        // valid only while that source lives.
        OrvaneSource::Seams seams;
        seams.now = [this] { return now; };
        seams.queue = [this](std::string label) {
            auto made = std::make_unique<SerialQueue>(label);
            queue = made.get();
            return made;
        };
        return OrvaneSource::watching(fixture.project, session, seams);
    }
    std::int16_t boardWord(int index) {
        const auto bytes = board.memory()->readArea(510, index, 1);
        // Words arrive low byte first: the bytes 44 and 1 make 44 + 256 = 300. The cast brings
        // back the sign.
        return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    }

    static constexpr std::uint32_t password = 0x1234;
    SourceProject fixture;
    FakePlc board{0, password, 1, "Braxo-P"};
    std::shared_ptr<WatchSession> session;
    OrvaneSource::TimePoint now{};
    SerialQueue* queue = nullptr;
};

TEST_F(WatchedSourceTest, WritesTravelInOrderOnTheQueueAndStopWaitsForThem) {
    fixture.dropLimits();
    const auto live = source();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->label(), "tarvik.orvane.writes");
    EXPECT_FALSE(live->isWritable(OrvaneBinding(5, 0))) << "board inputs only in a simulation";

    std::promise<void> gate;
    // Blocks the serial queue, so both writes below are certain to be still waiting when the board
    // is read; otherwise that check would race with the worker. The future is shared because a
    // task held in a std::function must be copyable.
    queue->async([wait = gate.get_future().share()] { wait.wait(); });
    EXPECT_EQ(live->write(OrvaneBinding(1, 0), 120), std::nullopt);
    EXPECT_EQ(live->write(OrvaneBinding(1, 0), 121), std::nullopt);
    EXPECT_EQ(boardWord(2), 0) << "queued, not yet written";
    gate.set_value();
    // The gate has to be open before this call, since stop(true) waits for the queued writes and
    // would otherwise never return.
    live->stop(true);
    EXPECT_EQ(boardWord(2), 121) << "both written, the later last";
    EXPECT_EQ(live->lastWriteError(), std::nullopt);
}

TEST_F(WatchedSourceTest, ABoardRefusalIsNotedOnlyAsTheLastWriteError) {
    const auto live = source();
    EXPECT_EQ(live->write(OrvaneBinding(3, 0), 1.5), std::nullopt)
        << "the float variable has no place in the program, which only the board write learns";
    // An empty task run synchronously works as a barrier: the queue is serial, so the write queued
    // before it has finished and noted its error.
    queue->sync([] {});
    const auto error = live->lastWriteError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first, OrvaneBinding(3, 0));
    EXPECT_EQ(error->second, OrvaneWriteError::rejected());
}

TEST_F(WatchedSourceTest, TheBoardCountsAsGoneOnlyWhenItsLastAnswerIsOlderThanFiveSeconds) {
    const auto live = source();
    EXPECT_EQ(live->connection(), OrvaneConnection::disconnected("Čekám na první odpověď PLC"));
    ASSERT_TRUE(session->poll());
    const auto answered = *session->lastSuccess();
    // The test's clock is set relative to the real time of the answer. Exactly 5 seconds still
    // counts as connected, and 5001 milliseconds no longer does.
    now = answered + std::chrono::seconds(5);
    EXPECT_EQ(live->connection(), OrvaneConnection::plc());
    now = answered + std::chrono::milliseconds(5001);
    EXPECT_EQ(live->connection(), OrvaneConnection::disconnected("PLC neodpovídá"));
}

TEST(LogoSourceTest, ValuesComeFromTheMonitorStateAndEveryWriteIsRefused) {
    testing_support::LogoProject fixture;
    const QvnModule inputs = fixture.add("8xDI", "Vstupy");
    const QvnModule variable = fixture.add("IntVar", "Cil");
    const int di1 = fixture.pin(inputs, "DI1", true);
    auto values = std::make_shared<LogoLiveValues>(fixture.project);
    LogoMonitor::State state;
    state.connected = true;
    state.values = {{"I", {0, 1}}};
    values->update(state);

    const auto live = OrvaneSource::logo(fixture.project, values);
    EXPECT_EQ(live->value(OrvaneBinding(inputs.id(), di1)), 1);
    // An IntVar takes writes in a simulation, so this refusal comes from the LOGO source and not
    // from the kind of block.
    EXPECT_EQ(live->write(OrvaneBinding(variable.id(), 0), 3), OrvaneWriteError::readOnly());
    EXPECT_EQ(live->write(OrvaneBinding(inputs.id(), di1), 0), OrvaneWriteError::readOnly());
    EXPECT_EQ(live->connection(), OrvaneConnection::logo());
}

} // namespace
} // namespace tarvik
