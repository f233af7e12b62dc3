/*
 * Runs the single-precision blocks from fixed inputs and compares the resulting value and error
 * code. The tables feed labelled pins to a single block through runOnce, which makes a fresh block
 * for each row, while BlockRun is used directly where an output is marked beforehand or an input
 * is fed again. Infinities and NaN count as ordinary results in most of these blocks, so error
 * codes appear just for faulty inputs and for the domain faults of FSqrt and FMod. The last test
 * goes through a whole simulator, where pins are found by catalog labels instead of labels written
 * here.
 */
#include "BlockRun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

constexpr float inf = std::numeric_limits<float>::infinity();

// The label follows the position, so the order of the values is the order in which a fold takes
// them.
std::vector<TestPin> data(std::vector<SimValue> values) {
    std::vector<TestPin> pins;
    for (std::size_t i = 0; i < values.size(); ++i) {
        pins.push_back({"X" + std::to_string(i), values[i]});
    }
    return pins;
}

std::uint32_t bitsOf(const PinState& state) {
    return std::bit_cast<std::uint32_t>(state.value.floatValue());
}

TEST(FloatBlocksTest, FoldsComputeInSinglePrecisionWithoutErrors) {
    struct Case {
        const char* type;
        std::vector<SimValue> ins;
        float expected;
    };
    // Folds run from left to right, with integers and booleans converted first: 12 / 2 / 3 gives
    // 2, and 5 + true gives 6. An empty FMul gives 0, not the neutral 1.
    const Case cases[] = {
        {"FDiv", {f32(1.0), f32(0.0)}, inf},
        {"FDiv", {f32(-1.0), f32(0.0)}, -inf},
        {"FDiv", {f32(1.0), f32(3.0)}, 1.0f / 3.0f},
        {"FDiv", {f32(12.0), i16(2), i32(3)}, 2.0f},
        {"FSub", {f32(5.0)}, 5.0f},
        {"FSub", {f32(5.0), f32(1.5), f32(0.5)}, 3.0f},
        {"FSub", {}, 0.0f},
        {"FAdd", {i16(5), SimValue(true)}, 6.0f},
        {"FAdd", {f32(16777216.0), f32(1.0)}, 16777216.0f}, // single precision drops the 1
        {"FMul", {f32(1.5), f32(4.0), i32(-2)}, -12.0f},
        {"FMul", {}, 0.0f},
        {"FAdd", {f32(inf), f32(1.0)}, inf},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runOnce(c.type, data(c.ins), floatType), (PinState{SimValue(c.expected), 0}))
            << c.type << " of " << c.ins.size() << " inputs";
    }
    // NaN compares unequal to everything, so 0 / 0 can't be a row of the table.
    EXPECT_TRUE(
        std::isnan(runOnce("FDiv", data({f32(0.0), f32(0.0)}), floatType).value.floatValue()));
}

TEST(FloatBlocksTest, AbsAndNegWorkOnTheSignBitAlone) {
    // A quiet NaN with the sign bit set and a low payload bit. Both blocks must clear the sign and
    // keep the payload, giving 0x7FC00001. FNeg of 0.0 must give -0.0, which computing 0 - x would
    // not.
    const float nan = std::bit_cast<float>(0xFFC00001u);
    EXPECT_EQ(bitsOf(runOnce("FAbs", data({f32(-0.0)}), floatType)), 0x00000000u);
    EXPECT_EQ(bitsOf(runOnce("FAbs", data({SimValue(nan)}), floatType)), 0x7FC00001u);
    EXPECT_EQ(bitsOf(runOnce("FNeg", data({f32(0.0)}), floatType)), 0x80000000u);
    EXPECT_EQ(bitsOf(runOnce("FNeg", data({SimValue(nan)}), floatType)), 0x7FC00001u);
    EXPECT_EQ(runOnce("FAbs", data({i16(-3)}), floatType), (PinState{f32(3.0), 0}));
    EXPECT_EQ(runOnce("FNeg", data({f32(2.5)}), floatType), (PinState{f32(-2.5), 0}));

    BlockRun empty("FNeg", {}, {floatType});
    // The marker is the value 99 with error 9. Finding it after the run shows that FNeg without an
    // input leaves its output unwritten.
    empty.mark(0);
    EXPECT_EQ(empty.run().out(0), (PinState{i16(99), 9}));
    BlockRun faulty("FAbs", data({f32(1.0)}), {floatType});
    EXPECT_EQ(faulty.feed(0, f32(1.0), 4).run().out(0), (PinState{f32(0.0), 4}));
}

TEST(FloatBlocksTest, FunctionsScaleTheirArgumentOrTheirResult) {
    struct Case {
        const char* type;
        std::vector<TestPin> ins;
        float expected;
    };
    // K multiplies the argument of FSin and FCos but the result of the others: 90 * 0.0174533 is
    // about 1.5708, whose sine is 1, while asin(1) * 57.29578 gives 90 and sqrt(16) * 2 gives 8.
    const Case cases[] = {
        {"FSin", {{"X", f32(90.0)}, {"K", f32(0.0174533)}}, 1.0f},
        {"FSin", {{"K", f32(2.0)}}, 0.0f},
        {"FCos", {{"X", f32(0.0)}}, 1.0f}, // K is 1 when absent
        {"FCos", {{"X", f32(180.0)}, {"K", f32(0.0174533)}}, -1.0f},
        {"FASin", {{"X", f32(1.0)}, {"K", f32(57.29578)}}, 90.0f},
        {"FACos", {{"X", f32(0.0)}, {"K", f32(57.29578)}}, 90.0f},
        {"FACos", {{"X", i16(1)}}, 0.0f},
        {"FSqrt", {{"X", f32(16.0)}, {"K", f32(2.0)}}, 8.0f},
        {"FSqrt", {{"X", i32(9)}}, 3.0f},
        {"FSqrt", {{"X", f32(-0.0)}}, -0.0f},
    };
    for (const Case& c : cases) {
        const PinState result = runOnce(c.type, c.ins, floatType);
        // The degree factors are rounded decimals, so exact equality would fail here.
        EXPECT_NEAR(result.value.floatValue(), c.expected, 1e-4) << c.type;
        EXPECT_EQ(result.value.type(), floatType) << c.type;
        EXPECT_EQ(result.error, 0) << c.type;
    }
    // An argument outside -1..1 gives NaN with code 0, unlike the negative root in the next test,
    // which raises a code.
    const PinState outside = runOnce("FASin", {{"X", f32(2.0)}}, floatType);
    EXPECT_TRUE(std::isnan(outside.value.floatValue()));
    EXPECT_EQ(outside.error, 0);
}

TEST(FloatBlocksTest, DomainFaultsRaiseCodeThree) {
    struct Case {
        const char* type;
        std::vector<TestPin> ins;
        PinState expected;
    };
    // A failed FSqrt gives a plain -1, not scaled by K. The remainder takes the sign of A: -7.5 by
    // 2 gives -1.5, and 7.5 by -2 gives 1.5. A divisor of 0.0000005 already counts as zero, while
    // 0.000002 still divides. With two faulty inputs the code of A, 8, wins over the 2 of B.
    const Case cases[] = {
        {"FSqrt", {{"X", f32(-4.0)}, {"K", f32(2.0)}}, {f32(-1.0), 3}},
        {"FMod", {{"A", f32(7.5)}, {"B", f32(2.0)}}, {f32(1.5), 0}},
        {"FMod", {{"A", f32(-7.5)}, {"B", f32(2.0)}}, {f32(-1.5), 0}},
        {"FMod", {{"A", f32(7.5)}, {"B", f32(-2.0)}}, {f32(1.5), 0}},
        {"FMod", {{"A", f32(7.5)}}, {f32(0.5), 0}}, // B is 1 when absent
        {"FMod", {}, {f32(0.0), 0}},
        {"FMod", {{"A", f32(7.5)}, {"B", f32(0.0000005)}}, {f32(0.0), 3}},
        {"FMod", {{"A", f32(7.5)}, {"B", f32(-0.0)}}, {f32(0.0), 3}},
        {"FMod", {{"A", f32(7.5)}, {"B", f32(0.000002)}}, {f32(7.5f - 0.000002f * 3750000.0f), 0}},
        // Input errors pass unchanged, before any domain check.
        {"FSqrt", {{"X", f32(-4.0), 6}}, {f32(0.0), 6}},
        {"FSin", {{"X", f32(1.0)}, {"K", f32(1.0), 7}}, {f32(0.0), 7}},
        {"FMod", {{"A", f32(1.0), 8}, {"B", f32(0.0), 2}}, {f32(0.0), 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runOnce(c.type, c.ins, floatType), c.expected) << c.type;
    }
}

TEST(FloatBlocksTest, ShippedBlocksReachTheirPinsByTheCatalogLabels) {
    struct Case {
        const char* type;
        std::vector<std::string> values;
        float expected;
    };
    // Values are given as text in pin order. The decimal comma is accepted, so "7,5" by 2 leaves
    // 1.5.
    const Case cases[] = {
        {"FMod", {"7,5", "2"}, 1.5f},
        {"FSqrt", {"16", "2"}, 8.0f},
        {"FASin", {"1", "57.29578"}, 90.0f},
        {"FDiv", {"1", "4"}, 0.25f},
    };
    for (const Case& c : cases) {
        auto sim = runShipped(c.type, c.values);
        // ASSERT ends the test here, because the next line dereferences the simulator.
        ASSERT_NE(sim, nullptr) << c.type;
        const PinState result = sim->outputValue(1, 0).value();
        EXPECT_NEAR(result.value.floatValue(), c.expected, 1e-4) << c.type;
        EXPECT_EQ(result.error, 0) << c.type;
    }
}

} // namespace
} // namespace tarvik
