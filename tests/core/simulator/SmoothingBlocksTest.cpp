/*
 * Runs the Ramp, Filter and Mean blocks one at a time, feeding their pins and checking the value
 * and error they put out. A block keeps its state between runs, so the order of feed and run calls
 * matters and later expectations in a test build on earlier ones. The expected numbers rest on
 * 16-bit integer arithmetic with truncating division.
 */
#include "FamilyRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

// Gathers one value per run without resetting the block, so a second call carries on where the
// first stopped. Errors are dropped here.
std::vector<int> outputsOver(FamilyRun& block, int runs, int output = 0) {
    std::vector<int> values;
    for (int i = 0; i < runs; ++i) {
        values.push_back(block.run().out(output).value.intValue());
    }
    return values;
}

TEST(SmoothingBlocksTest, RampStepsTowardItsTarget) {
    FamilyRun up("Ramp", {{"X", i16(100)}, {"SU", i16(30)}, {"SD", i16(7)}}, {intType});
    EXPECT_EQ(outputsOver(up, 5), (std::vector<int>{30, 60, 90, 100, 100}));
    // Coming down from 100, SD gives 93 and 86; the next step would reach 79, past the target, so
    // the output stops at 80.
    up.feed(0, i16(80));
    EXPECT_EQ(outputsOver(up, 4), (std::vector<int>{93, 86, 80, 80}));
    // Without a step for the direction the value stays.
    FamilyRun noStep("Ramp", {{"X", i16(-5)}, {"SU", i16(30)}}, {intType});
    EXPECT_EQ(outputsOver(noStep, 2), (std::vector<int>{0, 0}));
}

TEST(SmoothingBlocksTest, RampWrapsAndHoldsThroughAnError) {
    FamilyRun ramp("Ramp", {{"X", i16(32000)}, {"SU", i16(32000)}}, {intType});
    ramp.run();
    // 32000 + 1000 = 33000 wraps to 33000 - 65536 = -32536, which lies below the target and so is
    // not clamped to it.
    ramp.feed(0, i16(32700)).feed(1, i16(1000));
    EXPECT_EQ(ramp.run().out(0), (PinState{i16(-32536), 0}));
    ramp.feed(1, i16(1000), 6);
    EXPECT_EQ(ramp.run().out(0), (PinState{i16(-32536), 6}));
}

TEST(SmoothingBlocksTest, FilterReachesItsInputExactly) {
    FamilyRun filter("Filter", {{"X", i16(10)}, {"T", i16(4)}}, {intType});
    // The division by T carries its remainder to the next run: 10 / 4 adds 2 and leaves 2, then (8
    // + 2) / 4 adds 2 again. Without the carry the output would stall at 7, where 3 / 4 is 0.
    EXPECT_EQ(outputsOver(filter, 13),
              (std::vector<int>{2, 4, 6, 7, 7, 8, 9, 9, 9, 9, 10, 10, 10}));
    // Downward the remainder keeps the sign of the difference.
    filter.feed(0, i16(0));
    EXPECT_EQ(outputsOver(filter, 3), (std::vector<int>{8, 6, 4}));
}

TEST(SmoothingBlocksTest, FilterFaults) {
    struct Case {
        std::vector<TestPin> pins;
        PinState expected;
    };
    // A zero, missing or false T gives error 3, an error on X takes precedence over it, and a
    // negative T still divides: 10 / -2 = -5.
    const Case cases[] = {
        {{{"X", i16(10)}, {"T", i16(0)}}, {i16(0), 3}},
        {{{"X", i16(10)}}, {i16(0), 3}},
        {{{"X", i16(10)}, {"T", SimValue(false)}}, {i16(0), 3}},
        {{{"X", i16(10), 5}, {"T", i16(0)}}, {i16(0), 5}},
        {{{"X", i16(10)}, {"T", i16(-2)}}, {i16(-5), 0}},
    };
    for (const Case& c : cases) {
        FamilyRun filter("Filter", c.pins, {intType});
        EXPECT_EQ(filter.run().out(0), c.expected) << c.pins.size();
    }
}

FamilyRun meanBlock(const char* length, SimValue trigger, int outputs) {
    std::vector<XmlAttribute> attributes;
    if (length != nullptr) {
        attributes.emplace_back("BUFFER_LENGTH", length);
    }
    return FamilyRun("Mean", {{"Tr", trigger}, {"X", i16(0)}},
                     std::vector<PinDataType>(static_cast<std::size_t>(outputs), intType), {},
                     element(attributes));
}

TEST(SmoothingBlocksTest, MeanWindowLength) {
    struct Case {
        const char* length;
        int window;
    };
    // Text that is not a number or is too large falls back to 12, while numbers below 1 are raised
    // to 1.
    const Case cases[] = {{nullptr, 12}, {"abc", 12}, {"", 12}, {"99999999999999999999", 12},
                          {"3", 3},      {"+3", 3},   {"1", 1}, {"0", 1},
                          {"-4", 1}};
    for (const Case& c : cases) {
        FamilyRun mean = meanBlock(c.length, SimValue(true), 1);
        // Samples 1, 2, ... 20: the average of the last `window` of them.
        for (int i = 1; i <= 20; ++i) {
            mean.feed(1, i16(i)).run();
        }
        // For window 12 the samples 9 to 20 average (20 + 9) / 2 = 14, truncated from 14.5.
        const int expected = (20 + 20 - c.window + 1) / 2;
        EXPECT_EQ(mean.out(0), (PinState{i16(expected), 0})) << (c.length ? c.length : "none");
    }
}

TEST(SmoothingBlocksTest, MeanShowsSlotsAndAverage) {
    FamilyRun mean = meanBlock("3", SimValue(true), 5);
    mean.mark(3);
    mean.feed(1, i16(7)).run();
    // Empty slots show -32768 and stay out of the average; output 3 has no slot.
    EXPECT_EQ(mean.out(0), (PinState{i16(7), 0}));
    EXPECT_EQ(mean.out(1), (PinState{i16(-32768), 0}));
    EXPECT_EQ(mean.out(3), (PinState{i16(99), 9}));
    EXPECT_EQ(mean.out(4), (PinState{i16(7), 0}));
    mean.feed(1, i16(-2)).run();
    EXPECT_EQ(mean.out(4), (PinState{i16(2), 0}));
    // Tr false repeats the stored average; a sample error shows only on the average.
    mean.feed(0, SimValue(false)).feed(1, i16(100));
    EXPECT_EQ(mean.run().out(4), (PinState{i16(2), 0}));
    // The faulty sample is not stored: output 0 still shows -2, and the average stays (7 - 2) / 2
    // = 2.
    mean.feed(0, SimValue(true)).feed(1, i16(100), 4).run();
    EXPECT_EQ(mean.out(0), (PinState{i16(-2), 0}));
    EXPECT_EQ(mean.out(4), (PinState{i16(2), 4}));
    // A sample of -32768 counts as empty.
    mean.feed(1, i16(-32768)).run();
    EXPECT_EQ(mean.out(4), (PinState{i16(2), 0}));
}

TEST(SmoothingBlocksTest, MeanWithoutSamplesFollowsX) {
    FamilyRun mean = meanBlock(nullptr, SimValue(false), 1);
    mean.feed(1, i16(42));
    EXPECT_EQ(mean.run().out(0), (PinState{i16(42), 0}));
    mean.feed(0, SimValue(false), 8);
    EXPECT_EQ(mean.run().out(0), (PinState{i16(42), 8}));
}

TEST(SmoothingBlocksTest, MeanLengthChangeReadsOnlyTheFirstSlots) {
    FamilyRun mean = meanBlock("4", SimValue(true), 1);
    for (int v : {10, 20, 30, 40}) {
        mean.feed(1, i16(v)).run();
    }
    // The newest samples fill the first slots, so length 2 averages 40 and 30 even though Tr is
    // false and nothing new is sampled.
    mean.block().node->setAttribute("2", "BUFFER_LENGTH");
    mean.feed(0, SimValue(false));
    EXPECT_EQ(mean.run().out(0), (PinState{i16(35), 0}));
    // Grown again, the slots sampled earlier are still there.
    mean.block().node->setAttribute("5", "BUFFER_LENGTH");
    EXPECT_EQ(mean.run().out(0), (PinState{i16(25), 0}));
}

} // namespace
} // namespace tarvik
