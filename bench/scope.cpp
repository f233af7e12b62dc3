// The oscilloscope capture under a long run: one million sample rows of four channels appended
// at the default capacity (so the buffer trims in bulk again and again), then the measurements
// of one channel over the 120,000 newest rows, the window a full capture holds.

#include "simulator/ScopeCapture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using tarvik::ScopeCapture;

constexpr int appends = 1'000'000;
constexpr std::size_t window = 120'000;

/// Row i of a run sampled every ms: a square wave of period 100 ms, a ramp and two constants.
std::array<double, 4> row(int i) {
    return {i % 100 < 25 ? 1.0 : 0.0, static_cast<double>(i % 1000), 3.0, 0.5};
}

void fill(ScopeCapture& capture) {
    for (int i = 0; i < appends; ++i) {
        capture.append(i, row(i));
    }
}

void BM_AppendMillionRows(benchmark::State& state) {
    for (auto _ : state) {
        ScopeCapture capture;
        fill(capture);
        benchmark::DoNotOptimize(capture.times().data());
    }
    state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(BM_AppendMillionRows)->Unit(benchmark::kMillisecond);

void BM_MeasureNewestRows(benchmark::State& state) {
    ScopeCapture capture;
    fill(capture);
    const std::vector<double>& times = capture.times();
    if (times.size() < window) {
        state.SkipWithError("the capture holds fewer rows than the window");
        return;
    }
    const double from = times[times.size() - window];
    const double to = times.back();
    for (auto _ : state) {
        benchmark::DoNotOptimize(capture.measure(0, from, to));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(window));
}
BENCHMARK(BM_MeasureNewestRows)->Unit(benchmark::kMillisecond);

} // namespace
