/*
 * Runs the heating blocks through FamilyRun, whose registry includes their family. CalibTransf and
 * Equitherm are checked as pure functions, with a new block for each row. Valve and WaterRegulator
 * keep a position or a decision between runs, so their tests feed one block repeatedly and the
 * order of the steps matters. The blocks also differ in how they treat a faulty input: they write
 * nothing, pass the code on with a zero, or hold what they had.
 */
#include "FamilyRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

// The first half of the list holds the X points and the second half the Y points in the same
// order, so {100, 0, 10, 20} means 100 to 10 and 0 to 20.
std::vector<TestPin> table(const std::vector<int>& points) {
    std::vector<TestPin> params;
    for (std::size_t i = 0; i < points.size(); ++i) {
        params.push_back({"P" + std::to_string(i), i16(points[i])});
    }
    return params;
}

TEST(HeatingBlocksTest, CalibTransfInterpolatesAlongFallingPoints) {
    struct Case {
        std::vector<int> points;
        int x;
        int y;
    };
    // For X 75 between 100 and 50 the result is 500 + 25 * 500 / 50 = 750. For 33 it is -1000 + 33
    // * 1007 / 100 = -667.69, expected as -668. In the rising rows 0 satisfies both end conditions
    // and gives 1000, so the test for the last Y comes before the one for the first.
    const Case cases[] = {
        {{100, 50, 0, 1000, 500, 0}, 75, 750},
        {{100, 50, 0, 1000, 500, 0}, 120, 1000},
        {{100, 50, 0, 1000, 500, 0}, 100, 1000},
        {{100, 50, 0, 1000, 500, 0}, 30, 300},
        {{100, 50, 0, 1000, 500, 0}, 0, 0},
        {{100, 50, 0, 1000, 500, 0}, -5, 0},
        {{100, 0, 7, -1000}, 33, -668},
        // Rising points: only the ends are reachable.
        {{0, 100, 0, 1000}, 50, 0},
        {{0, 100, 0, 1000}, 0, 1000},
        {{0, 100, 0, 1000}, -3, 1000},
        // X at or below every point gives the last Y, which with an odd count has no partner.
        {{50, 50, 1, 2}, 50, 2},
        {{100, 0, 10, 20, 30}, -1, 30},
        {{100, 0, 10, 20, 30}, 50, 15},
    };
    for (const Case& c : cases) {
        FamilyRun calib("CalibTransf", {{"X", i16(c.x)}}, {intType}, table(c.points));
        EXPECT_EQ(calib.run().out(0), (PinState{i16(c.y), 0}))
            << c.x << " over " << c.points.size() << " points";
    }
}

TEST(HeatingBlocksTest, CalibTransfWritesNothingOnAnError) {
    std::vector<TestPin> faulty = table({100, 0, 10, 20});
    faulty[3].error = 2;
    FamilyRun badTable("CalibTransf", {{"X", i16(5)}}, {intType}, faulty);
    FamilyRun badX("CalibTransf", {{"X", i16(5), 3}}, {intType}, table({100, 0, 10, 20}));
    // A single parameter can't form an X and Y pair, so it is treated like a faulty table.
    FamilyRun tooShort("CalibTransf", {{"X", i16(5)}}, {intType}, table({100}));
    for (FamilyRun* block : {&badTable, &badX, &tooShort}) {
        block->mark(0);
        // The marker survives with its own code 9: the input's error isn't passed on, unlike in
        // Equitherm below.
        EXPECT_EQ(block->run().out(0), (PinState{i16(99), 9}));
    }
}

TEST(HeatingBlocksTest, EquithermFollowsTheCurveBetweenItsPoints) {
    struct Case {
        int ax, ay, bx, by, outdoor, y;
    };
    // Outdoor 1 between (-15, 75) and (15, 35) gives 75 - 16 * 40 / 30 = 53.67, rounded to 54.
    // Swapping A and B changes nothing, and outside the two points the nearer Y holds. When AX
    // equals BX the slope would divide by zero, and AY is given instead.
    const Case cases[] = {
        {-15, 75, 15, 35, 0, 55}, {-15, 75, 15, 35, -20, 75}, {-15, 75, 15, 35, 20, 35},
        {15, 35, -15, 75, 0, 55}, {15, 35, -15, 75, -20, 75}, {15, 35, -15, 75, 20, 35},
        {-15, 75, 15, 35, 1, 54}, {5, 40, 5, 60, 9, 40},      {5, 40, 5, 60, 5, 40},
    };
    for (const Case& c : cases) {
        FamilyRun curve("Equitherm",
                        {{"OT", i16(c.outdoor)},
                         {"AX", i16(c.ax)},
                         {"AY", i16(c.ay)},
                         {"BX", i16(c.bx)},
                         {"BY", i16(c.by)}},
                        {intType});
        EXPECT_EQ(curve.run().out(0), (PinState{i16(c.y), 0}))
            << "A " << c.ax << " B " << c.bx << " OT " << c.outdoor;
    }
    FamilyRun faulty("Equitherm", {{"OT", i16(0)}, {"BY", i16(0), 7}}, {intType});
    EXPECT_EQ(faulty.run().out(0), (PinState{i16(0), 7}));
}

TEST(HeatingBlocksTest, ValveIntegratesBetweenItsLimits) {
    FamilyRun valve(
        "Valve",
        {{"Op", SimValue(true)}, {"Cl", SimValue(false)}, {"St", i16(10)}, {"Max", i16(100)}},
        {intType});
    // The position starts at 0 and moves by St on each run, so the tenth run reaches Max and the
    // last two show it held there.
    std::vector<int> positions;
    for (int i = 0; i < 12; ++i) {
        positions.push_back(valve.run().out(0).value.intValue());
    }
    EXPECT_EQ(positions, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
    valve.feed(0, SimValue(false)).feed(1, SimValue(true));
    // Ten runs bring the valve from 100 back to 0; the eleventh shows it stopping at the absent
    // Min, which counts as 0.
    for (int i = 0; i < 11; ++i) {
        valve.run();
    }
    EXPECT_EQ(valve.out(0), (PinState{i16(0), 0}));
    // An error leaves the position alone; both commands cancel out.
    valve.feed(0, SimValue(true), 5).run();
    EXPECT_EQ(valve.out(0), (PinState{i16(0), 0}));
    // Cl is still true from the earlier feed, so both commands are now on.
    valve.feed(0, SimValue(true)).feed(3, i16(100)).run();
    EXPECT_EQ(valve.out(0), (PinState{i16(0), 0}));
}

TEST(HeatingBlocksTest, ValveLimitsAndMarks) {
    struct Case {
        std::vector<TestPin> pins;
        int position;
    };
    // With Max 5 and Min 8 the first step to 10 ends at 8, so Min wins when the limits cross. The
    // fourth field of a pin is its inverting mark, which turns the false Op into an opening
    // command. A negative Min lets the position fall below 0.
    const Case cases[] = {
        // Without Max every positive position is clamped to 0.
        {{{"Op", SimValue(true)}, {"St", i16(10)}}, 0},
        {{{"Op", SimValue(true)}, {"St", i16(10)}, {"Max", i16(5)}, {"Min", i16(8)}}, 8},
        {{{"Op", SimValue(false), 0, true}, {"St", i16(10)}, {"Max", i16(50)}}, 10},
        {{{"Cl", SimValue(true)}, {"St", i16(10)}, {"Min", i16(-20)}}, -10},
    };
    for (const Case& c : cases) {
        FamilyRun valve("Valve", c.pins, {intType});
        EXPECT_EQ(valve.run().out(0), (PinState{i16(c.position), 0})) << c.position;
    }
}

TEST(HeatingBlocksTest, WaterRegulatorRaisesHoldsAndLowers) {
    struct Step {
        int t;
        bool cooling;
        bool out0;
        bool out1;
    };
    // ReqT 50, dead band 2, half hysteresis 1: raise below 47, lower above 53, off at 50.
    const Step steps[] = {
        {46, false, true, false},
        {48, false, true, false},
        {50, false, false, false},
        {48, false, false, false},
        {54, false, false, true},
        {52, false, false, true},
        {47, false, false, true},
        {46, false, true, false},
        {48, false, true, false},
        // Into cooling mode: the strip keeps nothing across the change.
        {48, true, false, false},
        {46, true, false, true},
        {48, true, false, true},
        {54, true, true, false},
    };
    // One regulator serves all steps, because its decision lives in the block between runs.
    FamilyRun regulator("WaterRegulator",
                        {{"T", i16(0)},
                         {"ReqT", i16(50)},
                         {"InsensBand", i16(2)},
                         {"HalfHyst", i16(1)},
                         {"Cooling", SimValue(false)}},
                        {boolType, boolType});
    int run = 0;
    for (const Step& s : steps) {
        regulator.feed(0, i16(s.t)).feed(4, SimValue(s.cooling)).run();
        EXPECT_EQ(regulator.out(0), (PinState{SimValue(s.out0), 0})) << "run " << run;
        EXPECT_EQ(regulator.out(1), (PinState{SimValue(s.out1), 0})) << "run " << run;
        ++run;
    }
    // An error shows the last decision with the code and changes nothing.
    regulator.feed(0, i16(46), 3).run();
    EXPECT_EQ(regulator.out(0), (PinState{SimValue(true), 3}));
    EXPECT_EQ(regulator.out(1), (PinState{SimValue(false), 3}));
    regulator.feed(0, i16(52)).run();
    EXPECT_EQ(regulator.out(0), (PinState{SimValue(true), 0}));
}

} // namespace
} // namespace tarvik
