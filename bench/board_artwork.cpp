// The drawn boards redrawn for new frames of a running program on the offscreen platform: 1000
// frames of the ZariZez view (picture kept, live overlays drawn over it) rendered into an image,
// beside the same frames with the picture drawn anew each time, and the micro:bit view; each view
// has a breadboard attached, whose card takes every frame too.
// Reports frames per second (items_per_second).
// Goals: under 3 ms a frame for the ZariZez view, under 2 ms for the micro:bit view.

#include "BoardViewRig.h"
#include "QtBenchmarkMain.h"
#include "simulation/BoardSections.h"
#include "simulation/MicrobitArtwork.h"
#include "simulation/MicrobitBoardArea.h"
#include "simulation/MicrobitBoardView.h"
#include "simulation/ZariZezArtwork.h"
#include "simulation/ZariZezBoardArea.h"
#include "simulation/ZariZezBoardView.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using tarvik::VirtualBoard;

constexpr int frames = 1000;

/// A busy board: LEDs dimming, the LCD counting, the relay ticking, the motor turning.
VirtualBoard::Snapshot busySnapshot(int frame) {
    VirtualBoard::Snapshot s;
    for (int i = 0; i < 4; ++i) {
        s.pwm[std::size_t(i)] = std::int16_t((frame * 7 + i * 60) % 256);
    }
    s.dout[4] = frame % 20 < 10;
    s.pwm[6] = 128;
    s.lcd = std::vector<std::string>{"Pocet " + std::to_string(frame), "Teplota 22,5"};
    s.segments = {{3, std::to_string(frame % 10000)}};
    s.segmentOrder = {3};
    std::vector<std::uint8_t> matrix(25);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        matrix[i] = std::uint8_t((frame * 13 + int(i) * 40) % 256);
    }
    s.microbitMatrix = matrix;
    s.microbitSoundLevel = std::int16_t(frame % 120);
    s.ai[0] = std::int16_t(frame % 1024);
    return s;
}

/// A board view of one kind over the busy snapshots, shown, with its settings.
struct Rig : tarvik::bench::BoardViewRig {
    explicit Rig(bool zariZez) : BoardViewRig(busySnapshot) {
        store.set("zariZezS6", true);
        target.zariZez = zariZez;
        target.microbit = !zariZez;
        target.pinout = zariZez ? tarvik::BoardPinout::zariZez() : tarvik::BoardPinout::microbit();
        open();
        QApplication::processEvents();
    }

    tarvik::ZariZezBoardArea& zariZezArea() const {
        return *qobject_cast<tarvik::ZariZezBoardView*>(
                    view->sections().content(tarvik::BoardSections::Kind::zariZez))
                    ->area();
    }
    tarvik::MicrobitBoardArea& microbitArea() const {
        return *qobject_cast<tarvik::MicrobitBoardView*>(
                    view->sections().content(tarvik::BoardSections::Kind::microbit))
                    ->board();
    }

    /// The board area redrawn into an image for each of the benchmark's frames.
    void renderFrames(benchmark::State& state, QWidget& area) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            for (int i = 0; i < frames; ++i) {
                view->setFrame(++frame);
                image.fill(Qt::transparent);
                area.render(&image);
            }
            benchmark::DoNotOptimize(image.constBits());
        }
        state.SetItemsProcessed(state.iterations() * frames);
    }
};

void BM_ZariZezFrame(benchmark::State& state) {
    Rig rig(true);
    rig.renderFrames(state, rig.zariZezArea());
}
BENCHMARK(BM_ZariZezFrame)->Unit(benchmark::kMillisecond);

void BM_ZariZezFrameArtworkAnew(benchmark::State& state) {
    Rig rig(true);
    tarvik::ZariZezBoardArea* area = &rig.zariZezArea();
    QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            rig.view->setFrame(++rig.frame);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                tarvik::ZariZezArtwork::draw(painter, QSizeF(area->size()));
            }
            area->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ZariZezFrameArtworkAnew)->Unit(benchmark::kMillisecond);

void BM_MicrobitFrame(benchmark::State& state) {
    Rig rig(false);
    rig.renderFrames(state, rig.microbitArea());
}
BENCHMARK(BM_MicrobitFrame)->Unit(benchmark::kMillisecond);

void BM_MicrobitArtworkOnly(benchmark::State& state) {
    QImage image(QSize(344, 280), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            tarvik::MicrobitArtwork art;
            art.matrix = *busySnapshot(++frame).microbitMatrix;
            image.fill(Qt::transparent);
            QPainter painter(&image);
            art.paint(painter, tarvik::MicrobitArtwork::size);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MicrobitArtworkOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv);
}
