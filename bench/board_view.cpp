// The board view redrawn for a new frame of a busy program: 4 RGB strips of 300 LEDs running a
// rainbow chase (the colours move on by one LED each frame), an OLED and 8 sensors, in a window
// on the offscreen platform with a breadboard attached, each frame a new snapshot and one pass
// of the event loop that lays out and repaints what changed; next to it the same LEDs, screen
// and sliders painted straight with QPainter into an image. Reports frames per second
// (items_per_second). Goal: under 10 ms per frame.

#include "BoardViewRig.h"
#include "QtBenchmarkMain.h"
#include "simulation/BoardSections.h"
#include "simulation/OledScreen.h"
#include "simulation/StripRows.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using tarvik::VirtualBoard;

constexpr int strips = 4;
constexpr int ledsPerStrip = 300;
constexpr int sensors = 8;
constexpr int frames = 300;

VirtualBoard::Snapshot busySnapshot(int frame) {
    VirtualBoard::Snapshot s;
    for (int k = 0; k < strips; ++k) {
        VirtualBoard::Snapshot::Strip strip{k + 2, {}};
        for (int i = 0; i < ledsPerStrip; ++i) {
            const QColor hue =
                QColor::fromHsv((i + frame) % ledsPerStrip * 359 / ledsPerStrip, 255, 255);
            strip.colors.push_back(hue.rgb() & 0xFFFFFF);
        }
        s.strips.push_back(std::move(strip));
    }
    VirtualBoard::Snapshot::Oled oled;
    oled.texts = {{0, 0, 1, "Teplota " + std::to_string(frame % 100)}, {0, 16, 2, "21,5 C"}};
    oled.bars = {{0, 48, 128, 10, (frame % 100) / 100.0}};
    s.oled = oled;
    for (int k = 0; k < sensors; ++k) {
        s.sensors.push_back({k + 10, "DS18B20", {std::int16_t((frame + k * 10) % 1000)}});
    }
    return s;
}

void BM_BoardViewFrame(benchmark::State& state) {
    tarvik::bench::BoardViewRig rig(busySnapshot);
    rig.target.braxo = true;
    rig.target.pinout = tarvik::BoardPinout::braxoP();
    rig.open();
    tarvik::VirtualBoardView& view = *rig.view;
    // Nested layouts settle one level per pass; then the window takes the whole row.
    for (int pass = 0; pass < 10; ++pass) {
        QApplication::processEvents();
    }
    view.resize(view.sections().size());
    QApplication::processEvents();
    state.counters["width"] = view.width();
    state.counters["height"] = view.height();
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            view.setFrame(++rig.frame);
            QApplication::processEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_BoardViewFrame)->Unit(benchmark::kMillisecond);

void BM_PlainPainterFrame(benchmark::State& state) {
    QImage image(QSize(1400, 700), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            const VirtualBoard::Snapshot s = busySnapshot(++frame);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int k = 0; k < strips; ++k) {
                for (int n = 0; n < ledsPerStrip; ++n) {
                    const QPointF centre(68 + k * 220 + (n % 10) * 20, 18 + (n / 10) * 20);
                    const QColor color =
                        tarvik::StripRow::ledColor(s.strips[std::size_t(k)].colors[std::size_t(n)]);
                    QColor halo = color;
                    halo.setAlphaF(0.3f);
                    painter.setRenderHint(QPainter::Antialiasing, false);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(halo);
                    painter.drawEllipse(centre, 12, 12);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(QPen(Qt::gray, 1));
                    painter.setBrush(color);
                    painter.drawEllipse(centre, 7.5, 7.5);
                }
            }
            painter.translate(900, 10);
            tarvik::OledScreen::paint(painter, *s.oled, 1.5);
            painter.resetTransform();
            for (int k = 0; k < sensors; ++k) {
                painter.fillRect(QRectF(900, 130 + k * 20, 120, 6), Qt::lightGray);
                painter.drawText(QPointF(1030, 136 + k * 20),
                                 QString::number(s.sensors[std::size_t(k)].values[0]));
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PlainPainterFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv);
}
