/*
 * Runs a tone generator against an audio output that makes no sound, to check which buzzer is
 * chosen, when playing starts and stops, and which samples come out. Most tests keep a Log on the
 * stack, give the generator a FakeOutput that writes to it, call update() with buzzer states and
 * then read the log or pull samples from the device stored there. The last test calls the static
 * render() directly, without an output.
 */
#include "simulation/ToneGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

using Device = VirtualBoard::Device;

/// An audio output that plays nothing: it records its starts and stops and lets the test pull
/// the samples the generator's device gives.
class FakeOutput final : public ToneOutput {
public:
    // Lives outside the output because the generator owns the output; a test declares it before
    // the generator, so the reference in FakeOutput stays valid until the generator is gone.
    struct Log {
        int rate = 48000;
        bool device = true;
        int starts = 0;
        int stops = 0;
        int startedRate = 0;
        QIODevice* source = nullptr;
    };

    explicit FakeOutput(Log& log) : m_log(log) {}

    int preferredRate() override { return m_log.rate; }
    bool start(QIODevice& source, int sampleRate) override {
        ++m_log.starts;
        if (!m_log.device) {
            // A refused start is still counted in starts, but leaves source null.
            return false;
        }
        m_log.source = &source;
        m_log.startedRate = sampleRate;
        return true;
    }
    void stop() override {
        ++m_log.stops;
        m_log.source = nullptr;
    }

private:
    Log& m_log;
};

std::vector<float> pull(QIODevice& source, int frames) {
    // The filler 99 lies far outside the wave's ±0.08, so a frame the device left unwritten fails
    // the comparison.
    std::vector<float> samples(std::size_t(frames), 99.0f);
    const qint64 bytes =
        source.read(reinterpret_cast<char*>(samples.data()), qint64(frames * sizeof(float)));
    EXPECT_EQ(bytes, qint64(frames * sizeof(float)));
    return samples;
}

Device buzzer(std::vector<std::int16_t> values) {
    return Device{1, "Tone", std::move(values)};
}

TEST(ToneGenerator, FrequencyIsTheFirstBuzzerThatIsOnWithinTheLimits) {
    struct Case {
        std::vector<Device> tones;
        // Values are {on, frequency}: 5 is raised to 20 and 15000 lowered to 10000, a buzzer that
        // is on without a frequency gives 20, and 0 means that none is on.
        double frequency;
    } cases[] = {
        {{}, 0},
        {{buzzer({1})}, 20},
        {{buzzer({1, 5})}, 20},
        {{buzzer({1, 15000})}, 10000},
        {{buzzer({0, 440}), buzzer({1, 880})}, 880},
        {{buzzer({1, 440}), buzzer({1, 880})}, 440},
        {{buzzer({}), buzzer({0, 300})}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToneGenerator::frequencyOf(c.tones), c.frequency) << c.tones.size();
    }
}

TEST(ToneGenerator, SquareWaveRunsItsPhaseAcrossBuffers) {
    FakeOutput::Log log;
    ToneGenerator tone(std::make_unique<FakeOutput>(log));
    tone.update({buzzer({1, 1000})});
    ASSERT_NE(log.source, nullptr);
    EXPECT_EQ(log.startedRate, 48000);

    // One period of 48 frames read in two buffers that split the positive half.
    std::vector<float> wave = pull(*log.source, 10);
    const std::vector<float> rest = pull(*log.source, 38);
    wave.insert(wave.end(), rest.begin(), rest.end());
    // 48000 / 1000 gives 48 frames a period, 24 high and 24 low. The first read ends after 10 high
    // frames, so the second must go on with 14 more before the sign changes.
    for (int i = 0; i < 48; ++i) {
        EXPECT_FLOAT_EQ(wave[std::size_t(i)], i < 24 ? 0.08f : -0.08f) << i;
    }
    // Frame 49 opens the next period, so the phase has wrapped around exactly.
    EXPECT_FLOAT_EQ(pull(*log.source, 1)[0], 0.08f);
}

TEST(ToneGenerator, SecondBuzzerTakesOverWithoutARestartAndSilenceStops) {
    FakeOutput::Log log;
    ToneGenerator tone(std::make_unique<FakeOutput>(log));
    tone.update({buzzer({1, 440}), buzzer({1, 880})});
    EXPECT_EQ(tone.frequency(), 440);
    tone.update({buzzer({0, 440}), buzzer({1, 880})});
    EXPECT_EQ(tone.frequency(), 880);
    EXPECT_EQ(log.starts, 1);
    EXPECT_TRUE(tone.playing());

    tone.update({buzzer({0, 440})});
    EXPECT_FALSE(tone.playing());
    EXPECT_EQ(log.stops, 1);
    tone.update({});
    // Nothing plays any more, so another silent update must not stop the output again.
    EXPECT_EQ(log.stops, 1);
}

TEST(ToneGenerator, WithoutADeviceIsSilentAndTriesAgain) {
    FakeOutput::Log log;
    log.device = false;
    log.rate = 0;
    ToneGenerator tone(std::make_unique<FakeOutput>(log));
    tone.update({buzzer({1, 440})});
    EXPECT_FALSE(tone.playing());
    EXPECT_EQ(tone.frequency(), 440);

    log.device = true;
    tone.update({buzzer({1, 440})});
    EXPECT_TRUE(tone.playing());
    // The refused attempt was the first start; the same buzzer state is enough to try once more.
    EXPECT_EQ(log.starts, 2);
    EXPECT_EQ(log.startedRate, ToneGenerator::fallbackRate);
}

TEST(ToneGenerator, SilenceRendersZeros) {
    ToneGenerator::State state;
    float samples[4] = {1, 1, 1, 1};
    ToneGenerator::render(state, samples, 4, 48000);
    for (float s : samples) {
        EXPECT_EQ(s, 0.0f);
    }
}

} // namespace
} // namespace tarvik
