// The breadboard surface is redrawn 25 times a second while a simulation runs: a full board
// (200 parts of every kind, 40 cables) must paint well under 5 ms a frame at pixel ratio 2,
// whether nothing changed since the last frame, one reading did, or every part's did.
#include "QtBenchmarkMain.h"
#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardBoardPicture.h"
#include "breadboard/BreadboardCanvas.h"
#include "breadboard/BreadboardObserver.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace tarvik {
namespace {

// At ratio 2 the 940 by 500 pixels give the painter a surface of 470 by 250 logical units.
QImage frame() {
    QImage image(940, 500, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

std::shared_ptr<Breadboard> fullBoard() {
    auto board = std::make_shared<Breadboard>();
    // A working copy: the board takes on the parts only through setCircuit at the end.
    BreadboardCircuit circuit = board->circuit();
    const auto& kinds = allComponentKinds();
    const char* rows = "ABCDEFGHIJ";
    for (int i = 0; i < 200; ++i) {
        const ComponentKind kind = kinds[std::size_t(i) % kinds.size()];
        // Columns stop at 26 so that the farthest leg, three columns on, stays within 29. Part 37
        // lands in column 12, row H. Places repeat after 130 parts, so the last 70 lie over the
        // first ones.
        const int column = 1 + i % 26;
        const std::string row(1, rows[i % 10]);
        const std::string id = "P" + std::to_string(i);
        if (isFourPinModule(kind)) {
            auto module = *PlacedComponent::module(kind, BreadboardHole::row(row, column));
            // The readings below are keyed by id, so the module must carry the same one as its
            // entries.
            module.id = id;
            circuit.components.push_back(module);
            circuit.displaysOn.insert(id);
        } else {
            circuit.components.push_back(PlacedComponent::make(
                id, kind, BreadboardHole::row(row, column), BreadboardHole::row(row, column + 2),
                BreadboardHole::row(row, column + 3)));
        }
        // Every part gets every reading, whatever its kind. The benchmark that changes all
        // readings walks these entries and adds none, so a part left out here would stay unchanged
        // there.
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

// The empty board alone, the floor against which the full surface is read.
void BM_BareBoard(benchmark::State& state) {
    QImage image = frame();
    for (auto _ : state) {
        QPainter painter(&image);
        drawBreadboard(painter, BreadboardCanvas::surfaceSize);
    }
}
BENCHMARK(BM_BareBoard)->Unit(benchmark::kMillisecond);

/// Paints the full board frame after frame; before each frame `change` (untimed) sets the
/// readings the solver would have produced by then.
void paintFrames(benchmark::State& state,
                 const std::function<void(BreadboardCircuit&, int)>& change) {
    // Board, observer and canvas build on each other in this order, and are destroyed in reverse.
    const auto board = fullBoard();
    BreadboardObserver observer(board);
    BreadboardCanvas canvas(observer);
    QImage image = frame();
    int frameNumber = 0;
    for (auto _ : state) {
        // An empty function leaves the board untouched, so setCircuit is not called between frames
        // at all.
        if (change) {
            state.PauseTiming();
            BreadboardCircuit circuit = board->circuit();
            change(circuit, ++frameNumber);
            board->setCircuit(std::move(circuit));
            state.ResumeTiming();
        }
        // Made anew for each frame, so starting and ending the painter is timed, and it is
        // finished before the next frame.
        QPainter painter(&image);
        canvas.render(painter);
    }
}

void BM_FullSurface(benchmark::State& state) {
    paintFrames(state, {});
}
BENCHMARK(BM_FullSurface)->Unit(benchmark::kMillisecond);

// The voltage climbs by 0.01 a frame to 4.99 and drops to 0 at every 500th frame, so consecutive
// frames always differ.
void BM_FullSurfaceOneReadingChanging(benchmark::State& state) {
    paintFrames(state, [](BreadboardCircuit& c, int frameNumber) {
        // P1 is a capacitor, charging.
        c.componentVolts["P1"] = 0.01 * (frameNumber % 500);
    });
}
BENCHMARK(BM_FullSurfaceOneReadingChanging)->Unit(benchmark::kMillisecond);

void BM_FullSurfaceEveryReadingChanging(benchmark::State& state) {
    paintFrames(state, [](BreadboardCircuit& c, int frameNumber) {
        // Swings between 0 and 1 about every 63 frames, which keeps currents within 0.02, volts
        // within 5 and angles within 180. Near a crest it hardly moves, but the active flags still
        // flip every frame.
        const double wave = 0.5 + 0.5 * std::sin(frameNumber * 0.1);
        for (auto& [id, current] : c.ledCurrents) {
            current = 0.02 * wave;
        }
        for (auto& [id, volts] : c.componentVolts) {
            volts = 5 * wave;
        }
        for (auto& [id, angle] : c.servoAngles) {
            angle = 180 * wave;
        }
        for (auto& [id, active] : c.activeParts) {
            active = frameNumber % 2 == 0;
        }
        for (auto& part : c.components) {
            part.temperatureCelsius = 20 + 10 * wave;
            part.position = wave;
            part.lux = 1000 * wave;
            part.distance = 200 * wave;
        }
    });
}
BENCHMARK(BM_FullSurfaceEveryReadingChanging)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvik

// No `beforeQuit` is needed: the boards and canvases are local to each benchmark and gone before
// the application ends.
int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv);
}
