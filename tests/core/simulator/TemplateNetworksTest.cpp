// The built-in templates materialised from a project and run by the simulator with every block
// family: each network behaves as its block promises.

#include "DeviceProject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::DeviceProject;
using testing::f32;

/// A template instance whose inputs are each wired from an inert variable block of the input's
/// type, so a test can change them from tick to tick; parameters are constants.
class TemplateRun {
public:
    TemplateRun(const char* name,
                const std::vector<std::pair<const char*, const char*>>& params = {}) {
        const BlockDef* def = testing::shippedCatalog().blockOfType(name);
        std::vector<std::string> inputs;
        for (const PinDef& pin : def != nullptr ? def->pins : std::vector<PinDef>{}) {
            if (pin.kind == PinKind::input) {
                inputs.push_back(pin.abbr);
                m_feeders.push_back(
                    p.add(pin.type == PinDataType::floating ? "FloatVar" : "BoolVar"));
            }
        }
        instance = p.addTemplate(name);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            p.wire(m_feeders[i], 0, instance, inputs[i]);
        }
        for (const auto& [label, value] : params) {
            p.preset(instance, label, value, true);
        }
    }

    /// Sets the inputs in order and runs one tick.
    TemplateRun& step(const std::vector<SimValue>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            p.sim().setUserValue(m_feeders[i], 0, values[i]);
        }
        p.tick();
        return *this;
    }
    SimValue out(int n) { return p.out(instance, n).value; }

    DeviceProject p;
    std::int64_t instance = 0;

private:
    std::vector<std::int64_t> m_feeders;
};

/// Runs a flip-flop through rows of its inputs (0 or 1), each with the Q expected after it;
/// nQ must always be its negation.
void runFlipFlop(const char* name, const std::vector<std::pair<std::vector<int>, bool>>& rows) {
    SCOPED_TRACE(name);
    TemplateRun run(name);
    ASSERT_EQ(run.p.sim().module(run.instance)->type, "Macro");
    int n = 0;
    for (const auto& [levels, q] : rows) {
        std::vector<SimValue> values;
        for (int level : levels) {
            values.push_back(SimValue(level != 0));
        }
        run.step(values);
        EXPECT_EQ(run.out(0), SimValue(q)) << "row " << n;
        EXPECT_EQ(run.out(1), SimValue(!q)) << "row " << n;
        ++n;
    }
}

TEST(TemplateNetworksTest, DFlipFlopTakesDOnTheRisingClockAndResetWins) {
    runFlipFlop("DFlipFlop", // D, C, R
                {{{1, 0, 0}, false},
                 {{1, 1, 0}, true}, // rising C takes D
                 {{0, 1, 0}, true}, // C held: D is not looked at
                 {{0, 0, 0}, true},
                 {{0, 1, 0}, false}, // rising C takes D = 0
                 {{1, 0, 1}, false},
                 {{1, 1, 1}, false}, // reset wins over the edge
                 {{1, 0, 0}, false},
                 {{1, 1, 0}, true},
                 {{1, 1, 1}, false}}); // reset without an edge
}

TEST(TemplateNetworksTest, JKFlipFlopSetsResetsAndTogglesOnTheRisingClock) {
    runFlipFlop("JKFlipFlop",          // J, K, C, R
                {{{1, 0, 1, 0}, true}, // J sets
                 {{0, 0, 0, 0}, true},
                 {{0, 0, 1, 0}, true}, // neither: holds
                 {{1, 1, 0, 0}, true},
                 {{1, 1, 1, 0}, false}, // both: toggles
                 {{1, 1, 0, 0}, false},
                 {{1, 1, 1, 0}, true}, // and toggles back
                 {{0, 1, 0, 0}, true},
                 {{0, 1, 1, 0}, false}, // K resets
                 {{1, 0, 0, 1}, false},
                 {{1, 0, 1, 1}, false}}); // reset wins over J
}

TEST(TemplateNetworksTest, TFlipFlopHalvesTheClockWhileTIsOn) {
    runFlipFlop("TFlipFlop", // T, C, R
                {{{1, 1, 0}, true},
                 {{1, 0, 0}, true},
                 {{1, 1, 0}, false},
                 {{1, 0, 0}, false},
                 {{0, 1, 0}, false}, // T off: the edge changes nothing
                 {{1, 0, 0}, false},
                 {{1, 1, 0}, true},
                 {{1, 0, 1}, false}});
}

TEST(TemplateNetworksTest, FLimiterKeepsXWithinItsParameters) {
    struct Case {
        double x;
        double y;
    };
    TemplateRun defaults("FLimiter");
    for (const Case& c : {Case{150, 100}, Case{-5, 0}, Case{42, 42}, Case{100, 100}}) {
        EXPECT_EQ(defaults.step({f32(c.x)}).out(0), f32(c.y)) << c.x;
    }
    TemplateRun set("FLimiter", {{"Min", "-2,5"}, {"Max", "7.5"}});
    for (const Case& c : {Case{8, 7.5}, Case{-3, -2.5}, Case{1.25, 1.25}}) {
        EXPECT_EQ(set.step({f32(c.x)}).out(0), f32(c.y)) << c.x;
    }
}

TEST(TemplateNetworksTest, PIDIntegratesWithinItsLimitsAndRstHoldsTheIntegralAtMin) {
    // Kp 1, Ki 1, Ts 1: with E = 30 the integral grows by 30 a cycle; the output is E plus
    // the integral, both limited to 10...100.
    TemplateRun pid("PID", {{"Ki", "1"}, {"Ts", "1"}, {"Min", "10"}, {"Max", "100"}});
    const auto cycle = [&](bool reset) {
        pid.step({f32(50), f32(20), SimValue(reset)});
        EXPECT_EQ(pid.out(1), f32(30)) << "E = SP - PV";
        return pid.out(0).floatValue();
    };
    std::vector<float> outputs;
    for (bool reset : {false, false, false, false, true, true, false}) {
        outputs.push_back(cycle(reset));
    }
    EXPECT_EQ(outputs, (std::vector<float>{60, 90, 100, 100, 40, 40, 70}));
}

TEST(TemplateNetworksTest, PIDActsAgainstTheChangeOfPV) {
    // Kd 2, Ts 0.5: PV rising by 5 takes 20 off in that cycle only.
    TemplateRun pid("PID",
                    {{"Kp", "0"}, {"Kd", "2"}, {"Ts", "0.5"}, {"Min", "-1000"}, {"Max", "1000"}});
    std::vector<float> outputs;
    for (double pv : {10.0, 10.0, 15.0, 15.0}) {
        outputs.push_back(pid.step({f32(0), f32(pv), SimValue(false)}).out(0).floatValue());
    }
    EXPECT_EQ(outputs, (std::vector<float>{-40, 0, -20, 0}));
}

TEST(TemplateNetworksTest, DiceRollsOneToSixWhileHodIsOnAndKeepsItsNumber) {
    TemplateRun dice("Dice");
    std::set<int> seen;
    for (int i = 0; i < 120; ++i) {
        const int y = dice.step({SimValue(true)}).out(0).intValue();
        EXPECT_GE(y, 1);
        EXPECT_LE(y, 6);
        seen.insert(y);
    }
    EXPECT_EQ(seen.size(), 6u) << "every face comes up while it rolls";
    const int thrown = dice.step({SimValue(false)}).out(0).intValue();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(dice.step({SimValue(false)}).out(0).intValue(), thrown);
    }
}

} // namespace
} // namespace tarvik
