/*
 * Checks blocks that choose, route or sample a value: switches, demultiplexers, memory setters,
 * Move and Trigger. A BlockRun holds one block with its pins; feed replaces a listed pin by
 * position, run executes the block once, and out gives the value and error the run left behind.
 * State lives on between runs of the same BlockRun, so the order of feed and run calls matters,
 * above all for Move and Trigger. Where a block must leave an output alone, mark first puts 99
 * with error 9 there, so that an untouched output can be told from a written zero.
 */
#include "BlockRun.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(SwitchBlocksTest, Switch2ChoosesByTheTruthOfItsSelector) {
    struct Case {
        SimValue selector;
        PinDataType output;
        PinState expected;
    };
    // The selector counts as false only when it equals zero, so -0.0 picks X0 while NaN picks X1.
    // 65536 guards against cutting the selector to 16 bits, which would make it 0 and pick X0. The
    // pin's inversion flag is set in these runs, yet 0.0 still picks X0: this block does not apply
    // it. The chosen int is then converted to the declared output type, so 10 becomes true for a
    // bool.
    const Case cases[] = {
        {f32(0.0), intType, {i16(10), 0}},
        {f32(-0.0), intType, {i16(10), 0}},
        {SimValue(nan), intType, {i16(20), 0}},
        {i32(65536), intType, {i16(20), 0}},
        {SimValue(true), floatType, {f32(20.0), 0}},
        {SimValue(false), boolType, {SimValue(true), 0}},
    };
    for (const Case& c : cases) {
        BlockRun block("Switch2", {{"Sw", c.selector, 0, true}, {"X0", i16(10)}, {"X1", i16(20)}},
                       {c.output});
        EXPECT_EQ(block.run().out(0), c.expected) << c.selector.description();
    }
    // An error on the input not chosen still fails the block.
    BlockRun faulty("Switch2", {{"Sw", SimValue(false)}, {"X0", i16(10)}, {"X1", i16(20), 4}},
                    {intType});
    EXPECT_EQ(faulty.run().out(0), (PinState{i16(0), 4}));
    BlockRun tooFew("Switch2", {{"Sw", SimValue(false)}, {"X0", i16(10)}}, {intType});
    // With X1 absent the block writes nothing, even though the false selector asks for X0, which
    // is there. The mark proves it.
    tooFew.mark(0);
    EXPECT_EQ(tooFew.run().out(0), (PinState{i16(99), 9}));
}

// Puts Sw at position 0 and Xi at position i + 1. Xi holds 100 + i, so a result names the input it
// came from: selector 3 must give 103.
std::vector<TestPin> switch8Inputs(SimValue selector) {
    std::vector<TestPin> pins{{"Sw", selector}};
    for (int i = 0; i < 8; ++i) {
        pins.push_back({"X" + std::to_string(i), i16(100 + i)});
    }
    return pins;
}

TEST(SwitchBlocksTest, Switch8CopiesTheChosenInputWithItsError) {
    BlockRun block("Switch8", switch8Inputs(i16(3)), {floatType});
    EXPECT_EQ(block.run().out(0), (PinState{f32(103.0), 0}));
    // Position 4 is X3, the input that selector 3 picks. Its error 5 must arrive together with the
    // converted value.
    block.feed(4, i16(7), 5).run();
    EXPECT_EQ(block.out(0), (PinState{f32(7.0), 5}));
    // Out of range: the int 0, whatever the output declares.
    for (const SimValue& selector : {i16(8), i16(-1)}) {
        // X3 still carries error 5 from the step before, yet error 0 is expected: unlike Switch2,
        // an input that is not chosen does not pass its error on.
        block.feed(0, selector).run();
        EXPECT_EQ(block.out(0), (PinState{i16(0), 0})) << selector.description();
    }
    // A faulty selector gives zero in the declared type, here a float, with the selector's error.
    // That differs from an out-of-range selector, which gives an int.
    block.feed(0, i16(2), 6).run();
    EXPECT_EQ(block.out(0), (PinState{f32(0.0), 6}));

    std::vector<TestPin> short_ = switch8Inputs(i16(5));
    // Leaves Sw and X0 to X2. Selector 5 then names an input that does not exist, which counts as
    // out of range.
    short_.resize(4);
    EXPECT_EQ(runOnce("Switch8", short_, floatType), (PinState{i16(0), 0}));
}

TEST(SwitchBlocksTest, IndexedSwitchesConvertToTheDeclaredType) {
    struct Case {
        const char* type;
        SimValue sw;
        std::vector<SimValue> values;
        PinDataType output;
        PinState expected;
    };
    // Conversion to int rounds halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and
    // then keeps the low 16 bits: 40000.7 rounds to 40001, and 40001 - 65536 = -25535. The block's
    // own type applies even if the output declares any: 70000 - 65536 = 4464 comes out of ISwitch
    // as an int. Out of range gives zero in the declared type.
    const Case cases[] = {
        {"FSwitch", i16(1), {f32(1.5), f32(2.5), f32(3.5)}, floatType, {f32(2.5), 0}},
        {"FSwitch", i16(-1), {f32(1.5), f32(2.5), f32(3.5)}, floatType, {f32(0.0), 0}},
        {"FSwitch", i16(3), {f32(1.5), f32(2.5), f32(3.5)}, floatType, {f32(0.0), 0}},
        {"ISwitch", i16(0), {f32(2.5)}, intType, {i16(2), 0}},
        {"ISwitch", f32(0.5), {f32(3.5)}, intType, {i16(4), 0}}, // 0.5 selects 0
        {"ISwitch", i16(0), {f32(40000.7)}, intType, {i16(-25535), 0}},
        {"ISwitch", i16(0), {i32(70000)}, PinDataType::any, {i16(4464), 0}},
        {"LSwitch", i16(1), {i16(0), f32(2.5)}, longType, {i32(2), 0}},
        {"LSwitch", i16(5), {i16(0)}, longType, {i32(0), 0}},
        {"FSwitch", i16(0), {f32(2.5)}, boolType, {SimValue(true), 0}},
    };
    for (const Case& c : cases) {
        std::vector<TestPin> ins{{"Sw", c.sw}};
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            ins.push_back({"X" + std::to_string(i), c.values[i]});
        }
        EXPECT_EQ(runOnce(c.type, ins, c.output), c.expected)
            << c.type << " " << c.sw.description();
    }
}

TEST(SwitchBlocksTest, IndexedSwitchesFindSwAmongTheInputsOnly) {
    // Without the enable the selector is the first input, and a value after it carries its
    // error on.
    BlockRun block("ISwitch", {{"Sw", i16(1)}, {"X0", i16(5)}, {"X1", i16(6), 7}}, {intType}, {},
                   false);
    EXPECT_EQ(block.run().out(0), (PinState{i16(6), 7}));
    // X1 still has error 7, but the selector's error 2 is the one reported, with value 0.
    block.feed(0, i16(1), 2).run();
    EXPECT_EQ(block.out(0), (PinState{i16(0), 2}));

    // Here Sw exists as a parameter and not as an input. The block must not fall back on it, so
    // the mark stays.
    BlockRun paramOnly("ISwitch", {{"X0", i16(5)}}, {intType}, {{"Sw", i16(0)}});
    paramOnly.mark(0);
    EXPECT_EQ(paramOnly.run().out(0), (PinState{i16(99), 9}));
}

TEST(SwitchBlocksTest, DemultiplexersWriteOnlyTheChosenOutput) {
    // The types differ on purpose: index 2 meets the float output, so the int 7 must arrive there
    // as 7.0.
    const std::vector<PinDataType> outputs{intType, intType, floatType, intType};
    BlockRun block("FDemux", {{"Idx", i16(2)}, {"X", i16(7)}}, outputs);
    for (int i = 0; i < 4; ++i) {
        block.mark(i);
    }
    block.run();
    EXPECT_EQ(block.out(2), (PinState{f32(7.0), 0}));
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(block.out(i), (PinState{i16(99), 9})) << i;
    }
    // Out of range or faulty: nothing at all.
    block.mark(2);
    // 4 is one past the last output and -1 lies below the first. The other two passes use the
    // valid index 2 with an error on the index or on the value, and either one stops the write.
    for (const auto& [index, indexError, valueError] :
         {std::tuple{4, 0, 0}, std::tuple{-1, 0, 0}, std::tuple{2, 3, 0}, std::tuple{2, 0, 3}}) {
        // Both pins are fed again in each pass, so an error from one pass cannot leak into the
        // next.
        block.feed(0, i16(index), static_cast<std::uint8_t>(indexError))
            .feed(1, i16(7), static_cast<std::uint8_t>(valueError))
            .run();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(block.out(i), (PinState{i16(99), 9})) << index << ", output " << i;
        }
    }
    // The index 0.5 rounds to 0 and the value 3.5 to 4, halves going to the even neighbour.
    BlockRun ints("IDemux", {{"Idx", f32(0.5)}, {"X", f32(3.5)}}, outputs);
    EXPECT_EQ(ints.run().out(0), (PinState{i16(4), 0}));
}

TEST(SwitchBlocksTest, SetWritesEveryTargetConvertedToItsType) {
    const std::vector<TestPin> targets{
        {"P", i16(0), 0, false, VarRef::intWord(0)},
        {"P", i16(0), 0, false, VarRef::floatSlot(1)},
        {"P", i16(0), 0, false, VarRef::bitOf(2, 3)},
        {"P", i16(0)}, // wired to output 4 of the source: written there for the tick
    };
    BlockRun block("Set", {{"X", f32(40000.7)}}, {}, targets);
    block.run();
    // One run writes the same 40000.7 in three forms: wrapped to an int (40001 - 65536), unchanged
    // as a float, and true as a bit because it is not zero.
    EXPECT_EQ(block.memory->read(VarRef::intWord(0)), i16(-25535));
    EXPECT_EQ(block.memory->read(VarRef::floatSlot(1)), f32(40000.7));
    EXPECT_EQ(block.memory->read(VarRef::bitOf(2, 3)), SimValue(true));
    EXPECT_EQ(block.source().outputs[4], (PinState{i16(-25535), 0}));

    // 2.5 would have stored 2, so the old -25535 shows that an error on X holds the write back.
    // Feeding the same value without an error then does store 2.
    block.feed(0, f32(2.5), 3).run();
    EXPECT_EQ(block.memory->read(VarRef::intWord(0)), i16(-25535));
    block.feed(0, f32(2.5)).run();
    EXPECT_EQ(block.memory->read(VarRef::intWord(0)), i16(2));
}

TEST(SwitchBlocksTest, SetIdxWritesOnlyTheTargetItsIndexNames) {
    const std::vector<TestPin> targets{
        {"P", i16(0), 0, false, VarRef::intWord(0)},
        {"P", i16(0), 0, false, VarRef::intWord(1)},
    };
    BlockRun block("SetIdx", {{"Idx", i16(1)}, {"X", f32(3.5)}}, {}, targets);
    block.run();
    EXPECT_EQ(block.memory->read(VarRef::intWord(0)), i16(0));
    EXPECT_EQ(block.memory->read(VarRef::intWord(1)), i16(4));
    // 2 is one past the last target, -1 is below the first, and 0 is valid but faulty. X is 9 in
    // these passes, so a write to the first target would show up in word 0.
    for (const auto& [index, error] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 5}}) {
        block.feed(0, i16(index), static_cast<std::uint8_t>(error)).feed(1, i16(9)).run();
        EXPECT_EQ(block.memory->read(VarRef::intWord(0)), i16(0)) << index;
    }
    // A lone data input is the value, and the index is -1.
    BlockRun lone("SetIdx", {{"X", i16(9)}}, {}, targets);
    lone.run();
    EXPECT_EQ(lone.memory->read(VarRef::intWord(0)), i16(0));
}

TEST(SwitchBlocksTest, MoveSamplesOnRisingEdgesOnly) {
    BlockRun block("Move", {{"Tr", SimValue(true), 0, true}, {"X", f32(2.5)}}, {intType});
    // The first run with Tr high already counts as a rising edge, as the block starts from a low
    // level.
    EXPECT_EQ(block.run().out(0), (PinState{i16(2), 0})); // the mark is not applied
    block.feed(1, i16(5)).run();
    EXPECT_EQ(block.out(0), (PinState{i16(2), 0}));
    // Two runs are needed: the low one re-arms the block and the high one is the edge that samples
    // 5. Without the low run Tr would simply stay high, as in the step before.
    block.feed(0, SimValue(false)).run();
    block.feed(0, SimValue(true)).run();
    EXPECT_EQ(block.out(0), (PinState{i16(5), 0}));
    // A faulty trigger leaves even the edge memory: the level stays high.
    block.feed(0, SimValue(false), 4).run();
    block.feed(0, SimValue(true)).feed(1, i16(6)).run();
    EXPECT_EQ(block.out(0), (PinState{i16(5), 0}));
    // An edge with a faulty X writes nothing.
    block.feed(0, SimValue(false)).run();
    // The output keeps both its value 5 and its error 0; the error of X does not reach it.
    block.feed(0, SimValue(true)).feed(1, i16(7), 2).run();
    EXPECT_EQ(block.out(0), (PinState{i16(5), 0}));
}

TEST(SwitchBlocksTest, TriggerReportsAChangeOnce) {
    BlockRun block("Trigger", {{"X", i16(5)}}, {boolType});
    std::vector<bool> seen;
    // The first run has no earlier value to differ from and reports false. After that only the
    // step from 5 to 6 reports true, for a single run.
    for (int x : {5, 5, 6, 6}) {
        seen.push_back(block.feed(0, i16(x)).run().out(0).value.isTrue());
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));
    block.feed(0, i16(9), 3).run();
    EXPECT_EQ(block.out(0), (PinState{SimValue(false), 3}));
    // The faulty run left the last value at 6.
    EXPECT_EQ(block.feed(0, i16(6)).run().out(0), (PinState{SimValue(false), 0}));
}

TEST(SwitchBlocksTest, ShippedBlocksReachTheirPinsByTheCatalogLabels) {
    struct Case {
        const char* type;
        std::vector<std::string> values;
        int output;
        SimValue expected;
    };
    // Values are given as text in pin order, and "2,5" with a decimal comma must be read as 2.5.
    const Case cases[] = {
        {"Switch2", {"1", "10", "20"}, 0, i16(20)},
        {"ISwitch", {"1", "5", "6"}, 0, i16(6)},
        {"FSwitch", {"0", "2,5"}, 0, f32(2.5)},
        {"FDemux", {"2", "7"}, 2, f32(7.0)},
        {"Move", {"1", "7"}, 0, i16(7)},
        {"Trigger", {"5"}, 0, SimValue(false)},
    };
    for (const Case& c : cases) {
        auto sim = runShipped(c.type, c.values);
        // Must stop the test here, since the next line dereferences the simulator.
        ASSERT_NE(sim, nullptr) << c.type;
        EXPECT_EQ(sim->outputValue(1, c.output), (PinState{c.expected, 0})) << c.type;
    }
}

} // namespace
} // namespace tarvik
