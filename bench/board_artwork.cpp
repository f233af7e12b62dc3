// The drawn boards redrawn for new frames of a running program on the offscreen platform: 1000
// frames of the ZariZez view (picture kept, live overlays drawn over it) rendered into an image,
// beside the same frames with the picture drawn anew each time, and the micro:bit view.
// Reports frames per second (items_per_second).
// Goals: under 3 ms a frame for the ZariZez view, under 2 ms for the micro:bit view.

#include "settings/SettingsStore.h"
#include "simulation/BoardSections.h"
#include "simulation/BoardSettings.h"
#include "simulation/MicrobitArtwork.h"
#include "simulation/MicrobitBoardView.h"
#include "simulation/ToneGenerator.h"
#include "simulation/VirtualBoardView.h"
#include "simulation/ZariZezArtwork.h"
#include "simulation/ZariZezBoardArea.h"
#include "simulation/ZariZezBoardView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using tarvik::VirtualBoard;

constexpr int frames = 1000;

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_board_artwork";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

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

class NullOutput final : public tarvik::ToneOutput {
public:
    int preferredRate() override { return 48000; }
    bool start(QIODevice&, int) override { return false; }
    void stop() override {}
};

/// A board view of one kind over a fixed snapshot source, shown, with its settings.
struct Rig {
    explicit Rig(bool zariZez)
        : store(dir.filePath("settings.json").toStdString()), settings(store),
          tone(std::make_unique<NullOutput>()) {
        application();
        store.set("zariZezS6", true);
        target.snapshot = [this] { return std::optional(busySnapshot(frame)); };
        target.perform = [](const std::function<void(tarvik::Simulator&)>&) {};
        target.zariZez = zariZez;
        target.microbit = !zariZez;
        target.pinout = zariZez ? tarvik::BoardPinout::zariZez() : tarvik::BoardPinout::microbit();
        view = std::make_unique<tarvik::VirtualBoardView>(target, QStringLiteral("Nic"), false,
                                                          settings, tone);
        view->show();
        view->setFrame(++frame);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    tarvik::SettingsStore store;
    tarvik::BoardSettings settings;
    tarvik::ToneGenerator tone;
    tarvik::BoardTarget target;
    std::unique_ptr<tarvik::VirtualBoardView> view;
    int frame = 0;
};

void BM_ZariZezFrame(benchmark::State& state) {
    Rig rig(true);
    auto* board = qobject_cast<tarvik::ZariZezBoardView*>(
        rig.view->sections().content(tarvik::BoardSections::Kind::zariZez));
    tarvik::ZariZezBoardArea* area = board->area();
    QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            rig.view->setFrame(++rig.frame);
            image.fill(Qt::transparent);
            area->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ZariZezFrame)->Unit(benchmark::kMillisecond);

void BM_ZariZezFrameArtworkAnew(benchmark::State& state) {
    Rig rig(true);
    auto* board = qobject_cast<tarvik::ZariZezBoardView*>(
        rig.view->sections().content(tarvik::BoardSections::Kind::zariZez));
    tarvik::ZariZezBoardArea* area = board->area();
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
    auto* board = qobject_cast<tarvik::MicrobitBoardView*>(
        rig.view->sections().content(tarvik::BoardSections::Kind::microbit));
    QWidget* area = reinterpret_cast<QWidget*>(board->board());
    QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            rig.view->setFrame(++rig.frame);
            image.fill(Qt::transparent);
            area->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MicrobitFrame)->Unit(benchmark::kMillisecond);

void BM_MicrobitArtworkOnly(benchmark::State& state) {
    application();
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
