/*
 * Feeds the comparison blocks typed inputs and checks each output together with its error code. A
 * BlockRun keeps its inputs and the block's state between runs, so the tests on errors and
 * hysteresis feed only what changes and depend on the order of their runs. Most tests drive a
 * single block directly, while the last one builds a simulator from the shipped catalog to check
 * that the pin labels match.
 */
#include "BlockRun.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

// For the plain comparators the three outputs mean greater, equal and less, in this order.
const std::vector<PinDataType> threeBools(3, boolType);

/// Outputs 0 to 2 as bools, each with the error code expected.
void expectOutputs(const BlockRun& block, std::array<bool, 3> values, std::uint8_t error,
                   const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(block.out(i), (PinState{SimValue(values[static_cast<std::size_t>(i)]), error}))
            << what << ", output " << i;
    }
}

TEST(ComparatorBlocksTest, ComparatorsCompareAtTheirWidth) {
    // At 16 bits 70000 wraps to 70000 - 65536 = 4464, so the two are equal here and differ only in
    // the wide block.
    BlockRun narrow("Comparator", {{"A", i32(70000)}, {"B", i16(4464)}}, threeBools);
    expectOutputs(narrow.run(), {false, true, false}, 0, "70000 as 4464");
    BlockRun wide("LComparator", {{"A", i32(70000)}, {"B", i16(4464)}}, threeBools);
    expectOutputs(wide.run(), {true, false, false}, 0, "70000 as itself");
    wide.feed(0, f32(-2.5)).feed(1, i16(-2)).run();
    expectOutputs(wide, {false, true, false}, 0, "-2.5 rounds to -2");
    BlockRun absent("Comparator", {{"B", i16(1)}}, threeBools);
    expectOutputs(absent.run(), {false, false, true}, 0, "absent A is 0");
}

TEST(ComparatorBlocksTest, AnInputErrorKeepsTheLastGoodComparison) {
    BlockRun block("Comparator", {{"A", i16(5)}, {"B", i16(2)}}, threeBools);
    block.run();
    // Comparing 0 with 9 would give less. The outputs stay at the result of 5 and 2 instead, and
    // only the error code changes.
    block.feed(0, i16(0), 3).feed(1, i16(9)).run();
    expectOutputs(block, {true, false, false}, 3, "A faulty");
    block.feed(0, i16(0)).run();
    expectOutputs(block, {false, false, true}, 0, "good again");
}

TEST(ComparatorBlocksTest, HysteresisKeepsTheSideItCameFrom) {
    struct Step {
        int a;
        std::array<bool, 3> outputs;
    };
    // The band is 95 to 105 with both ends inside. Output 1 tells that A is inside, and outputs 0
    // and 2 tell which side it last left by. So 103 after 106 sets 0 and 1, while 97 after 94 sets
    // 1 and 2.
    const Step steps[] = {
        {100, {false, true, false}}, // from state 0 inside the band
        {106, {true, false, false}}, {103, {true, true, false}}, {105, {true, true, false}},
        {94, {false, false, true}},  {97, {false, true, true}},  {95, {false, true, true}},
        {106, {true, false, false}},
    };
    BlockRun block("HystComparator", {{"A", i16(0)}, {"B", i16(100)}, {"HalfHyst", i16(5)}},
                   threeBools);
    for (const Step& step : steps) {
        block.feed(0, i16(step.a)).run();
        expectOutputs(block, step.outputs, 0, std::to_string(step.a).c_str());
    }
    // A of 0 lies far below the band, yet the faulty HalfHyst keeps both the outputs and the
    // stored side.
    block.feed(2, i16(5), 4).feed(0, i16(0)).run();
    expectOutputs(block, {true, false, false}, 4, "HalfHyst faulty");
    EXPECT_EQ(block.block().state.get("st"), 1);
}

TEST(ComparatorBlocksTest, HysteresisBoundsDoNotOverflowAt16Bits) {
    // The upper bound is 32768, which would wrap to -32768 at 16 bits and put A above the band.
    BlockRun block("HystComparator", {{"A", i16(32767)}, {"B", i16(32767)}, {"HalfHyst", i16(1)}},
                   threeBools);
    expectOutputs(block.run(), {false, true, false}, 0, "inside at the top");
    // The band runs from -65534 to 0. At 16 bits its lower bound would wrap to 2 and leave A below
    // it.
    block.feed(0, i16(-32768)).feed(1, i16(-32767)).feed(2, i16(32767)).run();
    expectOutputs(block, {false, true, false}, 0, "inside with the widest band");
}

TEST(ComparatorBlocksTest, RangesAreHalfOpenAndMayWrap) {
    struct Case {
        SimValue x;
        int l;
        int h;
        bool inside;
    };
    // L is inside and H is not. When L is above H the range wraps round: with 20 and 10, X is
    // inside from 20 up or below 10. Equal bounds hold nothing.
    const Case cases[] = {
        {i32(10), 10, 20, true},    {i32(20), 10, 20, false}, {i32(19), 10, 20, true},
        {i32(9), 10, 20, false},    {i32(5), 20, 10, true},   {i32(15), 20, 10, false},
        {i32(25), 20, 10, true},    {i32(10), 10, 10, false}, {i32(70000), 0, 20, false},
        {i32(70000), 20, 10, true}, {f32(9.5), 10, 20, true}, // 9.5 rounds to the even 10
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runOnce("InRange", {{"X", c.x}, {"L", i16(c.l)}, {"H", i16(c.h)}}, boolType),
                  (PinState{SimValue(c.inside), 0}))
            << c.x.description() << " in " << c.l << ".." << c.h;
    }
    // 15 is within the bounds, but an error on an input gives false with that error.
    BlockRun faulty("InRange", {{"X", i32(15)}, {"L", i16(10)}, {"H", i16(20), 5}}, {boolType});
    EXPECT_EQ(faulty.run().out(0), (PinState{SimValue(false), 5}));
}

TEST(ComparatorBlocksTest, MultipleCompareGivesThePositionOfTheFirstMatch) {
    struct Case {
        SimValue x;
        std::vector<TestPin> params;
        int position;
    };
    // Positions count from 1, and 0 means no match. Values are compared as integers, so true is 1,
    // 2.5 is 2 and -1.4 is -1. At 16 bits 65537 would become 1 and match the first parameter.
    const Case cases[] = {
        {i16(7), {{"C", i16(3)}, {"C", i16(7)}, {"C", i16(7)}}, 2},
        {SimValue(true), {{"C", i16(0)}, {"C", i16(1)}}, 2},
        {f32(2.5), {{"C", i16(2)}}, 1},
        {i32(65537), {{"C", i16(1)}, {"C", i32(65537)}}, 2}, // compared at 32 bits
        {i16(-1), {{"C", SimValue(true)}, {"C", f32(-1.4)}}, 2},
        {i16(4), {{"C", i16(3)}}, 0},
        {i16(4), {}, 0},
        // A parameter on a faulty wire is skipped.
        {i16(7), {{"C", i16(7), 4}, {"C", i16(7)}}, 2},
        // One on a board variable reads the memory (zero here).
        {i16(0), {{"C", i16(5)}, {"C", i16(9), 0, false, VarRef::intWord(3)}}, 2},
    };
    for (const Case& c : cases) {
        BlockRun block("MCompare", {{"X", c.x}}, {intType}, c.params);
        EXPECT_EQ(block.run().out(0), (PinState{i16(c.position), 0}))
            << c.x.description() << " among " << c.params.size();
    }
    // Unlike an error on a parameter, one on X is passed on and gives position 0, although the
    // parameter would match.
    BlockRun faulty("MCompare", {{"X", i16(7), 6}}, {intType}, {{"C", i16(7)}});
    EXPECT_EQ(faulty.run().out(0), (PinState{i16(0), 6}));
    BlockRun empty("MCompare", {}, {intType}, {{"C", i16(0)}});
    // Without an X the block leaves its output alone, so the marked 99 with error 9 is still there
    // after the run.
    empty.mark(0);
    EXPECT_EQ(empty.run().out(0), (PinState{i16(99), 9}));
}

TEST(ComparatorBlocksTest, ShippedBlocksReachTheirPinsByTheCatalogLabels) {
    struct Case {
        const char* type;
        std::vector<std::string> values;
        int output;
    };
    // Each case names the output its values must make true; for instance 103 lies within 5 of 100,
    // which is output 1.
    const Case cases[] = {
        {"Comparator", {"5", "2"}, 0},
        {"LComparator", {"2", "5"}, 2},
        {"HystComparator", {"103", "100", "5"}, 1},
        {"InRange", {"10", "10", "20"}, 0},
    };
    for (const Case& c : cases) {
        auto sim = runShipped(c.type, c.values);
        ASSERT_NE(sim, nullptr) << c.type;
        EXPECT_EQ(sim->outputValue(1, c.output), (PinState{SimValue(true), 0})) << c.type;
    }
}

} // namespace
} // namespace tarvik
