#pragma once

#include "simulation/ToneOutput.h"
#include "simulator/VirtualBoard.h"

#include <QIODevice>

#include <memory>
#include <mutex>
#include <vector>

namespace tarvik {

/// Plays the first sounding buzzer of the running program as a square wave through the audio
/// output, and is silent otherwise. One generator serves the whole program (shared()); it is
/// changed on the main thread, and only frequency and phase are shared with the audio side.
class ToneGenerator {
public:
    /// What the main thread and the audio side share, under `lock`.
    struct State {
        std::mutex lock;
        /// Hertz; 0 is silent.
        double frequency = 0;
        /// Position within the period, 0 up to 1; never reset, so the wave never jumps.
        double phase = 0;
    };

    /// Sample rate used when the output names none.
    static constexpr int fallbackRate = 44100;
    static constexpr float amplitude = 0.08f;

    explicit ToneGenerator(std::unique_ptr<ToneOutput> output);
    ~ToneGenerator();
    ToneGenerator(const ToneGenerator&) = delete;
    ToneGenerator& operator=(const ToneGenerator&) = delete;

    /// The generator of the program, over the system's audio output; made on first use and kept
    /// for the program's life.
    static ToneGenerator& shared();

    /// The frequency the buzzers ask for: the first one that is on (values not empty, entry 0
    /// not 0), its entry 1 limited to 20-10000 Hz, 20 Hz with no entry 1; 0 when none is on.
    static double frequencyOf(const std::vector<VirtualBoard::Device>& tones);
    /// Fills `frames` mono samples: +amplitude in the first half of each period, -amplitude in
    /// the second, 0 at a frequency of 0 or less; advances the state's phase. Takes the lock.
    static void render(State& state, float* samples, qint64 frames, double sampleRate);

    /// Plays the buzzers' frequency: starts the output for a tone, stops it for silence. A
    /// failed start is silent and is tried again at the next update with a tone.
    void update(const std::vector<VirtualBoard::Device>& tones);

    double frequency();
    /// Whether the output plays (the sink exists).
    bool playing() const { return m_playing; }

private:
    /// Feeds the output from the render; readData runs on whichever thread the output pulls.
    class Stream;

    void start();

    std::unique_ptr<ToneOutput> m_output;
    std::shared_ptr<State> m_state;
    std::unique_ptr<Stream> m_stream;
    bool m_playing = false;
};

} // namespace tarvik
