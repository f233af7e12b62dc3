/*
 * Exercises the recorder alone, with fake live values and made-up times, so no test has to wait.
 * Recording looks up each key whose chart number is above 0 and stores the values found in one
 * sample, timed from the first sample taken. The tests cover how keys are read, when a refresh is
 * kept, how the oldest samples are dropped, which writes send change signals, and how presets are
 * written and applied.
 */
#include "signals/GraphRecorder.h"

#include "SignalsTestSupport.h"
#include "signals/GraphSignal.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::FakeValues;

// The clock's zero point serves as a fixed start, and tests add offsets to it.
const GraphRecorder::Clock::time_point t0{};

TEST(GraphRecorderTest, WithoutAChartedSignalNothingIsRecorded) {
    FakeValues live;
    live.outputs[{1, 0}] = {SimValue(true)};
    GraphRecorder recorder;
    // Block 1 has a live value, but 0 and negative numbers both mean off the charts, so there is
    // no sample and the start stays unset.
    recorder.setGraphNumber({{"1.0", 0}, {"2.0", -1}});
    recorder.record(live, t0);
    EXPECT_TRUE(recorder.samples().empty());
    EXPECT_EQ(recorder.start(), std::nullopt);
}

TEST(GraphRecorderTest, KeysNameABlockAndAnOutputAndIntegersAreChartedExactly) {
    FakeValues live;
    live.outputs[{12, 0}] = {SimValue(true)};
    live.outputs[{12, 1}] = {SimValue(std::int16_t(-7)), 3};
    // This is 2^24 + 1, the first whole number a float can't hold; passing through a float would
    // give 16777216.
    live.outputs[{3, 2}] = {SimValue(std::int32_t(16777217))};
    live.outputs[{5, 0}] = {SimValue(std::int32_t(-2147483647))};
    live.outputs[{4, 0}] = {SimValue(0.5f)};
    GraphRecorder recorder;
    // Three keys give no value: 7 has one number and 1.2.3 has three, where a block and an output
    // are needed, and 9.0 is well formed but has no live output.
    recorder.setGraphNumber({{"12.0", 1},
                             {"12.1", 2},
                             {".3..2.", 1},
                             {"4.0", 8},
                             {"7", 1},
                             {"9.0", 1},
                             {"1.2.3", 1},
                             {"a.4.0", 3},
                             {"5.0", 1}});
    recorder.record(live, t0 + 2s);

    ASSERT_EQ(recorder.samples().size(), 1u);
    EXPECT_EQ(recorder.start(), t0 + 2s);
    const std::map<std::string, double> expected = {
        {"12.0", 1.0},                          // a bit gives 1
        {"12.1", -7.0},                         // the error code is not looked at
        {".3..2.", 16777217},                   // empty parts dropped; a long beyond 2^24 exact
        {"4.0", 0.5},           {"a.4.0", 0.5}, // the part that is no number is dropped
        {"5.0", -2147483647.0},
    };
    EXPECT_EQ(recorder.samples()[0].values, expected);
    // Times count from the start, which is the first sample's own moment, so this is 0 and not 2.
    EXPECT_EQ(recorder.samples()[0].t, 0.0);
}

TEST(GraphRecorderTest, ASteadySignalIsSampledTwiceASecondAndTheOldestGoFirst) {
    FakeValues live;
    live.outputs[{1, 0}] = {SimValue(std::int16_t(5))};
    GraphRecorder recorder;
    recorder.setMaxSamples(3);
    recorder.setGraphNumber({{"1.0", 1}});

    // Refreshes 0.2 s apart: kept at 0, then at the first refresh 0.5 s or more later.
    for (const auto at : {0ms, 200ms, 400ms, 600ms}) {
        recorder.record(live, t0 + at);
    }
    ASSERT_EQ(recorder.samples().size(), 2u);
    EXPECT_DOUBLE_EQ(recorder.samples()[1].t, 0.6);
    live.outputs[{1, 0}] = {SimValue(std::int16_t(6))};
    recorder.record(live, t0 + 610ms);
    EXPECT_EQ(recorder.samples().size(), 3u) << "a change at once";

    live.outputs[{1, 0}] = {SimValue(std::int16_t(7))};
    recorder.record(live, t0 + 620ms);
    // The limit is three. The fourth sample pushes out the one at 0, leaving 0.6, 0.61 and 0.62.
    ASSERT_EQ(recorder.samples().size(), 3u);
    EXPECT_DOUBLE_EQ(recorder.samples().front().t, 0.6);
    EXPECT_DOUBLE_EQ(recorder.samples().back().t, 0.62);
}

TEST(GraphRecorderTest, TheTwentyThousandAndFirstSampleDropsTheOldest) {
    FakeValues live;
    GraphRecorder recorder;
    recorder.setGraphNumber({{"1.0", 1}});
    for (int i = 0; i <= 20000; ++i) {
        // The value changes on every refresh, so all 20001 are kept although they are 1 ms apart.
        // The default limit then drops value 0, leaving 1 to 20000.
        live.outputs[{1, 0}] = {SimValue(std::int32_t(i))};
        recorder.record(live, t0 + i * 1ms);
    }
    ASSERT_EQ(recorder.samples().size(), 20000u);
    EXPECT_EQ(recorder.samples().front().values.at("1.0"), 1.0);
    EXPECT_EQ(recorder.samples().back().values.at("1.0"), 20000.0);
}

TEST(GraphRecorderTest, ActiveGraphsAndKeysAndTheirChangeSignals) {
    GraphRecorder recorder;
    QSignalSpy numbers(&recorder, &GraphRecorder::graphNumberChanged);
    QSignalSpy samples(&recorder, &GraphRecorder::samplesChanged);
    QSignalSpy start(&recorder, &GraphRecorder::startChanged);

    recorder.setGraphNumber({{"2.1", 3}, {"10.0", 1}, {"3.0", 0}, {"4.0", -2}, {"7.0", 3}});
    recorder.setGraphNumber({{"2.1", 3}, {"10.0", 1}, {"3.0", 0}, {"4.0", -2}, {"7.0", 3}});
    recorder.setGraphNumber("3.0", 0);
    EXPECT_EQ(numbers.count(), 1) << "equal writes stay silent";
    recorder.setGraphNumber("9.0", 0);
    EXPECT_EQ(numbers.count(), 2) << "a new entry of 0 is stored";
    EXPECT_EQ(recorder.graphNumber().at("9.0"), 0);

    // Chart 3 has two signals but is listed once, and the entries of 0 and -2 count for nothing.
    EXPECT_EQ(recorder.activeGraphs(), (std::vector<int>{1, 3}));
    // Keys are sorted as text, not as numbers, so 10.0 comes before 2.1.
    EXPECT_EQ(recorder.activeKeys(), (std::vector<std::string>{"10.0", "2.1", "7.0"}));

    recorder.setSamples({});
    recorder.setSamples({});
    EXPECT_EQ(samples.count(), 2) << "samples always notify";
    // The start was already unset, so this write changes nothing and sends no signal, unlike the
    // writes of samples above.
    recorder.setStart(std::nullopt);
    EXPECT_EQ(start.count(), 0);
}

TEST(GraphRecorderTest, PresetsNameOutputsByLabelAndApplyingStartsAnew) {
    const std::vector<GraphSignal> signalList = {
        {12, 0, "T1.Q", "Q"}, {12, 1, "T1.ET", "ET"}, {3, 0, "A.Q", "Q"}, {0, 0, "B.Q", "Q"}};
    GraphRecorder recorder;
    // Only two of these reach the preset: 12.0 has number 0, and 99.0 isn't in the signal list.
    // Output 12.1 comes before 3.0 because the list has it first.
    recorder.setGraphNumber({{"3.0", 2}, {"12.1", 1}, {"12.0", 0}, {"99.0", 4}});
    const XmlNodePtr preset = recorder.presetNode("Motor", signalList);
    ASSERT_EQ(preset->name, "PRESET");
    EXPECT_EQ(preset->attributes, (std::vector<XmlAttribute>{{"NAME", "Motor"}}));
    ASSERT_EQ(preset->children.size(), 2u) << "list order, charted signals only";
    EXPECT_EQ(preset->children[0]->name, "SIGNAL");
    EXPECT_EQ(preset->children[0]->attributes,
              (std::vector<XmlAttribute>{{"Id", "12"}, {"Pin", "ET"}, {"GN", "1"}}));
    EXPECT_EQ(preset->children[1]->attributes,
              (std::vector<XmlAttribute>{{"Id", "3"}, {"Pin", "Q"}, {"GN", "2"}}));
    EXPECT_FALSE(preset->text || preset->children[0]->text);

    // One SIGNAL element and the chart numbers expected after applying it. An empty map means the
    // element was skipped.
    struct Case {
        std::vector<XmlAttribute> signal;
        std::map<std::string, int> numbers;
    } const cases[] = {
        {{{"Id", "12"}, {"Pin", "Q"}, {"GN", "12"}}, {{"12.0", 12}}}, // no range check
        {{{"Id", "3"}, {"Pin", "Q"}, {"GN", "0"}}, {{"3.0", 0}}},
        {{{"Id", "3"}, {"Pin", "Q"}, {"GN", "-1"}}, {{"3.0", -1}}},
        {{{"Id", "0"}, {"Pin", "Q"}, {"GN", "1"}}, {{"0.0", 1}}},
        {{{"Id", "12"}, {"Pin", "q"}, {"GN", "1"}}, {}}, // labels compare exactly
        {{{"Id", "12"}, {"GN", "1"}}, {}},               // no Pin matches nothing
        {{{"Id", "x"}, {"Pin", "Q"}, {"GN", "1"}}, {}},
        {{{"Id", "12"}, {"Pin", "Q"}, {"GN", ""}}, {}},
        {{{"Id", "12"}, {"Pin", "Q"}, {"GN", "4294967297"}}, {}}, // would wrap to chart 1
        {{{"Id", "5"}, {"Pin", "Q"}, {"GN", "1"}}, {}},           // no such output
    };
    for (const Case& c : cases) {
        // Each round first sets a number and records a sample, so the empty recording and replaced
        // numbers checked below are the work of applyPreset, even when no signal matches.
        FakeValues live;
        live.outputs[{3, 0}] = {SimValue(true)};
        recorder.setGraphNumber({{"3.0", 1}});
        recorder.record(live, t0);
        ASSERT_FALSE(recorder.samples().empty());

        const XmlNodePtr applied =
            XmlNode::make("PRESET", {{"NAME", "x"}},
                          {XmlNode::make("NOTE", {{"Id", "3"}, {"Pin", "Q"}, {"GN", "5"}}),
                           XmlNode::make("SIGNAL", c.signal)});
        recorder.applyPreset(*applied, signalList);
        EXPECT_EQ(recorder.graphNumber(), c.numbers) << c.signal[0].second;
        EXPECT_TRUE(recorder.samples().empty());
        EXPECT_EQ(recorder.start(), std::nullopt);
    }
}

} // namespace
} // namespace tarvik
