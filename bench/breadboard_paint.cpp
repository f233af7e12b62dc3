// The breadboard surface is redrawn 25 times a second while a simulation runs: a full board
// (200 parts of every kind, 40 cables) must paint well under 5 ms a frame at pixel ratio 2.
#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardBoardPicture.h"
#include "breadboard/BreadboardCanvas.h"
#include "breadboard/BreadboardObserver.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace tarvik {
namespace {

QImage frame() {
    QImage image(940, 500, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

std::shared_ptr<Breadboard> fullBoard() {
    auto board = std::make_shared<Breadboard>();
    BreadboardCircuit circuit = board->circuit();
    const auto& kinds = allComponentKinds();
    const char* rows = "ABCDEFGHIJ";
    for (int i = 0; i < 200; ++i) {
        const ComponentKind kind = kinds[std::size_t(i) % kinds.size()];
        const int column = 1 + i % 26;
        const std::string row(1, rows[i % 10]);
        const std::string id = "P" + std::to_string(i);
        if (isFourPinModule(kind)) {
            auto module = *PlacedComponent::module(kind, BreadboardHole::row(row, column));
            module.id = id;
            circuit.components.push_back(module);
            circuit.displaysOn.insert(id);
        } else {
            circuit.components.push_back(PlacedComponent::make(
                id, kind, BreadboardHole::row(row, column), BreadboardHole::row(row, column + 2),
                BreadboardHole::row(row, column + 3)));
        }
        circuit.ledCurrents[id] = 0.01;
        circuit.componentVolts[id] = 2.5;
        circuit.activeParts[id] = i % 2 == 0;
        circuit.servoAngles[id] = 45;
    }
    for (int i = 0; i < 40; ++i) {
        circuit.cables.push_back(PlcCable::make("C" + std::to_string(i), PlcPinSource::dio(i % 20),
                                                BreadboardHole::row("F", 1 + i % 30)));
    }
    board->setCircuit(circuit);
    return board;
}

void BM_BareBoard(benchmark::State& state) {
    QImage image = frame();
    for (auto _ : state) {
        QPainter painter(&image);
        drawBreadboard(painter, BreadboardCanvas::surfaceSize);
    }
}
BENCHMARK(BM_BareBoard)->Unit(benchmark::kMillisecond);

void BM_FullSurface(benchmark::State& state) {
    const auto board = fullBoard();
    BreadboardObserver observer(board);
    BreadboardCanvas canvas(observer);
    QImage image = frame();
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.render(painter);
    }
}
BENCHMARK(BM_FullSurface)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvik

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
