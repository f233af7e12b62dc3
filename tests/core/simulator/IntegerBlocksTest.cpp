/*
 * Checks the integer and bit blocks, chiefly at the edges of 16 and 32 bits, where results wrap
 * instead of raising an error. Tables of inputs go through runOnce, and BlockRun is used where a
 * block has several outputs, must be run again after a fault, or is expected to leave its output
 * alone. Inputs convert to the width the block works in before the operation, and several rows
 * depend on that cut. The last test repeats a few of the results through the simulator with pins
 * labelled by the catalog.
 */
#include "BlockRun.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

constexpr std::int32_t longMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t longMax = std::numeric_limits<std::int32_t>::max();

/// Data inputs labelled X0, X1 ... with these values.
std::vector<TestPin> data(std::vector<SimValue> values) {
    std::vector<TestPin> pins;
    for (std::size_t i = 0; i < values.size(); ++i) {
        pins.push_back({"X" + std::to_string(i), values[i]});
    }
    return pins;
}

// Shared by the fold tests and the test of missing operands; the latter leaves the expected value
// empty, since it compares with the marker instead.
struct Case {
    const char* type;
    std::vector<SimValue> ins;
    SimValue expected;
};

TEST(IntegerBlocksTest, FoldsAndOneOperandBlocksWrapAtTheirWidth) {
    // 30000 + 30000 = 60000, less 65536, is -5536 in 16 bits. Floats round to the nearest integer
    // with halves going to the even one: 2.5 gives 2, 3.5 gives 4, and 40000.7 gives 40001, which
    // wraps to -25535. Without inputs the AND folds give all ones, their neutral value. Negating
    // -32768 returns it unchanged, because 32768 doesn't fit.
    const Case cases[] = {
        {"IAdd", {i16(30000), i16(30000)}, i16(-5536)},
        {"LAdd", {i16(30000), i16(30000)}, i32(60000)},
        {"LAdd", {i32(longMax), i32(1)}, i32(longMin)},
        {"IAdd", {i32(65537), i16(1)}, i16(2)}, // a long counts by its low 16 bits
        {"IAdd", {f32(2.5), f32(3.5), f32(40000.7)}, i16(2 + 4 - 25535)},
        {"ISub", {i16(10), i16(3), i16(2)}, i16(5)},
        {"ISub", {i16(7)}, i16(7)},
        {"ISub", {i16(-32768), i16(1)}, i16(32767)},
        {"LSub", {}, i32(0)},
        {"IAnd", {}, i16(-1)},
        {"LAnd", {}, i32(-1)},
        {"IAnd", {i16(0x0F3C), i16(0x00FF)}, i16(0x003C)},
        {"IOr", {i16(0x0F), i16(0xF0), SimValue(true)}, i16(0xFF)},
        {"LXor", {i32(5), i32(3)}, i32(6)},
        {"IXor", {}, i16(0)},
        {"INot", {i16(0)}, i16(-1)},
        {"LNot", {i32(0x0F)}, i32(-16)},
        {"INeg", {i16(-32768)}, i16(-32768)},
        {"LNeg", {i32(longMin)}, i32(longMin)},
        {"IAbs", {i16(-32768)}, i16(-32768)},
        {"IAbs", {f32(-3.5)}, i16(4)},
        {"LAbs", {i32(-70000)}, i32(70000)},
        {"IInc", {i16(32767)}, i16(-32768)},
        {"LInc", {i32(longMax)}, i32(longMin)},
    };
    for (const Case& c : cases) {
        // The output is declared as int for the long blocks too, yet 60000 arrives whole: the
        // width comes from the block and not from the pin.
        EXPECT_EQ(runOnce(c.type, data(c.ins), intType), (PinState{c.expected, 0}))
            << c.type << " of " << c.ins.size() << " inputs";
    }
}

TEST(IntegerBlocksTest, AFoldFailsOnTheFirstFaultyInputUntilItIsGoodAgain) {
    for (const char* type : {"IAdd", "LOr", "Bits2Int"}) {
        BlockRun block(type, data({i16(1), i16(2), i16(3)}), {longType});
        // One bad input among good ones is enough to replace the whole result with 0 and its code.
        // The block is kept for a second run to show that the error doesn't stick.
        block.feed(2, i16(3), 5).run();
        EXPECT_EQ(block.out(0), (PinState{i32(0), 5})) << type;
        block.feed(2, i16(3)).run();
        EXPECT_EQ(block.out(0).error, 0) << type;
    }
}

TEST(IntegerBlocksTest, BlocksMissingTheirOperandsWriteNothing) {
    // IMul gets one operand of two and writes nothing. Div, by contrast, takes a missing B as 0
    // and reports a fault.
    const Case cases[] = {
        {"INeg", {}, {}},
        {"LInc", {}, {}},
        {"IMul", {i16(3)}, {}},
    };
    for (const Case& c : cases) {
        BlockRun block(c.type, data(c.ins), {longType});
        block.mark(0);
        EXPECT_EQ(block.run().out(0), (PinState{i16(99), 9})) << c.type;
    }
    BlockRun unpack("Int2Bits", {}, {boolType}, {}, false);
    unpack.mark(0);
    EXPECT_EQ(unpack.run().out(0), (PinState{i16(99), 9}));
}

TEST(IntegerBlocksTest, MultiplicationGivesTheFullLongProduct) {
    // Both factors are cut to 16 bits and then multiplied in 32, so the product can't overflow:
    // the largest is 32768 * 32768 = 1073741824. A factor of 65539 counts as 3, and 3 * -2 gives
    // -6.
    EXPECT_EQ(runOnce("IMul", {{"A", i16(300)}, {"B", i16(300)}}, longType),
              (PinState{i32(90000), 0}));
    EXPECT_EQ(runOnce("IMul", {{"A", i16(-32768)}, {"B", i16(-32768)}}, longType),
              (PinState{i32(1073741824), 0}));
    EXPECT_EQ(runOnce("IMul", {{"A", i32(65539)}, {"B", i16(-2)}}, longType),
              (PinState{i32(-6), 0}));
    // A is looked at first, so its 4 hides the 6 of B until A is good again.
    BlockRun faulty("IMul", {{"A", i16(1), 4}, {"B", i16(1), 6}}, {longType});
    EXPECT_EQ(faulty.run().out(0), (PinState{i32(0), 4}));
    faulty.feed(0, i16(1)).run();
    EXPECT_EQ(faulty.out(0), (PinState{i32(0), 6}));
}

TEST(IntegerBlocksTest, DivisionTruncatesTowardZero) {
    struct Division {
        std::vector<TestPin> ins;
        PinState q;
        PinState r;
    };
    // The remainder takes the sign of A, which keeps A = q * B + r: -3 * -2 + 1 = 7. The smallest
    // long divided by -1 has no 32-bit quotient, and C++ leaves that division undefined, so the
    // block needs its own answer: the same number with remainder 0. An input error goes before the
    // division fault, as the row with code 4 and B 0 shows.
    const Division cases[] = {
        {{{"A", i32(7)}, {"B", i16(-2)}}, {i32(-3), 0}, {i32(1), 0}},
        {{{"A", i32(-7)}, {"B", i16(2)}}, {i32(-3), 0}, {i32(-1), 0}},
        {{{"A", i32(100000)}, {"B", i16(7)}}, {i32(14285), 0}, {i32(5), 0}},
        {{{"A", i32(longMin)}, {"B", i16(-1)}}, {i32(longMin), 0}, {i32(0), 0}},
        // B counts by its low 16 bits: 65536 is a division by zero.
        {{{"A", i32(7)}, {"B", i32(65536)}}, {i32(0), 3}, {i32(0), 3}},
        {{{"A", i32(7)}}, {i32(0), 3}, {i32(0), 3}},
        {{{"A", i32(7), 4}, {"B", i16(0)}}, {i32(0), 4}, {i32(0), 4}},
        {{{"A", i32(7)}, {"B", i16(2), 6}}, {i32(0), 6}, {i32(0), 6}},
    };
    for (const Division& c : cases) {
        BlockRun block("Div", c.ins, {longType, longType});
        block.run();
        EXPECT_EQ(block.out(0), c.q) << c.ins.front().value.description();
        EXPECT_EQ(block.out(1), c.r) << c.ins.front().value.description();
    }
}

TEST(IntegerBlocksTest, LimitersClampWithTheLowerBoundFirst) {
    struct Limit {
        const char* type;
        SimValue x;
        SimValue max;
        SimValue min;
        SimValue expected;
    };
    // With Max 5 and Min 10, X 7 is below Min and becomes 10, while 12 passes Min and is then cut
    // to 5. ILimiter compares X at full width: 100000 cut to 16 bits would be -31072 and end at 0
    // instead of 1000. Its limits are cut, though, as 70000 - 65536 = 4464 shows.
    const Limit cases[] = {
        {"ILimiter", i32(100000), i16(1000), i16(0), i16(1000)},
        {"ILimiter", i16(-5), i16(1000), i16(0), i16(0)},
        {"ILimiter", i16(500), i16(1000), i16(0), i16(500)},
        {"ILimiter", i16(7), i16(5), i16(10), i16(10)}, // Min above Max
        {"ILimiter", i16(12), i16(5), i16(10), i16(5)},
        {"ILimiter", i16(5), i32(70000), i16(0), i16(5)}, // Max 70000 is 4464 in 16 bits
        {"LLimiter", i32(100000), i32(200000), i32(0), i32(100000)},
        {"LLimiter", i32(300000), i32(200000), i32(0), i32(200000)},
    };
    for (const Limit& c : cases) {
        EXPECT_EQ(runOnce(c.type, {{"X", c.x}, {"Max", c.max}, {"Min", c.min}}, intType),
                  (PinState{c.expected, 0}))
            << c.type << " " << c.x.description();
    }
    // Max is checked before Min, so 7 is reported and not 8.
    BlockRun faulty("LLimiter", {{"X", i32(1)}, {"Max", i32(1), 7}, {"Min", i32(0), 8}},
                    {longType});
    EXPECT_EQ(faulty.run().out(0), (PinState{i32(0), 7}));
}

TEST(IntegerBlocksTest, BitsUnpackWithTheSignRepeatedAndPackThroughTheirMarks) {
    // Two outputs more than the 16 bits of the value, to show what comes past bit 15: copies of
    // the sign. For -2 just bit 0 is clear; for 5, bit 2 is set and output 17 is false.
    std::vector<PinDataType> bits(18, boolType);
    BlockRun unpack("Int2Bits", {{"X", i16(-2)}}, bits, {}, false);
    unpack.run();
    EXPECT_EQ(unpack.out(0), (PinState{SimValue(false), 0}));
    for (int i = 1; i < 18; ++i) {
        EXPECT_EQ(unpack.out(i), (PinState{SimValue(true), 0})) << i;
    }
    unpack.feed(0, i16(5)).run();
    EXPECT_EQ(unpack.out(2).value, SimValue(true));
    EXPECT_EQ(unpack.out(17).value, SimValue(false));
    // A faulty input clears every output and puts the code on each, so no old bits remain visible.
    unpack.feed(0, i16(5), 4).run();
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(unpack.out(i), (PinState{SimValue(false), 4})) << i;
    }

    // The mark on X0 inverts its true to false, which leaves X1 alone to contribute 2.
    EXPECT_EQ(
        runOnce("Bits2Int", {{"X0", SimValue(true), 0, true}, {"X1", SimValue(true)}}, intType),
        (PinState{i16(2), 0}));
    // All pins share one label, so the bit number must come from the position. Bit 15 is the sign
    // and gives -32768.
    std::vector<TestPin> seventeen(17, TestPin{"B", SimValue(false)});
    seventeen[15].value = SimValue(true);
    seventeen[16].value = SimValue(true); // past bit 15: no effect
    EXPECT_EQ(runOnce("Bits2Int", seventeen, intType), (PinState{i16(-32768), 0}));
    EXPECT_EQ(runOnce("Bits2Int", {}, intType), (PinState{i16(0), 0}));
}

TEST(IntegerBlocksTest, ShiftCountsAndBitPositionsWrapModulo32) {
    struct Shift {
        const char* type;
        std::vector<TestPin> ins;
        std::int32_t expected;
    };
    // Counts keep their low five bits: 33 shifts by 1, and -1 shifts by 31. Sar copies the sign
    // in, while Ext fills with zeros, so -1 from bit 28 gives 15 even with Len 8. Len 33 wraps to
    // 1, but zero and negative lengths give 0. Ins clears the field before writing: zeros in bits
    // 4 to 7 of -1 give -1 - 240 = -241, and 5 placed at bit 8 of 0 gives 1280.
    const Shift cases[] = {
        {"Shl", {{"X", i32(1)}, {"B", i16(33)}}, 2},
        {"Shl", {{"X", i32(1)}, {"B", i16(-1)}}, longMin},
        {"Shl", {{"X", i32(3)}, {"B", f32(2.5)}}, 12},
        {"Shl", {{"X", i32(0x40000001)}, {"B", SimValue(true)}}, longMin + 2},
        {"Sar", {{"X", i32(-8)}, {"B", i16(1)}}, -4},
        {"Sar", {{"X", i32(longMin)}, {"B", i16(31)}}, -1},
        {"Sar", {{"X", i32(64)}, {"B", i16(32)}}, 64},
        {"Ext", {{"X", i32(0xF0)}, {"B", i16(4)}, {"Len", i16(4)}}, 15},
        {"Ext", {{"X", i32(-1)}, {"B", i16(28)}, {"Len", i16(8)}}, 15}, // zeros enter
        {"Ext", {{"X", i32(-1)}, {"B", i16(0)}, {"Len", i16(32)}}, -1},
        {"Ext", {{"X", i32(-1)}, {"B", i16(0)}, {"Len", i16(33)}}, 1},
        {"Ext", {{"X", i32(-1)}, {"B", i16(0)}, {"Len", i16(0)}}, 0},
        {"Ext", {{"X", i32(-1)}, {"B", i16(0)}, {"Len", i16(-3)}}, 0},
        {"Ext", {{"X", i32(-1)}, {"B", i16(3)}, {"Len", SimValue(true)}}, 1},
        {"Ins", {{"X", i32(0)}, {"V", i32(5)}, {"B", i16(8)}, {"Len", i16(3)}}, 1280},
        {"Ins", {{"X", i32(-1)}, {"V", i32(0)}, {"B", i16(4)}, {"Len", i16(4)}}, -241},
        // Field bits past bit 31 are dropped.
        {"Ins",
         {{"X", i32(0)}, {"V", i32(0xFF)}, {"B", i16(28)}, {"Len", i16(8)}},
         static_cast<std::int32_t>(0xF0000000u)},
    };
    for (const Shift& c : cases) {
        // The message shows the bit position, which is the third pin of Ins, because V comes
        // before it, and the second pin of the others.
        EXPECT_EQ(runOnce(c.type, c.ins, longType), (PinState{i32(c.expected), 0}))
            << c.type << " " << c.ins[0].value.description() << " at "
            << c.ins[c.type[0] == 'I' ? 2 : 1].value.description();
    }
    // With faults on both B and Len, the code of B is the one passed on.
    BlockRun faulty("Ins", {{"X", i32(0)}, {"V", i32(0)}, {"B", i16(0), 2}, {"Len", i16(0), 3}},
                    {longType});
    EXPECT_EQ(faulty.run().out(0), (PinState{i32(0), 2}));
}

TEST(IntegerBlocksTest, ShippedBlocksReachTheirPinsByTheCatalogLabels) {
    struct Case {
        const char* type;
        std::vector<std::string> values;
        int output;
        SimValue expected;
    };
    // The texts fill the pins in catalog order, so ILimiter reads X 5, Max 3, Min 1 and gives 3.
    // The expected numbers repeat rows from the tests above, so a difference here points to the
    // labels or the order of pins rather than to the arithmetic.
    const Case cases[] = {
        {"IAdd", {"30000", "30000"}, 0, i16(-5536)},
        {"IMul", {"300", "300"}, 0, i32(90000)},
        {"Div", {"7", "-2"}, 0, i32(-3)},
        {"ILimiter", {"5", "3", "1"}, 0, i16(3)},
        {"Shl", {"1", "33"}, 0, i32(2)},
        {"Ins", {"0", "5", "8", "3"}, 0, i32(1280)},
    };
    for (const Case& c : cases) {
        auto sim = runShipped(c.type, c.values);
        // The next line dereferences the simulator, so a failed build must end the test here.
        ASSERT_NE(sim, nullptr) << c.type;
        EXPECT_EQ(sim->outputValue(1, c.output), (PinState{c.expected, 0})) << c.type;
    }
}

} // namespace
} // namespace tarvik
