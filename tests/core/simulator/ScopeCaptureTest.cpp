/*
 * Checks how a scope turns live program values into rows of numbers, stores them and reads them
 * back. A fake program stands in for both the block outputs and the board, so sample and record
 * can be tested without a simulator. The storage, measurement and trigger tests skip the program
 * and feed rows straight through append, mostly with one channel from the small row builders
 * further down. A missing value travels as NaN through all of this, so the tests check both where
 * a NaN is produced and how measuring and triggering step around it.
 */
#include "simulator/ScopeCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using Edge = ScopeCapture::Edge;

/// A program's block outputs and board channels, counting how often the board lists are read.
class FakeProgram : public LiveValues, public ScopeCapture::Board {
public:
    // A pair of module and output that was never set gives no value, which is how the tests reach
    // the NaN result for an unknown module or output.
    std::optional<PinState> outputValue(std::int64_t module, int output) const override {
        const auto found = outputs.find({module, output});
        return found == outputs.end() ? std::nullopt : std::optional<PinState>(found->second);
    }
    std::optional<PinState> inputValue(std::int64_t, int, bool) const override {
        return std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }

    // Counts each call, so that a test can tell one shared read per row from one read per channel.
    std::vector<std::optional<bool>> digitalOutputs() const override {
        ++outputReads;
        return dout;
    }
    std::vector<std::optional<bool>> digitalInputs() const override {
        ++inputReads;
        return din;
    }
    std::optional<std::int16_t> analogInput(int channel) const override {
        const auto found = analog.find(channel);
        return found == analog.end() ? std::nullopt : std::optional(found->second);
    }

    std::map<std::pair<std::int64_t, int>, PinState> outputs;
    // Twenty channels that start without a level, so index 19 is the last one in the list and 20
    // the first one past it.
    std::vector<std::optional<bool>> dout = std::vector<std::optional<bool>>(20);
    std::vector<std::optional<bool>> din = std::vector<std::optional<bool>>(20);
    std::map<int, std::int16_t> analog;
    // The counters are mutable because the overrides that raise them are const.
    mutable int outputReads = 0;
    mutable int inputReads = 0;
};

// NaN is unequal to everything, itself included, so an expected NaN needs isnan; the plain
// comparison would fail on a correct result.
void expectSame(double actual, double expected) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_DOUBLE_EQ(actual, expected);
    }
}

TEST(ScopeCaptureTest, SamplesEachKindOfSource) {
    FakeProgram program;
    program.outputs[{1, 0}] = {SimValue(true), 0};
    program.outputs[{1, 1}] = {SimValue(std::int16_t{-5}), 4};
    program.outputs[{2, 0}] = {SimValue(std::int32_t{70000}), 0};
    program.outputs[{2, 1}] = {SimValue(2.5f), 0};
    program.dout[3] = true;
    program.dout[4] = false;
    program.din[19] = true;
    program.analog[2] = 512;
    struct Case {
        std::optional<ScopeSource> source;
        double expected;
    };
    // The position ties everything together: source i, row value i and case i belong to each
    // other. Booleans become 1 or 0, and 70000 does not fit in 16 bits, so it shows that a 32-bit
    // value is not cut down. An empty source, a channel without a level and an index outside the
    // list all give NaN.
    const Case cases[] = {
        {std::nullopt, nan},
        {ScopeSource::output(1, 0), 1},
        {ScopeSource::output(1, 1), -5}, // the error code is ignored
        {ScopeSource::output(2, 0), 70000},
        {ScopeSource::output(2, 1), 2.5},
        {ScopeSource::output(2, 2), nan},
        {ScopeSource::output(9, 0), nan},
        {ScopeSource::digitalOut(3), 1},
        {ScopeSource::digitalOut(4), 0},
        {ScopeSource::digitalOut(5), nan},
        {ScopeSource::digitalOut(20), nan},
        {ScopeSource::digitalOut(-1), nan},
        {ScopeSource::digitalIn(19), 1},
        {ScopeSource::digitalIn(0), nan},
        {ScopeSource::analogIn(2), 512},
        {ScopeSource::analogIn(3), nan},
    };
    ScopeCapture::Sources sources;
    for (const Case& c : cases) {
        sources.push_back(c.source);
    }
    const std::vector<double> row = ScopeCapture::sample(program, program, sources);
    // The loop below indexes the cases by the row's size, so a wrong size has to end the test
    // here.
    ASSERT_EQ(row.size(), std::size(cases));
    for (std::size_t i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(row[i], cases[i].expected);
    }
    // However many channels use them, the board lists are computed once per row.
    EXPECT_EQ(program.outputReads, 1);
    EXPECT_EQ(program.inputReads, 1);
}

TEST(ScopeCaptureTest, RecordsOnlyWhileActiveAndWithASource) {
    FakeProgram program;
    program.dout[0] = true;
    ScopeCapture capture;
    // Active but without a source, record adds no row and does not read the board's output list
    // either.
    capture.setActive(true);
    capture.record(program, program, 10);
    EXPECT_TRUE(capture.times().empty());
    EXPECT_EQ(program.outputReads, 0);

    // One set source is enough to record. The empty channel before it still gets a value, NaN, so
    // the columns stay the same length.
    capture.setSources({std::nullopt, ScopeSource::digitalOut(0)});
    capture.setActive(false);
    capture.record(program, program, 20);
    EXPECT_TRUE(capture.times().empty());

    capture.setActive(true);
    capture.record(program, program, 30);
    EXPECT_EQ(capture.times(), std::vector<double>{30});
    // There are four columns even though two sources were set. They are indexed by channel first
    // and then by row.
    ASSERT_EQ(capture.values().size(), 4u);
    expectSame(capture.values()[0][0], nan);
    expectSame(capture.values()[1][0], 1);
    // Channels beyond the sources record no value.
    expectSame(capture.values()[3][0], nan);
}

TEST(ScopeCaptureTest, SharedSourcesFollowTheSources) {
    ScopeCapture capture;
    EXPECT_EQ(capture.sharedSources(), ScopeCapture::Sources(4));
    const ScopeCapture::Sources sources = {ScopeSource::analogIn(1), std::nullopt,
                                           ScopeSource::output(7, 2)};
    capture.setSources(sources);
    ScopeCapture::Sources seen;
    // Reads the sources from a second thread. The join makes it safe to look at seen afterwards,
    // because the thread has finished writing it.
    std::thread sampler([&] { seen = capture.sharedSources(); });
    sampler.join();
    EXPECT_EQ(seen, sources);
    EXPECT_EQ(capture.sources(), sources);
    // Both sources have channel number 1 and differ only in kind, so the kind has to take part in
    // the hash.
    EXPECT_NE(std::hash<ScopeSource>{}(ScopeSource::digitalIn(1)),
              std::hash<ScopeSource>{}(ScopeSource::digitalOut(1)));
}

TEST(ScopeCaptureTest, AppendingPadsClearsOnARestartAndTrimsInBulk) {
    ScopeCapture capture;
    capture.append(10, std::vector<double>{1, 2});
    // The first row is padded with NaN to four channels, while this one loses its fifth value:
    // channel 3 gets 6 and the 7 is dropped. A repeated time is kept as a row of its own.
    capture.append(10, std::vector<double>{3, 4, 5, 6, 7});
    EXPECT_EQ(capture.times(), (std::vector<double>{10, 10}));
    expectSame(capture.values()[2][0], nan);
    expectSame(capture.values()[3][1], 6);

    const std::size_t reserved = capture.times().capacity();
    // Time 5 lies before the last stored time, 10, which counts as a restart: the old rows go and
    // only the new one remains.
    capture.append(5, std::vector<double>{8});
    EXPECT_EQ(capture.times(), std::vector<double>{5});
    EXPECT_EQ(capture.values()[0], std::vector<double>{8});
    EXPECT_EQ(capture.values()[1].size(), 1u);
    capture.clear();
    EXPECT_TRUE(capture.times().empty());
    // Clearing keeps the reserved memory, so recording again need not allocate from the start.
    EXPECT_GE(capture.times().capacity(), reserved);

    // The default capacity of 120,000 rows grows to 144,000 before a trim.
    EXPECT_EQ(capture.capacity(), 120000u);
    for (int i = 0; i < 144000; ++i) {
        capture.append(i, std::vector<double>{static_cast<double>(i)});
    }
    EXPECT_EQ(capture.times().size(), 144000u);
    // This is row 144,001, one more than the slack of a fifth allows. The trim keeps the newest
    // 120,000, so 24,001 rows leave and the first time left is 24001. Trimming in bulk avoids
    // moving all the rows on every append.
    capture.append(144000, std::vector<double>{144000});
    ASSERT_EQ(capture.times().size(), 120000u);
    EXPECT_EQ(capture.times().front(), 24001);
    EXPECT_EQ(capture.values()[0].front(), 24001);
    EXPECT_EQ(capture.values()[3].size(), 120000u);
    EXPECT_EQ(capture.times().back(), 144000);

    capture.setCapacity(10);
    // After this append the newest ten rows are left, with the times 143992 to 144001.
    capture.append(144001, std::vector<double>{0});
    EXPECT_EQ(capture.times().size(), 10u);
    EXPECT_EQ(capture.times().front(), 143992);
}

TEST(ScopeCaptureTest, SampleIndexCountsTheSamplesUpToATime) {
    ScopeCapture capture;
    EXPECT_EQ(capture.sampleIndex(0), 0u);
    for (const double time : {10.0, 20.0, 20.0, 30.0}) {
        capture.append(time, std::vector<double>{0});
    }
    // The result is the number of samples at or before the time, which is also the index of the
    // first later sample. Both samples at 20 count, so 20 gives 3, and a time after the last
    // sample gives the size, one past the last valid index.
    const std::pair<double, std::size_t> cases[] = {{5, 0},  {10, 1}, {15, 1},
                                                    {20, 3}, {30, 4}, {40, 4}};
    for (const auto& [time, index] : cases) {
        EXPECT_EQ(capture.sampleIndex(time), index) << time;
    }
}

/// Sample rows of channel 0: time and value.
using Rows = std::vector<std::pair<double, double>>;

/// A 0/1 square wave of period 100 ms, high for the first 25 ms, sampled every `step` ms.
Rows squareWave(double step, double until) {
    Rows rows;
    // Both ends are included, so a step of 1 up to 1000 gives 1001 rows. Whole steps add up
    // exactly in a double, which keeps the edges on exact times.
    for (double t = 0; t <= until; t += step) {
        rows.emplace_back(t, std::fmod(t, 100) < 25 ? 1.0 : 0.0);
    }
    return rows;
}

/// The given values at 0, 10, 20 ... ms.
Rows everyTen(const std::vector<double>& values) {
    Rows rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
        rows.emplace_back(10.0 * static_cast<double>(i), values[i]);
    }
    return rows;
}

// Rows must be in time order, because append treats a step back in time as a restart and would
// drop the rows before it.
void fill(ScopeCapture& capture, const Rows& rows) {
    for (const auto& [time, value] : rows) {
        capture.append(time, std::vector<double>{value});
    }
}

void expectNear(const std::optional<double>& actual, const std::optional<double>& expected) {
    // Stops before an empty optional is dereferenced. The assertion leaves only this helper, so
    // the caller goes on with its next check.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9);
    }
}

TEST(ScopeCaptureTest, MeasuresAChannelOverAWindow) {
    using M = ScopeCapture::Measurement;
    const std::optional<double> none;
    struct Case {
        const char* name;
        Rows rows;
        int channel;
        double from;
        double to;
        std::optional<M> expected;
    };
    // Expected values are minimum, maximum, mean, period, duty and high width. The sample at the
    // window's end adds nothing: of the times 0 to 999, 250 are high, giving 0.25, whereas
    // counting 1000 would give 251/1001. A pulse cut by the window does not shorten the width.
    // With two pulses, the rises at 10 and 40 give the period 30, and the widths 10 and 20 average
    // 15. A constant channel has no edges and no duty.
    const Case cases[] = {
        {"square wave sampled every ms", squareWave(1, 1000), 0, 0, 1000,
         M{0, 1, 0.25, 100, 0.25, 25}},
        {"square wave sampled every 5 ms", squareWave(5, 2000), 0, 0, 1000,
         M{0, 1, 0.25, 100, 0.25, 25}},
        {"window from the middle of a pulse", squareWave(1, 1000), 0, 10, 510,
         M{0, 1, 0.25, 100, 0.25, 25}},
        {"window from the middle of a gap", squareWave(1, 1000), 0, 50, 450,
         M{0, 1, 0.25, 100, 0.25, 25}},
        {"window reaching before the first sample", squareWave(1, 1000), 0, -500, 500,
         M{0, 1, 0.25, 100, 0.25, 25}},
        {"constant channel", everyTen({3, 3, 3, 3}), 0, 0, 40, M{3, 3, 3, none, none, none}},
        {"NaN is skipped", everyTen({0, 1, nan, 1, 0}), 0, 0, 50, M{0, 1, 0.5, none, 0.5, 30}},
        {"NaN breaks an edge pair", everyTen({0, nan, 1, 0, 0}), 0, 0, 50,
         M{0, 1, 0.25, none, 0.25, none}},
        {"two pulses give a period", everyTen({0, 2, 0, 0, 2, 2, 0}), 0, 0, 70,
         M{0, 2, 6.0 / 7, 30, 3.0 / 7, 15}},
        {"only NaN", everyTen({nan, nan}), 0, 0, 20, std::nullopt},
        {"empty window", squareWave(1, 100), 0, 50, 50, std::nullopt},
        {"reversed window", squareWave(1, 100), 0, 60, 50, std::nullopt},
        {"window before every sample", squareWave(1, 100), 0, -50, -10, std::nullopt},
        {"channel out of range", squareWave(1, 100), 4, 0, 100, std::nullopt},
        {"negative channel", squareWave(1, 100), -1, 0, 100, std::nullopt},
        {"empty capture", {}, 0, 0, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopeCapture capture;
        fill(capture, c.rows);
        const std::optional<M> m = capture.measure(c.channel, c.from, c.to);
        ASSERT_EQ(m.has_value(), c.expected.has_value());
        // The assertion above made sure both sides agree, so here both are empty and there is
        // nothing to compare.
        if (!m) {
            continue;
        }
        EXPECT_DOUBLE_EQ(m->min, c.expected->min);
        EXPECT_DOUBLE_EQ(m->max, c.expected->max);
        EXPECT_NEAR(m->mean, c.expected->mean, 1e-9);
        expectNear(m->period, c.expected->period);
        expectNear(m->duty, c.expected->duty);
        expectNear(m->highWidth, c.expected->highWidth);
        expectNear(m->frequency(), c.expected->frequency());
    }
    ScopeCapture capture;
    fill(capture, squareWave(1, 1000));
    // A period of 100 ms is 10 per second, so the frequency is in hertz while the times are in
    // milliseconds.
    EXPECT_EQ(capture.measure(0, 0, 1000)->frequency(), 10.0);
}

TEST(ScopeCaptureTest, FindsTheLatestTriggerCrossingInTheSearchWindow) {
    // Rises at 0, 100 ... 1000 and falls at 25, 125 ... 925; the newest sample is at 1000.
    ScopeCapture capture;
    fill(capture, squareWave(1, 1000));
    struct Case {
        Edge edge;
        double level;
        double before;
        double span;
        std::optional<double> expected;
    };
    // The search ends at the newest time minus before and reaches back by span, both ends
    // included: before 50 and span 50 search 900 to 950 and find the rise at 900. A value equal to
    // the level counts as above it, so level 1 still finds edges, while level 0 finds none because
    // no sample lies below it. The result is the time of the sample after the crossing.
    const Case cases[] = {
        {Edge::rising, 0.5, 0, 1000, 1000},        {Edge::rising, 0.5, 50, 1000, 900},
        {Edge::falling, 0.5, 50, 1000, 925},       {Edge::falling, 0.5, 80, 1000, 825},
        {Edge::rising, 0.5, 50, 10, std::nullopt}, {Edge::rising, 0.5, 50, 50, 900},
        {Edge::rising, 1, 50, 1000, 900},          {Edge::rising, 0, 50, 1000, std::nullopt},
        {Edge::falling, 1, 50, 1000, 925},         {Edge::falling, 0, 50, 1000, std::nullopt},
        {Edge::rising, 2, 0, 1000, std::nullopt},  {Edge::rising, 0.5, 2000, 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ScopeCapture::edgeText(c.edge) << " level " << c.level
                                          << " before " << c.before << " span " << c.span);
        EXPECT_EQ(capture.triggerTime(0, c.edge, c.level, c.before, c.span), c.expected);
    }
    EXPECT_EQ(capture.triggerTime(4, Edge::rising, 0.5, 0, 1000), std::nullopt);
    EXPECT_EQ(ScopeCapture().triggerTime(0, Edge::rising, 0.5, 0, 1000), std::nullopt);
    // A NaN on either side of a crossing hides it.
    ScopeCapture gaps;
    fill(gaps, everyTen({0, 1, nan, 1, 1}));
    EXPECT_EQ(gaps.triggerTime(0, Edge::rising, 0.5, 0, 100), 10.0);
    // The newest sample is at 40, so the search ends at 15 and starts before the first sample,
    // which does no harm.
    EXPECT_EQ(gaps.triggerTime(0, Edge::rising, 0.5, 25, 100), 10.0);
    gaps.clear();
    fill(gaps, everyTen({0, nan, 1, 1}));
    // The step from 0 to 1 has the NaN in the middle, so no two neighbouring samples show a rise.
    EXPECT_EQ(gaps.triggerTime(0, Edge::rising, 0.5, 0, 100), std::nullopt);
}

TEST(ScopeCaptureTest, EdgesHaveTheirTexts) {
    // Turns each edge into its text and back, so an edge whose text cannot be read again would
    // fail here.
    for (const Edge edge : ScopeCapture::allEdges) {
        EXPECT_EQ(ScopeCapture::edgeFromText(ScopeCapture::edgeText(edge)), edge);
    }
    EXPECT_EQ(ScopeCapture::edgeText(Edge::rising), "rising");
    EXPECT_EQ(ScopeCapture::edgeText(Edge::falling), "falling");
    EXPECT_EQ(ScopeCapture::edgeFromText("up"), std::nullopt);
}

} // namespace
} // namespace tarvik
