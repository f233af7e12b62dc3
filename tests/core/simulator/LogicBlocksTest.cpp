/*
 * Runs small simulated programs built around one logic block and checks its outputs as a value
 * paired with an error code. placeGate lays out the common shape, a source as block 1 and the
 * block under test as block 2; some tests add a further source as block 3. Wires and attributes
 * belong to the project, so they are set before build(), while setUserValue acts on the built
 * simulator and must come before the run that reads the value.
 */
#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::ProjectBuilder;

/// A data input of a gate: its VALUE text and its inverted mark.
struct In {
    const char* value;
    bool inverted = false;
};

/// Block 2 of a type, enabled, with constant data inputs; block 1 is a source for wires.
QvnModule placeGate(ProjectBuilder& b, std::string_view type, const std::vector<In>& ins,
                    int outs = 1) {
    b.add("Src", 1, 0, 0, 4);
    // Input 0 is the enable, so data input i sits on pin i + 1: a gate with two data inputs gets
    // three pins.
    auto gate = b.add(type, 2, static_cast<int>(ins.size()) + 1, 0, outs);
    testing::setPin(gate, "IN_PINS", 0, "VALUE", "1");
    for (std::size_t i = 0; i < ins.size(); ++i) {
        const int pin = static_cast<int>(i) + 1;
        testing::setPin(gate, "IN_PINS", pin, "VALUE", ins[i].value);
        if (ins[i].inverted) {
            testing::setPin(gate, "IN_PINS", pin, "INVERTED", "True");
        }
    }
    return gate;
}

// Comparing the result with a PinState of code 0 also proves that the single run at time 0 raised
// no error.
std::optional<PinState> runGate(std::string_view type, const std::vector<In>& ins) {
    ProjectBuilder b;
    placeGate(b, type, ins);
    auto sim = b.build();
    sim->step(0);
    return sim->outputValue(2, 0);
}

TEST(LogicBlocksTest, GatesFoldTheirMarkedInputs) {
    struct Case {
        const char* type;
        std::vector<In> ins;
        bool q;
    };
    // An empty list gives the neutral value of the fold: true for And, false for Or. Xor is true
    // for an odd number of ones, so 1 with a marked 0 counts as two ones and gives false.
    const Case cases[] = {
        {"And", {{"1"}, {"0", true}}, true},
        {"And", {{"1"}, {"0"}}, false},
        {"And", {}, true},
        {"Or", {{"0"}, {"0"}}, false},
        {"Or", {{"0"}, {"1", true}, {"1"}}, true},
        {"Or", {}, false},
        {"Xor", {{"1"}, {"1"}, {"1"}}, true},
        {"Xor", {{"1"}, {"1"}}, false},
        {"Xor", {{"1"}, {"0", true}}, false},
        {"Not", {{"0"}}, true},
        {"Not", {{"0", true}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runGate(c.type, c.ins), (PinState{SimValue(c.q), 0}))
            << c.type << " with " << c.ins.size() << " inputs";
    }
}

TEST(LogicBlocksTest, NotOfFloatsUsesTheirTruth) {
    // NaN counts as true, so its negation is false, just as for a nonzero number.
    for (const auto& [value, q] :
         {std::pair{0.0f, true}, std::pair{std::numeric_limits<float>::quiet_NaN(), false}}) {
        ProjectBuilder b;
        placeGate(b, "Not", {{"0"}});
        b.wire(1, 3, 2, 1);
        auto sim = b.build();
        sim->setUserValue(1, 3, SimValue(value));
        sim->step(0);
        EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(q), 0})) << value;
    }
}

TEST(LogicBlocksTest, AnInputErrorFailsAGateUntilTheNextGoodRun) {
    ProjectBuilder b;
    placeGate(b, "Or", {{"1"}, {"1"}, {"0"}});
    // ORDER 0 lets this source run ahead of the gate, so its error arrives in the first step. The
    // other inputs are 1, so a false output shows that the error replaces the fold.
    b.add("Glitch", 3, 0, 0, 1).node->setAttribute("0", "ORDER");
    b.wire(3, 0, 2, 3);
    auto sim = b.build();
    sim->step(0);
    EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(false), 5}));
    // Once the source is clean again, the next run clears the code.
    sim->step(101);
    EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(true), 0}));
}

TEST(LogicBlocksTest, CopyPassesEachInputOnUnchanged) {
    ProjectBuilder b;
    // Three data inputs meet two outputs: input n goes to output n - 1, and the failing third
    // input must not put its code on either of them.
    auto copy = placeGate(b, "Copy", {{"0"}, {"0", true}, {"0"}}, 2);
    b.wire(1, 3, 2, 1);
    b.wire(1, 0, 2, 2);
    b.add("Fault", 3, 0, 0, 1).node->setAttribute("0", "ORDER");
    b.wire(3, 0, 2, 3); // a third input without an output of its own
    testing::setPin(copy, "OUT_PINS", 0, "TYPE", "B");
    auto sim = b.build();
    sim->setUserValue(1, 3, SimValue(2.5f));
    sim->step(0);
    // No conversion to the declared bool, and a marked bool is negated.
    EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(2.5f), 0}));
    EXPECT_EQ(sim->outputValue(2, 1), (PinState{SimValue(true), 0}));
}

TEST(LogicBlocksTest, YesForwardsAnInputError) {
    ProjectBuilder b;
    b.add("Fault", 1, 0, 0, 1);
    // Yes has no enable, so its data input is pin 0. The value 4 stays beside code 5, where a
    // failed Or falls back to false.
    b.add("Yes", 2, 1, 0, 1);
    b.wire(1, 0, 2, 0);
    auto sim = b.build();
    sim->step(0);
    EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(std::int16_t{4}), 5}));
}

/// An RS flip-flop (block 2) whose S and R come from the bool outputs of sources 1 and 3.
struct FlipFlop {
    explicit FlipFlop(std::optional<std::string> priority) {
        ProjectBuilder b;
        auto rs = placeGate(b, "RS", {{"0"}, {"0"}});
        b.add("Src", 3, 0, 0, 4).node->setAttribute("0", "ORDER");
        b.wire(1, 0, 2, 1);
        b.wire(3, 0, 2, 2);
        // Without a value the attribute is left out altogether, which is a case of its own beside
        // the texts that switch the priority off.
        if (priority) {
            rs.node->setAttribute(*priority, "PRIORITY_R");
        }
        sim = b.build();
    }

    // Runs thread 1 directly, without moving the time. The simulator lives on between calls, so
    // each call starts from the state the last one left.
    bool run(bool s, bool r) {
        sim->setUserValue(1, 0, SimValue(s));
        sim->setUserValue(3, 0, SimValue(r));
        sim->runThreadNow(1);
        return sim->outputValue(2, 0)->value.isTrue();
    }

    std::unique_ptr<Simulator> sim;
};

TEST(LogicBlocksTest, RsPriorityDecidesWhenSetAndResetMeet) {
    struct Case {
        std::optional<std::string> priority;
        bool q;
    };
    const Case cases[] = {
        {std::nullopt, true}, {"", true},      {"0", true},      {"False", true},
        {"1", false},         {"True", false}, {"false", false},
    };
    // A new flip-flop for each case keeps held state out of the result. Lower-case "false" counts
    // as on, unlike "False", so reset wins there.
    for (const Case& c : cases) {
        EXPECT_EQ(FlipFlop(c.priority).run(true, true), c.q) << c.priority.value_or("(none)");
    }
}

TEST(LogicBlocksTest, RsHoldsItsStateAcrossCyclesAndErrors) {
    FlipFlop rs(std::nullopt);
    EXPECT_TRUE(rs.run(true, false));
    // Several idle cycles tell a held state from a pulse that would last a single run.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(rs.run(false, false));
    }
    EXPECT_FALSE(rs.run(false, true));
    EXPECT_FALSE(rs.run(false, false));
    EXPECT_TRUE(rs.run(true, false));
}

TEST(LogicBlocksTest, RsShowsItsHeldStateWithAnInputError) {
    ProjectBuilder b;
    placeGate(b, "RS", {{"0"}, {"1"}});
    b.add("Fault", 3, 0, 0, 1).node->setAttribute("0", "ORDER");
    b.wire(3, 0, 2, 1);
    auto sim = b.build();
    // Seeds the held state with true. R is 1 and would reset it, so a true output shows that the
    // failed run left the state alone.
    sim->setUserValue(2, 0, SimValue(true));
    sim->step(0);
    EXPECT_EQ(sim->outputValue(2, 0), (PinState{SimValue(true), 5}));
}

} // namespace
} // namespace tarvik
