/*
 * Feeds a GraphRecorder with made-up live values and made-up times and inspects the samples it
 * keeps. A map names the charted signals by keys such as "12.0", block and output. Each call of
 * record looks the values up through the LiveValues interface and adds a sample when one is due.
 * The tests pass the clock in, so they run without waiting.
 */
#include "shell/GraphRecorder.h"

#include "comm/LiveValues.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

/// Live values of a few block outputs.
class FakeValues : public LiveValues {
public:
    // Keyed by block and output. The tests change the entries between two calls of record to make
    // a signal move.
    std::map<std::pair<std::int64_t, int>, PinState> outputs;

    std::optional<PinState> outputValue(std::int64_t module, int output) const override {
        // An output that was not set up gives no value, which is how a key for a block that does
        // not exist is played.
        const auto found = outputs.find({module, output});
        return found != outputs.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<PinState> inputValue(std::int64_t, int, bool) const override {
        return std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

// A fixed starting point. Only the differences to it matter, so every run sees the same times.
const GraphRecorder::Clock::time_point t0{};

TEST(GraphRecorderTest, WithoutAChartedSignalNothingIsRecorded) {
    FakeValues live;
    live.outputs[{1, 0}] = {SimValue(true)};
    GraphRecorder recorder;
    // Only a number above zero puts a signal into a chart. With 0 and -1 there is nothing to
    // record, and the start time stays unset too.
    recorder.graphNumber = {{"1.0", 0}, {"2.0", -1}};
    recorder.record(live, t0);
    EXPECT_TRUE(recorder.samples.empty());
    EXPECT_EQ(recorder.start, std::nullopt);
}

TEST(GraphRecorderTest, KeysNameABlockAndAnOutputAndIntegersAreChartedExactly) {
    FakeValues live;
    live.outputs[{12, 0}] = {SimValue(true)};
    live.outputs[{12, 1}] = {SimValue(std::int16_t(-7)), 3};
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It would come back as
    // 16777216 if the value passed through one.
    live.outputs[{3, 2}] = {SimValue(std::int32_t(16777217))};
    live.outputs[{5, 0}] = {SimValue(std::int32_t(-2147483647))};
    live.outputs[{4, 0}] = {SimValue(0.5f)};
    GraphRecorder recorder;
    // "7" names no output and "9.0" has no live value, so neither appears in the sample. The
    // numbers 1, 2, 3 and 8 are all above zero and chart their signals alike.
    recorder.graphNumber = {{"12.0", 1}, {"12.1", 2}, {".3..2.", 1}, {"4.0", 8},
                            {"7", 1},    {"9.0", 1},  {"1.2.3", 1},  {"a.4.0", 3}, {"5.0", 1}};
    recorder.record(live, t0 + 2s);

    ASSERT_EQ(recorder.samples.size(), 1u);
    // The first sample sets the start, and its own t is therefore 0, although the clock already
    // stood at 2 s.
    EXPECT_EQ(recorder.start, t0 + 2s);
    const std::map<std::string, double> expected = {
        {"12.0", 1.0},                        // a bit gives 1
        {"12.1", -7.0},                       // the error code is not looked at
        {".3..2.", 16777217},                 // empty parts dropped; a long beyond 2^24 exact
        {"4.0", 0.5},         {"a.4.0", 0.5}, // the part that is no number is dropped
        {"5.0", -2147483647.0},
    };
    EXPECT_EQ(recorder.samples[0].values, expected);
    EXPECT_EQ(recorder.samples[0].t, 0.0);
}

TEST(GraphRecorderTest, ASteadySignalIsSampledTwiceASecondAndTheOldestGoFirst) {
    FakeValues live;
    live.outputs[{1, 0}] = {SimValue(std::int16_t(5))};
    // Keeps at most three samples, so the fourth one below pushes out the oldest.
    GraphRecorder recorder(3);
    recorder.graphNumber = {{"1.0", 1}};

    recorder.record(live, t0);
    recorder.record(live, t0 + 400ms);
    EXPECT_EQ(recorder.samples.size(), 1u) << "equal values within 0.5 s";
    // Exactly half a second is already enough. The limit itself counts as due.
    recorder.record(live, t0 + 500ms);
    EXPECT_EQ(recorder.samples.size(), 2u) << "equal values 0.5 s later";
    live.outputs[{1, 0}] = {SimValue(std::int16_t(6))};
    recorder.record(live, t0 + 510ms);
    EXPECT_EQ(recorder.samples.size(), 3u) << "a change at once";

    live.outputs[{1, 0}] = {SimValue(std::int16_t(7))};
    recorder.record(live, t0 + 520ms);
    ASSERT_EQ(recorder.samples.size(), 3u);
    // Samples were taken at 0, 0.5, 0.51 and 0.52 s, and the first has been dropped. The times
    // still count from the start of the recording, not from the oldest sample kept.
    EXPECT_DOUBLE_EQ(recorder.samples.front().t, 0.5);
    EXPECT_DOUBLE_EQ(recorder.samples.back().t, 0.52);
}

} // namespace
} // namespace tarvik
