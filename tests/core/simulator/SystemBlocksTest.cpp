/*
 * Checks counters, date and time blocks, SystemCmd and Macro. Most tests drive a FamilyRun, which
 * holds one block: feed replaces a pin by position, run executes the block once, and out reads the
 * result. DateTime instead gets a hand-built Simulator, because it needs a clock with a fixed
 * time. Counters keep their count and the last trigger level between runs, so those tests depend
 * on the order of their calls. Where a block may refuse to write, the output is marked beforehand
 * with 99 and error 9, and finding that mark afterwards proves that nothing was written.
 */
#include "FamilyRun.h"

#include "simulator/TarvikDevices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace testing;

TEST(SystemBlocksTest, CounterCountsRisingEdges) {
    FamilyRun counter(
        "Counter", {{"Tr", SimValue(false)}, {"St", i16(1)}, {"Rst", SimValue(false)}}, {intType});
    std::vector<int> counts;
    // Tr starts low, so the first true is an edge and gives 1. The second true holds the level and
    // adds nothing; a false run is needed before the next count.
    for (bool level : {true, true, false, true, false, true, false, true}) {
        counts.push_back(counter.feed(0, SimValue(level)).run().out(0).value.intValue());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 2, 2, 3, 3, 4}));
    // A reset wins over an edge in the same run.
    counter.feed(0, SimValue(false)).run();
    // Position 2 is Rst. The edge on Tr would have made the count 5, but the result must be 0.
    counter.feed(0, SimValue(true)).feed(2, SimValue(true)).run();
    EXPECT_EQ(counter.out(0), (PinState{i16(0), 0}));
}

TEST(SystemBlocksTest, CounterWrapsAndKeepsItsCountThroughAnError) {
    FamilyRun counter("Counter", {{"Tr", SimValue(true)}, {"St", i16(32767)}}, {intType});
    // The first edge adds 32767 to 0, which reaches the top of the 16-bit range at once. The next
    // edge, with step 1, wraps to -32768.
    counter.run();
    counter.feed(0, SimValue(false)).feed(1, i16(1)).run();
    counter.feed(0, SimValue(true)).run();
    EXPECT_EQ(counter.out(0), (PinState{i16(-32768), 0}));
    // A faulty step shows 0 with its error, but the count itself is kept apart from the output.
    // Once the error is gone, -32768 comes back without a new edge, as Tr has stayed high.
    counter.feed(1, i16(1), 4).run();
    EXPECT_EQ(counter.out(0), (PinState{i16(0), 4}));
    counter.feed(1, i16(1)).run();
    EXPECT_EQ(counter.out(0), (PinState{i16(-32768), 0}));
}

/// An AdvCounter counting up by 1 on every second run.
struct AdvCounter {
    FamilyRun block;
    bool level = false;

    // The given pins follow Tr and St, so the first of them is at position 2 when it is fed later.
    explicit AdvCounter(std::vector<TestPin> limits)
        : block("AdvCounter", withTrigger(std::move(limits)), {intType, boolType, boolType}) {}

    // Static because it is called while the block member is still being constructed.
    static std::vector<TestPin> withTrigger(std::vector<TestPin> pins) {
        pins.insert(pins.begin(), {{"Tr", SimValue(false)}, {"St", i16(1)}});
        return pins;
    }
    /// Three outputs after one more edge.
    std::vector<PinState> edge() {
        // The low run re-arms the trigger, so the high run is one rising edge whatever the level
        // was before. The outputs returned are those of the high run.
        block.feed(0, SimValue(false)).run();
        block.feed(0, SimValue(true)).run();
        return {block.out(0), block.out(1), block.out(2)};
    }
};

TEST(SystemBlocksTest, AdvCounterLimits) {
    const PinState t{SimValue(true), 0};
    const PinState f{SimValue(false), 0};
    // With EnH on, the count goes 1, 2 and then stays at Max. Output 1 is on as soon as Max is
    // reached.
    AdvCounter held({{"Max", i16(2)}, {"EnH", SimValue(true)}, {"Min", i16(-5)}});
    held.edge();
    EXPECT_EQ(held.edge(), (std::vector<PinState>{{i16(2), 0}, t, f}));
    EXPECT_EQ(held.edge(), (std::vector<PinState>{{i16(2), 0}, t, f}));

    // With EnH off, Max no longer stops the count: the third edge gives 3, and output 1 stays on
    // above Max.
    AdvCounter free({{"Max", i16(2)}, {"EnH", SimValue(false)}, {"Min", i16(-5)}});
    free.edge();
    free.edge();
    EXPECT_EQ(free.edge(), (std::vector<PinState>{{i16(3), 0}, t, f}));

    // Below Min the output is lifted to Min, and the count goes on from there.
    AdvCounter low({{"Min", i16(5)}, {"EnL", SimValue(true)}, {"Max", i16(100)}});
    // A run without an edge is enough to lift the count from 0 to 5, with output 2 on. The next
    // edge must give 6, not 1, which shows that the stored count was lifted and not just the
    // output.
    low.block.run();
    EXPECT_EQ(low.block.out(0), (PinState{i16(5), 0}));
    EXPECT_EQ(low.block.out(2), t);
    EXPECT_EQ(low.edge(), (std::vector<PinState>{{i16(6), 0}, f, f}));
}

TEST(SystemBlocksTest, AdvCounterOutput2IsOnAtMinItself) {
    const PinState t{SimValue(true), 0};
    const PinState f{SimValue(false), 0};
    AdvCounter down({{"Max", i16(100)}, {"Min", i16(-2)}});
    // Position 1 is St, so the block now counts down: -1, -2, -3. EnL is not given, so Min does
    // not stop the count at -2.
    down.block.feed(1, i16(-1));
    EXPECT_EQ(down.edge(), (std::vector<PinState>{{i16(-1), 0}, f, f}));
    EXPECT_EQ(down.edge(), (std::vector<PinState>{{i16(-2), 0}, f, t})) << "counted down to Min";
    EXPECT_EQ(down.edge(), (std::vector<PinState>{{i16(-3), 0}, f, t}));

    AdvCounter preset(
        {{"Pres", SimValue(true)}, {"PV", i16(7)}, {"Max", i16(100)}, {"Min", i16(7)}});
    preset.block.run();
    EXPECT_EQ(preset.block.out(0), (PinState{i16(7), 0}));
    EXPECT_EQ(preset.block.out(2), t) << "preset to Min";
    // Position 3 is PV. Pres is still on and Tr has not moved, so the preset acts by level and
    // loads 8 in this run. That is above Min 7, and output 2 goes off.
    preset.block.feed(3, i16(8)).run();
    EXPECT_EQ(preset.block.out(2), f);
}

TEST(SystemBlocksTest, AdvCounterPresetWinsOverReset) {
    AdvCounter counter(
        {{"Rst", SimValue(true)}, {"Pres", SimValue(true)}, {"PV", i16(42)}, {"Max", i16(100)}});
    // 42 and not 43: the preset also overrides the step of the edge in the same run.
    EXPECT_EQ(counter.edge()[0], (PinState{i16(42), 0}));
    counter.block.feed(4, i16(42), 6).run();
    EXPECT_EQ(counter.block.out(0), (PinState{i16(0), 6}));
}

// Gives DateTime a time that does not move, so its results do not depend on when the test runs.
// The seconds count from 1970: 315532800 is the start of 1980.
class FixedClock : public SimClock {
public:
    explicit FixedClock(std::int64_t seconds) : m_seconds(seconds) {}
    std::int64_t localSeconds() const override { return m_seconds; }

private:
    std::int64_t m_seconds;
};

/// A DateTime block with an extra unlabelled output, run once at a local time.
std::unique_ptr<Simulator> dateTimeAt(const SimClock& clock, std::int32_t offset) {
    SimModule::Setup setup;
    setup.id = 1;
    setup.type = "DateTime";
    setup.thread = 1;
    setup.inputs.push_back({"En", boolType, SimValue(true)});
    setup.inputs.push_back({"Offs", longType, SimValue(offset)});
    // Labels and types are matched by position, so both lists need the same length and order.
    setup.outputLabels = {"D", "H", "M", "S", "DOW", "SOD", "Z"};
    setup.outputTypes = {longType, intType, intType, intType, intType, longType, intType};
    std::vector<std::unique_ptr<SimModule>> modules;
    modules.push_back(std::make_unique<SimModule>(std::move(setup), testCatalog()));
    // The mark on Z has to be set before the modules are moved into the simulator and the thread
    // runs.
    modules.back()->outputs.back() = {i16(99), 9};
    SimServices services;
    services.profiles = &oneThreadProfiles();
    services.behaviours = &laterFamilies();
    services.clock = &clock;
    std::vector<Simulator::Thread> threads;
    threads.emplace_back(1, "Thread 1", 100.0);
    auto sim = std::make_unique<Simulator>(std::move(modules), std::move(threads),
                                           std::make_shared<PlcMemory>(), "One", 7.0, services);
    // The id must be that of the thread the block was assigned to, or the block would not run.
    sim->runThreadNow(1);
    return sim;
}

TEST(SystemBlocksTest, DateTimeSplitsLocalTimeSince1980) {
    struct Case {
        std::int64_t local;
        std::int32_t offset;
        std::vector<std::int64_t> fields; // D, H, M, S, DOW, SOD
    };
    // The block counts seconds from 1980: 946684800 - 315532800 = 631152000, which is 7305 days of
    // 86400 seconds. DOW starts at Monday = 0, so Saturday is 5. One second before 1980 becomes
    // 4294967295, or 49710 days and 23295 seconds, and those seconds are 6:28:15.
    const Case cases[] = {
        {946684800, 0, {7305, 0, 0, 0, 5, 0}},          // 2000-01-01 00:00:00, a Saturday
        {946684800, 3723, {7305, 1, 2, 3, 5, 3723}},    // offset in seconds
        {315532800, 0, {0, 0, 0, 0, 1, 0}},             // 1980-01-01, a Tuesday
        {315532800, -1, {49710, 6, 28, 15, 4, 23295}},  // before 1980 wraps to 2^32 - 1
        {1709251199, 0, {16130, 23, 59, 59, 3, 86399}}, // 2024-02-29 23:59:59, a Thursday
    };
    for (const Case& c : cases) {
        const FixedClock clock(c.local);
        const auto sim = dateTimeAt(clock, c.offset);
        const SimModule& block = *sim->module(1);
        std::vector<std::int64_t> fields;
        for (int n = 0; n < 6; ++n) {
            fields.push_back(block.outputs[static_cast<std::size_t>(n)].value.longValue());
        }
        EXPECT_EQ(fields, c.fields) << c.local << " + " << c.offset;
        // longValue gives the same number for an int and a long, so the output types are checked
        // separately.
        EXPECT_EQ(block.outputs[0].value.type(), longType);
        EXPECT_EQ(block.outputs[4].value.type(), intType);
        EXPECT_EQ(block.outputs[6], (PinState{i16(99), 9}));
    }
}

TEST(SystemBlocksTest, DecodeDate) {
    struct Case {
        std::int32_t date;
        std::vector<int> fields; // day, month, year, month * 100 + day
    };
    // Day 0 is 1 January 1980 and negative days run backwards. The calendar goes on below year 1:
    // the day before 1 January of year 1 falls in year 0. The fourth output for 29 February is 2 *
    // 100 + 29 = 229.
    const Case cases[] = {
        {0, {1, 1, 1980, 101}},    {-1, {31, 12, 1979, 1231}}, {16130, {29, 2, 2024, 229}},
        {7305, {1, 1, 2000, 101}}, {-722814, {1, 1, 1, 101}},  {-722815, {31, 12, 0, 1231}},
    };
    for (const Case& c : cases) {
        FamilyRun decode("DecodeDate", {{"Date", i32(c.date)}},
                         {intType, intType, intType, intType});
        decode.run();
        std::vector<int> fields;
        for (int n = 0; n < 4; ++n) {
            fields.push_back(decode.out(n).value.intValue());
        }
        EXPECT_EQ(fields, c.fields) << c.date;
    }
    // An error on Date is not passed on; the output simply keeps its mark.
    FamilyRun faulty("DecodeDate", {{"Date", i32(5), 2}}, {intType});
    faulty.mark(0);
    EXPECT_EQ(faulty.run().out(0), (PinState{i16(99), 9}));
}

TEST(SystemBlocksTest, EncodeDateRefusesDaysPastTheMonthsEnd) {
    struct Case {
        std::vector<TestPin> pins;
        std::optional<std::int32_t> days; // none: the output is left alone
    };
    // The year is a SimValue so that cases can pass a bool or a float as well as an int.
    const auto date = [](int day, int month, SimValue year) {
        return std::vector<TestPin>{{"Day", i16(day)}, {"Mon", i16(month)}, {"Year", year}};
    };
    // 2000 is a leap year and 1900 is not, as a century year must be divisible by 400. Years 0 and
    // 10000 are refused. The year is converted before that check: true counts as 1, false as the
    // refused 0, and 2024.4 as 2024, whose first day is 16130 - 59 = 16071. A missing or faulty
    // Year also leaves the output alone.
    const Case cases[] = {
        {date(29, 2, i16(2024)), 16130},
        {date(1, 1, i16(1980)), 0},
        {date(31, 12, i16(1979)), -1},
        {date(29, 2, i16(2000)), 7364},
        {date(29, 2, i16(2023)), std::nullopt},
        {date(29, 2, i16(1900)), std::nullopt},
        {date(31, 4, i16(2020)), std::nullopt},
        {date(1, 13, i16(2020)), std::nullopt},
        {date(0, 1, i16(2020)), std::nullopt},
        {date(1, 1, i16(10000)), std::nullopt},
        {date(1, 1, i16(0)), std::nullopt},
        {date(1, 1, SimValue(true)), -722814},
        {date(1, 1, SimValue(false)), std::nullopt},
        {date(1, 1, f32(2024.4)), 16071},
        {{{"Day", i16(1)}, {"Mon", i16(1)}}, std::nullopt},
        {{{"Day", i16(1)}, {"Mon", i16(1)}, {"Year", i16(2020), 3}}, std::nullopt},
    };
    for (const Case& c : cases) {
        FamilyRun encode("EncodeDate", c.pins, {longType});
        // The mark is needed because 0 is itself a valid result, 1 January 1980.
        encode.mark(0);
        const PinState expected = c.days ? PinState{i32(*c.days), 0} : PinState{i16(99), 9};
        EXPECT_EQ(encode.run().out(0), expected)
            << c.pins[0].value.description() << "." << c.pins[1].value.description() << "."
            << (c.pins.size() > 2 ? c.pins[2].value.description() : "-");
    }
}

TEST(SystemBlocksTest, SystemCmdSquareRoots) {
    struct Case {
        int code;
        std::int64_t p1;
        std::int64_t p2;
        std::optional<std::int32_t> result;
    };
    // Code 35 takes the root of the sum of the squares and 36 the root of their difference, giving
    // 0 if that is negative. Code 34 joins the parameters into one 64-bit number with Par2 as the
    // high half, so 0 and 1 mean 2^32 and give 65536. Fractions are dropped: the root of 17 gives
    // 4. Code 33 writes nothing.
    const Case cases[] = {
        {35, 3, 4, 5},
        {35, -2147483648, -2147483648, -1257966797}, // 3037000499 as the low 32 bits
        {36, 3, 4, 0},
        {36, 5, 4, 3},
        {34, 16, 0, 4},
        {34, 0, 1, 65536},
        {34, -1, -1, 0}, // 2^64 - 1 rounds to 2^64 in double precision: root 2^32
        {34, 17, 0, 4},
        {33, 16, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        FamilyRun cmd("SystemCmd", {{"Cmd", i16(c.code)}}, {longType},
                      {{"Par1", i32(c.p1)}, {"Par2", i32(c.p2)}});
        cmd.mark(0);
        const PinState expected = c.result ? PinState{i32(*c.result), 0} : PinState{i16(99), 9};
        EXPECT_EQ(cmd.run().out(0), expected) << c.code << " " << c.p1 << " " << c.p2;
    }
    // Without Par2 the command does nothing, so the mark stays.
    FamilyRun tooFew("SystemCmd", {{"Cmd", i16(35)}}, {longType}, {{"Par1", i32(3)}});
    tooFew.mark(0);
    EXPECT_EQ(tooFew.run().out(0), (PinState{i16(99), 9}));
}

TEST(SystemBlocksTest, SystemCmdShowsABitPictureOnTheMicrobit) {
    struct Case {
        std::int64_t brightness;
        std::int64_t bits;
        std::uint8_t lit;
    };
    // Brightness is limited to 0 to 255, so 300 gives 255 and -7 gives 0. Bit 0 alone is set,
    // which is the first LED.
    const Case cases[] = {{300, 1, 255}, {255, 1, 255}, {254, 1, 254}, {-7, 1, 0}};
    for (const Case& c : cases) {
        FamilyRun cmd("SystemCmd", {{"Cmd", i16(800)}}, {longType},
                      {{"Par1", i32(c.brightness)}, {"Par2", i32(c.bits)}});
        // Starting from 9 everywhere shows that LEDs whose bit is off are actively cleared and do
        // not keep their old value.
        cmd.sim->displayState.microbitMatrix.fill(9);
        EXPECT_EQ(cmd.run().out(0), (PinState{i16(1), 0}));
        TarvikDevices::MatrixFrame expected{};
        expected[0] = c.lit;
        EXPECT_EQ(cmd.sim->displayState.microbitMatrix, expected) << c.brightness;
        EXPECT_TRUE(cmd.sim->displayState.microbitUsed);
    }
    // Every one of the 25 LEDs follows its bit; higher bits are ignored.
    FamilyRun all("SystemCmd", {{"Cmd", i16(800)}}, {longType},
                  {{"Par1", i32(10)}, {"Par2", i32(-1)}});
    all.run();
    TarvikDevices::MatrixFrame lit{};
    lit.fill(10);
    EXPECT_EQ(all.sim->displayState.microbitMatrix, lit);
}

TEST(SystemBlocksTest, MacroPassesInputsThroughByPosition) {
    // Output n copies input n, so A arrives at output 1 and B at output 2 with its error 5. A has
    // the inversion flag and output 1 is declared bool, so applying either would change the
    // expected 2.5.
    FamilyRun macro("Macro", {{"A", f32(2.5), 0, true}, {"B", i16(7), 5}, {"C", i16(1)}},
                    {intType, boolType, intType});
    macro.run();
    // The enable is input 0; nothing is converted or inverted; C has no output.
    EXPECT_EQ(macro.out(0), (PinState{SimValue(true), 0}));
    EXPECT_EQ(macro.out(1), (PinState{f32(2.5), 0}));
    EXPECT_EQ(macro.out(2), (PinState{i16(7), 5}));
}

} // namespace
} // namespace tarvik
