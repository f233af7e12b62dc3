// The signal views' drawing on the offscreen platform: one oscilloscope redraw of a full
// capture (4 channels x 120,000 rows, all inside the window: dense square waves and ramps)
// beside one of a 2,000-row window of the same length of capture, and one graph chart of 8
// series x 20,000 samples. Each should stay under 16 ms, one frame at 60 Hz.

#include "QtBenchmarkMain.h"
#include "signals/GraphChart.h"
#include "signals/GraphRecorder.h"
#include "signals/ScopeLogic.h"
#include "signals/ScopeScreen.h"
#include "signals/ScopeState.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <deque>

namespace {

using namespace tarvik;

constexpr int rows = 120'000;
const QSize screen(1000, 500);

/// Row i: two square waves of a few samples' period, a fast and a slow ramp.
std::array<double, 4> row(int i) {
    return {i % 6 < 3 ? 1.0 : 0.0, i % 10 < 7 ? 1.0 : 0.0, double(i % 500) / 500,
            double(i % 40'000) / 40'000};
}

/// A capture of `rows` rows `step` ms apart, its settings at that time base and the logic.
struct Scope {
    ScopeCapture capture;
    ScopeState view;
    ScopeLogic logic{{&capture, &view, 0, true, {}, nullptr, {}}};

    Scope(double step, int timeIndex) {
        capture.setSources({ScopeSource::digitalOut(0), ScopeSource::digitalOut(1),
                            ScopeSource::analogIn(0), ScopeSource::analogIn(1)});
        for (int i = 0; i < rows; ++i) {
            capture.append(i * step, row(i));
        }
        view.setTimeIndex(timeIndex);
    }
};

void redraw(benchmark::State& state, Scope& scope, double start, std::size_t inside) {
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        ScopeScreen::draw(painter, screen, start, scope.logic, 1);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inside));
}

void BM_ScopeFullCapture(benchmark::State& state) {
    // 10 divisions of 5 s hold all 120,000 rows.
    Scope scope(50'000.0 / rows, 11);
    redraw(state, scope, 0, rows);
}
BENCHMARK(BM_ScopeFullCapture)->Unit(benchmark::kMillisecond);

void BM_ScopeTwoThousandRowWindow(benchmark::State& state) {
    // One row per ms at 200 ms per division: 2,000 rows inside the window.
    Scope scope(1, 7);
    redraw(state, scope, 100'000, 2'000);
}
BENCHMARK(BM_ScopeTwoThousandRowWindow)->Unit(benchmark::kMillisecond);

void BM_GraphChartEightSeries(benchmark::State& state) {
    constexpr int series = 8;
    constexpr int samples = 20'000;
    GraphRecorder recorder;
    std::deque<GraphRecorder::Sample> recorded;
    for (int i = 0; i < samples; ++i) {
        GraphRecorder::Sample sample{i * 0.033, {}};
        for (int s = 0; s < series; ++s) {
            sample.values[std::to_string(s + 1) + ".0"] =
                s % 2 ? (i / (s + 2)) % 2 : i % (50 * s + 7);
        }
        recorded.push_back(std::move(sample));
    }
    recorder.setSamples(std::move(recorded));
    GraphChart chart(recorder);
    std::vector<GraphChart::Series> list;
    for (int s = 0; s < series; ++s) {
        list.push_back({std::to_string(s + 1) + ".0", QStringLiteral("Blok%1.Q").arg(s + 1)});
    }
    chart.setSeries(std::move(list));
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.render(painter, QRectF(QPointF(), screen));
    }
    state.SetItemsProcessed(state.iterations() * series * samples);
}
BENCHMARK(BM_GraphChartEightSeries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv);
}
