/*
 * Drives a Breadboard through time against a test simulator and checks how its RC circuits charge,
 * hold, discharge and reach the simulator's inputs. The Rig joins the two: the board asks its
 * target for a snapshot, whose output levels come from the test, and writes readings back through
 * the target's perform call. Tests use step to pass a snapshot and a duration directly, or tick to
 * let the board work out the duration from clock times. Clearing the Rig's running flag makes the
 * snapshot empty, which the board sees as a stopped simulation.
 */
#include "breadboard/Breadboard.h"

#include "core/breadboard/BoardSimFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testing::BoardSim;

/// A board target over a test simulator whose snapshot a test can take away.
struct Rig {
    // The snapshot function keeps a pointer to this Rig, so a Rig must stay where it was made and
    // not be copied or moved. The board is declared after the simulator and the outputs, and is
    // therefore destroyed before them.
    Rig() {
        BoardTarget target;
        target.snapshot = [this]() -> std::optional<VirtualBoard::Snapshot> {
            if (!running) {
                return std::nullopt;
            }
            VirtualBoard::Snapshot snap = sim.snapshot();
            // Replaces the simulator's own outputs, so a test sets pin levels directly without
            // running a program.
            snap.dout = dout;
            return snap;
        };
        target.perform = sim.perform();
        target.pinout = BoardPinout::braxoP();
        target.braxo = true;
        board.start(target, true);
    }

    /// One RC circuit charged by output 0 (10 kΩ, 100 µF: tau 1 s), measured on input 3.
    const RcCircuit& circuit() {
        // The circuit is made on first use, so a test that needs one has to call this, or volts,
        // before stepping. The returned reference points into the board's list; take a copy before
        // changing it and handing it to setCircuits.
        if (board.circuits().empty()) {
            RcCircuit rc = RcCircuit::make();
            rc.capacitor = 0;
            board.setCircuits({rc});
        }
        return board.circuits().front();
    }
    // Throws if the circuit has no voltage yet or the board has cleared its voltages; tests that
    // expect an empty board look at the map itself.
    double volts() { return board.volts().at(circuit().id); }

    BoardSim sim;
    // All 20 outputs start absent, which the board treats differently from a low level: an absent
    // output neither charges nor discharges.
    std::vector<std::optional<bool>> dout = std::vector<std::optional<bool>>(20);
    bool running = true;
    Breadboard board;
    Breadboard::Clock::time_point now = Breadboard::Clock::now();
};

// Each case takes one step of 0.04 s. With a single output, low pulls the capacitor down through
// the same resistor. With a separate discharge output, a low level disconnects that path, so both
// off holds the voltage. Both on puts two equal resistors between 5 V and 0 V: the target is 2.5 V
// and tau is halved, giving the exponent 0.04 / 0.5 = 0.08.
TEST(BreadboardTickTest, AStepChargesTowardsTheDrivingLevel) {
    const struct {
        const char* what;
        std::optional<bool> charge;
        std::optional<bool> discharge;
        bool hasDischarge;
        double from;
        double to;
    } cases[] = {
        {"charging", true, {}, false, 0, 5 * (1 - std::exp(-0.04))},
        {"charge output off", false, {}, false, 4, 4 * std::exp(-0.04)},
        {"charge output absent", {}, {}, false, 4, 4},
        {"both off", false, false, true, 3, 3},
        {"both on", true, true, true, 0, 2.5 * (1 - std::exp(-0.08))},
        {"discharging", false, true, true, 4, 4 * std::exp(-0.04)},
    };
    for (const auto& c : cases) {
        Rig rig;
        RcCircuit rc = rig.circuit();
        if (c.hasDischarge) {
            rc.discharge = 1;
        }
        rig.board.setCircuits({rc});
        rig.dout[0] = c.charge;
        rig.dout[1] = c.discharge;
        rig.board.step(*rig.board.target()->snapshot(), 0); // records the start voltage
        if (c.from != 0) {
            rig.board.discharge(rc.id);
            // Charged from 0 V by a single driver up to the start voltage.
            const double tau = rc.tau();
            auto snap = *rig.board.target()->snapshot();
            snap.dout[0] = true;
            snap.dout[1] = false;
            // Solves the charging curve for time. With tau 1 s, reaching 4 V takes -ln(0.2) =
            // 1.609 s and reaching 3 V takes 0.916 s.
            const double needed = -tau * std::log(1 - c.from / 5);
            rig.board.step(snap, needed);
        }
        // Stops here if the start voltage is off, since the check after the step would then say
        // nothing.
        ASSERT_NEAR(rig.volts(), c.from, 1e-9) << c.what;
        rig.board.step(*rig.board.target()->snapshot(), 0.04);
        EXPECT_NEAR(rig.volts(), c.to, 1e-9) << c.what;
    }
}

TEST(BreadboardTickTest, TicksStepByTheGapCutToHalfASecond) {
    Rig rig;
    rig.circuit();
    rig.dout[0] = true;
    rig.board.tick(rig.now);
    // Empties the capacitor again so that the next reading depends only on the gap between the
    // ticks: 5 × (1 - e^-0.04) = 0.196 V after 40 ms.
    rig.board.discharge(rig.circuit().id);
    rig.board.tick(rig.now + 40ms);
    EXPECT_NEAR(rig.volts(), 0.196, 0.0005);
    rig.board.discharge(rig.circuit().id);
    // The gap is 3 s, which uncut would charge to 4.75 V. Cut to 0.5 s it gives 1.97 V.
    rig.board.tick(rig.now + 3040ms);
    EXPECT_NEAR(rig.volts(), 5 * (1 - std::exp(-0.5)), 1e-9);
    const double held = rig.volts();
    rig.board.tick(rig.now); // the clock went back: nothing advances
    EXPECT_EQ(rig.volts(), held);
    // The written value reaches analog input 3 on the 0-100 scale.
    EXPECT_EQ(rig.sim.sim->analogInput(3), rig.board.analogValue(held));
}

TEST(BreadboardTickTest, AStoppedSimulationStartsEveryCapacitorFromZero) {
    Rig rig;
    rig.circuit();
    // Both models run side by side: the RC circuit list on output 0, and the loaded example
    // layout, whose results appear in componentVolts. A stop has to clear both.
    rig.board.loadRCExample();
    rig.dout[0] = true;
    rig.dout[4] = true;
    for (int i = 1; i <= 5; ++i) {
        rig.board.tick(rig.now + i * 40ms);
    }
    EXPECT_GT(rig.volts(), 0);
    EXPECT_FALSE(rig.board.circuit().componentVolts.empty());
    rig.running = false;
    rig.board.tick(rig.now + 240ms);
    EXPECT_TRUE(rig.board.volts().empty());
    EXPECT_TRUE(rig.board.circuit().componentVolts.empty());
    rig.board.stop();
    EXPECT_FALSE(rig.board.isTicking());
    EXPECT_FALSE(rig.board.target());
    rig.board.tick(rig.now + 280ms); // detached: nothing happens
    EXPECT_TRUE(rig.board.volts().empty());
}

// The board writes the digital input only while the snapshot disagrees with it. The first step
// writes, the second finds the value already there and writes nothing, and a snapshot with the
// input missing brings another write. The counter goes up by exactly one because the analog input
// 99 causes no write.
TEST(BreadboardTickTest, ADigitalInputIsWrittenUntilTheSnapshotShowsIt) {
    Rig rig;
    RcCircuit rc = rig.circuit();
    rc.measure = 99; // beyond the analog inputs: the voltage still runs
    rc.digital = 6;
    rig.board.setCircuits({rc});
    rig.dout[0] = true;
    int performs = rig.sim.performs;
    rig.board.step(*rig.board.target()->snapshot(), 1.0);
    EXPECT_EQ(rig.sim.performs, performs + 1);
    EXPECT_EQ(rig.sim.sim->digitalInputs()[6], true); // 3.16 V is high
    performs = rig.sim.performs;
    rig.board.step(*rig.board.target()->snapshot(), 0.04);
    EXPECT_EQ(rig.sim.performs, performs);
    auto blank = *rig.board.target()->snapshot();
    blank.di[6].reset();
    rig.board.step(blank, 0.04);
    EXPECT_EQ(rig.sim.performs, performs + 1);
}

// An output counts as available when the snapshot has a level for it, even a low one, so output 2
// is offered although it is false. Once all available outputs are taken, the third circuit falls
// back to output 0, and its measuring input is the lowest one not in use.
TEST(BreadboardTickTest, NewCircuitsTakeFreePinsUpToThree) {
    Breadboard board;
    board.addCircuit(std::nullopt);
    EXPECT_EQ(board.circuits()[0].charge, 0);
    EXPECT_EQ(board.circuits()[0].measure, 3);
    EXPECT_EQ(board.circuits()[0].capacitor, 0);
    VirtualBoard::Snapshot snap;
    snap.dout[0] = true;
    snap.dout[2] = false;
    snap.ai[3] = 0;
    board.addCircuit(snap);
    EXPECT_EQ(board.circuits()[1].charge, 2);
    EXPECT_EQ(board.circuits()[1].measure, 0); // 3 is taken and no other input is read
    EXPECT_EQ(board.circuits()[1].capacitor, 1);
    board.addCircuit(snap);
    EXPECT_EQ(board.circuits()[2].charge, 0);
    EXPECT_EQ(board.circuits()[2].measure, 1);
    // Kept as a copy so that it can be compared after the fourth attempt, and so the id outlives
    // the removal below.
    const std::vector<RcCircuit> three = board.circuits();
    board.addCircuit(snap);
    EXPECT_EQ(board.circuits(), three);
    EXPECT_NEAR(three[1].tau(), 4.7, 1e-12);
    board.removeCircuit(three[1].id);
    EXPECT_EQ(board.circuits().size(), 2u);
}

} // namespace
} // namespace tarvik
