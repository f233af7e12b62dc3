#include "simulation/ToneGenerator.h"

#include <algorithm>

namespace tarvik {

class ToneGenerator::Stream final : public QIODevice {
public:
    Stream(std::shared_ptr<State> state, double sampleRate)
        : m_state(std::move(state)), m_sampleRate(sampleRate) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // An endless source: the output may always read a full buffer.
        return QIODevice::bytesAvailable() + (1 << 16);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frames = maxSize / qint64(sizeof(float));
        // QAudioSink hands a byte buffer; floats are written through a properly aligned copy
        // only when the buffer is not aligned for them.
        if (reinterpret_cast<quintptr>(data) % alignof(float) == 0) {
            render(*m_state, reinterpret_cast<float*>(data), frames, m_sampleRate);
        } else {
            std::vector<float> samples(static_cast<std::size_t>(frames));
            render(*m_state, samples.data(), frames, m_sampleRate);
            std::copy_n(reinterpret_cast<const char*>(samples.data()), frames * sizeof(float),
                        data);
        }
        return frames * qint64(sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<State> m_state;
    double m_sampleRate;
};

ToneGenerator::ToneGenerator(std::unique_ptr<ToneOutput> output)
    : m_output(std::move(output)), m_state(std::make_shared<State>()) {}

ToneGenerator::~ToneGenerator() {
    if (m_playing) {
        m_output->stop();
    }
}

ToneGenerator& ToneGenerator::shared() {
    // Never destroyed: the audio sink must not outlive the application object in a static
    // destructor, and the generator lives as long as the program anyway.
    static ToneGenerator* generator = new ToneGenerator(ToneOutput::system());
    return *generator;
}

double ToneGenerator::frequencyOf(const std::vector<VirtualBoard::Device>& tones) {
    for (const VirtualBoard::Device& tone : tones) {
        if (tone.values.empty() || tone.values[0] == 0) {
            continue;
        }
        if (tone.values.size() == 1) {
            return 20;
        }
        return std::clamp<double>(tone.values[1], 20, 10000);
    }
    return 0;
}

void ToneGenerator::render(State& state, float* samples, qint64 frames, double sampleRate) {
    std::lock_guard guard(state.lock);
    const double frequency = state.frequency;
    const double step = frequency / sampleRate;
    double phase = state.phase;
    // The step is rarely exact in binary: a phase a hair below a half or a whole counts as
    // reaching it, so a period of whole frames splits evenly and never drifts by one.
    constexpr double slack = 1e-9;
    for (qint64 i = 0; i < frames; ++i) {
        samples[i] = frequency > 0 ? (phase < 0.5 - slack ? amplitude : -amplitude) : 0.0f;
        phase += step;
        if (phase >= 1 - slack) {
            phase -= 1;
        }
    }
    state.phase = phase;
}

void ToneGenerator::update(const std::vector<VirtualBoard::Device>& tones) {
    const double f = frequencyOf(tones);
    {
        std::lock_guard guard(m_state->lock);
        m_state->frequency = f;
    }
    if (f > 0 && !m_playing) {
        start();
    } else if (f == 0 && m_playing) {
        m_output->stop();
        m_stream.reset();
        m_playing = false;
    }
}

double ToneGenerator::frequency() {
    std::lock_guard guard(m_state->lock);
    return m_state->frequency;
}

void ToneGenerator::start() {
    const int preferred = m_output->preferredRate();
    const int rate = preferred > 0 ? preferred : fallbackRate;
    m_stream = std::make_unique<Stream>(m_state, rate);
    m_playing = m_output->start(*m_stream, rate);
    if (!m_playing) {
        m_stream.reset();
    }
}

} // namespace tarvik
