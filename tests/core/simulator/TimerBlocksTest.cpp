/*
 * Runs the timing blocks Timer, PulseGen, SinglePulse, DelayFilter and PulseLen step by step and
 * compares their outputs with tables worked out by hand. Time is counted in runs, so a delay of 3
 * means three runs and the tests set no clock. A block keeps its count and its memory of the input
 * between runs, so the order of the levels in a table matters and each table row gets a block of
 * its own. Pin numbers follow the order of the inputs handed to FamilyRun; output 0 is the count
 * and output 1, where there is one, the on/off result.
 */
#include "FamilyRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

/// Runs a two-output timing block once per entry of `in` (fed to pin 0) and collects both
/// outputs.
struct Timeline {
    std::vector<int> counts;
    std::vector<bool> outs;

    // Feeds pin 0 alone. The other pins keep their values and the block its state, so a test can
    // go on with the same block where the timeline ended.
    Timeline(FamilyRun& block, const std::vector<bool>& in) {
        for (bool level : in) {
            block.feed(0, SimValue(level)).run();
            counts.push_back(block.out(0).value.intValue());
            outs.push_back(block.out(1).value.isTrue());
        }
    }
};

// In modes 0 and 1 the output follows the count as it stood before the run. With delay 3 the third
// run brings the count to 3 but the output is still off, and the fourth run turns it on. That is
// also why delay 0 in mode 0 is on at once while the count shows 1.
TEST(TimerBlocksTest, TimerTimelinesPerMode) {
    struct Case {
        const char* mode; // nullptr: no MODE attribute
        int delay;
        std::vector<bool> in;
        std::vector<int> counts;
        std::vector<bool> outs;
    };
    const bool T = true;
    const bool F = false;
    // Mode 2 gives a pulse of Dly runs that goes on after In falls, mode 3 cuts the pulse when In
    // falls, and mode 1 stays on after one short edge. A missing or non-numeric MODE runs as mode
    // 0, while 7 gives the same timeline as mode 1.
    const Case cases[] = {
        {"0", 3, {T, T, T, T, T, F}, {1, 2, 3, 3, 3, 0}, {F, F, F, T, T, F}},
        {nullptr, 3, {T, T, T, T}, {1, 2, 3, 3}, {F, F, F, T}},
        {"x", 3, {T, T, T, T}, {1, 2, 3, 3}, {F, F, F, T}},
        {"2", 3, {T, T, T, T, T}, {1, 2, 3, 0, 0}, {T, T, T, F, F}},
        {"3", 3, {T, T, F, F}, {1, 2, 0, 0}, {T, T, F, F}},
        {"2", 3, {T, F, F, F, F}, {1, 2, 3, 0, 0}, {T, T, T, F, F}},
        {"0", 2, {T, F, F}, {1, 0, 0}, {F, F, F}},
        {"1", 2, {T, F, F, F}, {1, 2, 2, 2}, {F, F, T, T}},
        {"7", 2, {T, F, F, F}, {1, 2, 2, 2}, {F, F, T, T}},
        // A new edge restarts a running count.
        {"1", 3, {T, F, T, T}, {1, 2, 1, 2}, {F, F, F, F}},
        {"0", 0, {T, T, F}, {1, 1, 0}, {T, T, F}},
        {"2", 0, {T, T, F}, {0, 0, 0}, {F, F, F}},
    };
    for (const Case& c : cases) {
        std::vector<XmlAttribute> attributes;
        if (c.mode != nullptr) {
            attributes.emplace_back("MODE", c.mode);
        }
        FamilyRun timer("Timer",
                        {{"In", SimValue(false)}, {"Rst", SimValue(false)}, {"Dly", i16(c.delay)}},
                        {intType, boolType}, {}, element(attributes));
        const Timeline got(timer, c.in);
        const std::string label =
            std::string("mode ") + (c.mode ? c.mode : "none") + " delay " + std::to_string(c.delay);
        EXPECT_EQ(got.counts, c.counts) << label;
        EXPECT_EQ(got.outs, c.outs) << label;
    }
}

// Dly is 0 because mode 0 would then switch on in its first run, so an output that stays off shows
// that Rst wins. The levels end with true, which leaves In held when Rst is released.
TEST(TimerBlocksTest, TimerResetHoldsEveryModeIdle) {
    for (const char* mode : {"0", "1", "2", "3"}) {
        FamilyRun timer("Timer",
                        {{"In", SimValue(false)}, {"Rst", SimValue(true)}, {"Dly", i16(0)}},
                        {intType, boolType}, {}, element({{"MODE", mode}}));
        const Timeline got(timer, {true, true, false, true});
        EXPECT_EQ(got.counts, (std::vector<int>{0, 0, 0, 0})) << mode;
        EXPECT_EQ(got.outs, (std::vector<bool>{false, false, false, false})) << mode;
        // Released, the held In is no new edge: the timer stays idle.
        timer.feed(1, SimValue(false)).run();
        EXPECT_EQ(timer.out(0), (PinState{i16(0), 0})) << mode;
    }
}

TEST(TimerBlocksTest, TimerHonoursTheInputMarkAndTheOutputInversion) {
    // The first PIN is a placeholder for output 0, since the entries stand by position; the second
    // inverts output 1. In starts at true, which is its idle level once marked.
    XmlNodePtr node = element({{"MODE", "0"}});
    XmlNodePtr pins = node->append(XmlNode::make("OUT_PINS"));
    pins->append(XmlNode::make("PIN"));
    pins->append(XmlNode::make("PIN", {{"INVERTED", "True"}}));
    FamilyRun timer("Timer", {{"In", SimValue(true), 0, true}, {"Dly", i16(1)}},
                    {intType, boolType}, {}, node);
    // In is marked: a false level runs the timer; output 1 shows negated, idle included.
    const Timeline got(timer, {true, false, false, true});
    EXPECT_EQ(got.counts, (std::vector<int>{0, 1, 1, 0}));
    // Before inversion the output is false, false, true, false: the count reaches 1 in the second
    // run and the output follows in the third.
    EXPECT_EQ(got.outs, (std::vector<bool>{true, true, false, true}));
}

// One input list serves three block types: pins 0 to 2 are all true and both times are 5, long
// enough that no count ends within the test.
TEST(TimerBlocksTest, ARunWithAnInputErrorChangesNothing) {
    for (const char* type : {"Timer", "PulseGen", "SinglePulse"}) {
        FamilyRun block(type,
                        {{"In", SimValue(true)},
                         {"Act", SimValue(true)},
                         {"Tr", SimValue(true)},
                         {"Dly", i16(5)},
                         {"TOn", i16(5)}},
                        {intType, boolType});
        block.run();
        const PinState count = block.out(0);
        // The third argument is the input error. The whole pin state is compared below, so error 6
        // must not reach the count output either.
        block.feed(0, SimValue(true), 6).feed(1, SimValue(true), 6).feed(2, SimValue(true), 6);
        block.run().run();
        EXPECT_EQ(block.out(0), count) << type;
        // The edge memory did not change either: the clean level counts on.
        block.feed(0, SimValue(true)).feed(1, SimValue(true)).feed(2, SimValue(true)).run();
        EXPECT_EQ(block.out(0).value.intValue(), count.value.intValue() + 1) << type;
    }
}

// The period is TOn + TOff = 5 runs. Counts 1 and 2 are the on part, 3, 4 and the wrap to 0 the
// off part. Dropping Act clears the count, and the next active run starts a full period at 1.
TEST(TimerBlocksTest, PulseGenRepeatsItsPeriodWhileActive) {
    FamilyRun gen("PulseGen", {{"Act", SimValue(true)}, {"TOn", i16(2)}, {"TOff", i16(3)}},
                  {intType, boolType});
    const Timeline got(gen, {true, true, true, true, true, true, true, false, true});
    EXPECT_EQ(got.counts, (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 0, 1}));
    EXPECT_EQ(got.outs,
              (std::vector<bool>{true, true, false, false, false, true, true, false, true}));
}

// In the first row Tr rises again in run 3, yet the count goes on to 3 and ends. A held Tr gives
// one pulse, and TOn 0 still gives a pulse of one run, unlike Timer mode 2 with delay 0.
TEST(TimerBlocksTest, SinglePulseIgnoresEdgesDuringItsPulse) {
    struct Case {
        int on;
        std::vector<bool> tr;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {3, {true, false, true, false, false, true}, {1, 2, 3, 0, 0, 1}},
        {3, {true, true, true, true, true}, {1, 2, 3, 0, 0}},
        {0, {true, false, true}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        FamilyRun pulse("SinglePulse", {{"Tr", SimValue(false)}, {"TOn", i16(c.on)}},
                        {intType, boolType});
        const Timeline got(pulse, c.tr);
        EXPECT_EQ(got.counts, c.counts) << c.on;
        for (std::size_t i = 0; i < got.counts.size(); ++i) {
            EXPECT_EQ(got.outs[i], got.counts[i] != 0) << c.on << " run " << i;
        }
    }
}

// Output 0 counts down the runs that remain. It reaches 0 in the third true run and the output
// turns on in the fourth; one false run puts the full 3 back.
TEST(TimerBlocksTest, DelayFilterNeedsInTrueForTheDelay) {
    FamilyRun filter("DelayFilter", {{"In", SimValue(false)}, {"Dly", i16(3)}},
                     {intType, boolType});
    const Timeline got(filter, {false, true, true, true, true, false, true});
    EXPECT_EQ(got.counts, (std::vector<int>{3, 2, 1, 0, 0, 3, 2}));
    EXPECT_EQ(got.outs, (std::vector<bool>{false, false, false, true, true, false, false}));
    // An error shows on both outputs and leaves the remaining delay alone.
    filter.feed(0, SimValue(true), 4).run();
    EXPECT_EQ(filter.out(0), (PinState{i16(0), 4}));
    EXPECT_EQ(filter.out(1), (PinState{SimValue(false), 4}));
    filter.feed(0, SimValue(true)).run();
    // The timeline left 2 runs to go. The failed run showed 0 but did not store it, so the next
    // clean run counts from 2 to 1.
    EXPECT_EQ(filter.out(0), (PinState{i16(1), 0}));
}

// This block has a single output, so the loop reads it directly instead of using Timeline. The
// length 4 stays on show through the false runs and the next pulse starts again at 1.
TEST(TimerBlocksTest, PulseLenMeasuresAndHoldsThePulse) {
    FamilyRun meter("PulseLen", {{"In", SimValue(false)}}, {intType});
    std::vector<int> lengths;
    for (bool level : {true, true, true, true, false, false, true, true}) {
        lengths.push_back(meter.feed(0, SimValue(level)).run().out(0).value.intValue());
    }
    EXPECT_EQ(lengths, (std::vector<int>{1, 2, 3, 4, 4, 4, 1, 2}));
    meter.feed(0, SimValue(true), 7).run();
    EXPECT_EQ(meter.out(0), (PinState{i16(0), 7}));
    // The marked level counts the false runs.
    FamilyRun marked("PulseLen", {{"In", SimValue(false), 0, true}}, {intType});
    EXPECT_EQ(marked.run().run().out(0), (PinState{i16(2), 0}));
}

} // namespace
} // namespace tarvik
