// Ten seconds of a 1000 Hz tone at 48 kHz pulled from the tone generator's audio device in
// buffers of 1024 frames, as the audio output pulls them; next to it a plain fill of the same
// buffers. Goal: under 5 ms for the ten seconds.

#include "simulation/ToneGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int rate = 48000;
constexpr int seconds = 10;
constexpr int bufferFrames = 1024;

/// Hands the generator's device to the benchmark instead of a sound card.
class PulledOutput final : public tarvik::ToneOutput {
public:
    QIODevice* source = nullptr;
    int preferredRate() override { return rate; }
    bool start(QIODevice& device, int) override {
        source = &device;
        return true;
    }
    void stop() override { source = nullptr; }
};

void BM_ToneTenSeconds(benchmark::State& state) {
    auto output = std::make_unique<PulledOutput>();
    PulledOutput* pulled = output.get();
    tarvik::ToneGenerator tone(std::move(output));
    tone.update({{1, "Tone", {1, 1000}}});
    std::vector<float> buffer(bufferFrames);
    for (auto _ : state) {
        for (int done = 0; done < rate * seconds; done += bufferFrames) {
            pulled->source->read(reinterpret_cast<char*>(buffer.data()),
                                 qint64(buffer.size() * sizeof(float)));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(BM_ToneTenSeconds)->Unit(benchmark::kMillisecond);

void BM_PlainFillTenSeconds(benchmark::State& state) {
    std::vector<float> buffer(bufferFrames);
    float value = 0.08f;
    for (auto _ : state) {
        for (int done = 0; done < rate * seconds; done += bufferFrames) {
            std::fill(buffer.begin(), buffer.end(), value);
            value = -value;
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(BM_PlainFillTenSeconds)->Unit(benchmark::kMillisecond);

} // namespace
