/*
 * Compares pictures painted through BreadboardSurfaceCache with the same board drawn directly,
 * pixel by pixel. Both paths start from an equal blank image and the same board and snapshot, and
 * the largest channel difference may be at most 2. One cache is kept across the frames of a test,
 * so a picture left over from an earlier state would show up as a difference. The circuits are
 * made to cover the component kinds, the edges of the board, selection, program output and the
 * palette.
 */
#include "breadboard/BreadboardSurfaceCache.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardBoardPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace tarvik {
namespace {

constexpr QSizeF size{470, 250};

// The image has ratio times as many pixels each way, 940 by 500 at ratio 2, but the painter keeps
// working in board units because the device pixel ratio is set.
QImage blank(int ratio) {
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

/// Everything drawn in place, without any cache.
QImage drawnInPlace(const Breadboard& board, const VirtualBoard::Snapshot& snapshot,
                    int ratio = 2) {
    QImage image = blank(ratio);
    QPainter painter(&image);
    // The order sets what covers what: board first, then parts, then cables on top. The cache has
    // to end up with the same stacking.
    drawBreadboard(painter, size);
    drawComponents(painter, board, snapshot);
    drawCables(painter, board);
    return image;
}

QImage drawnThrough(BreadboardSurfaceCache& cache, const Breadboard& board,
                    const VirtualBoard::Snapshot& snapshot, int ratio = 2) {
    QImage image = blank(ratio);
    QPainter painter(&image);
    cache.paint(painter, board, snapshot);
    return image;
}

/// How far the two pictures differ: the largest difference of one channel of one pixel.
int difference(const QImage& a, const QImage& b) {
    // Zero means equal pictures. Both images must have the same size and a 32-bit format, since b
    // is read with the width and height of a and the lines are taken as QRgb.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max(
                {worst, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                 std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return worst;
}

/// Every kind at the left edge, in the middle and at the right edge, on top and bottom rows,
/// with readings that light, turn and fill them.
BreadboardCircuit everyKind() {
    BreadboardCircuit circuit;
    circuit.pinout.supply = "+5V";
    circuit.supplyIndex = 0;
    const auto& kinds = allComponentKinds();
    // The other pins go two and three columns to the right, so a part at column 27 reaches column
    // 30.
    const int columns[] = {1, 14, 27};
    const char* rows[] = {"A", "J"};
    int n = 0;
    for (const ComponentKind kind : kinds) {
        for (const int column : columns) {
            for (const char* row : rows) {
                // Numbers run on through the loops and each kind takes six of them: the first kind
                // has P0 to P5, the second P6 to P11, the third P12 to P17.
                const std::string id = "P" + std::to_string(n++);
                const BreadboardHole at = BreadboardHole::row(row, column);
                if (isFourPinModule(kind)) {
                    auto module = *PlacedComponent::module(kind, at);
                    // The readings below are stored by id, so the module has to take the test's id
                    // in place of its own.
                    module.id = id;
                    circuit.components.push_back(module);
                    circuit.displaysOn.insert(id);
                } else {
                    circuit.components.push_back(
                        PlacedComponent::make(id, kind, at, BreadboardHole::row(row, column + 2),
                                              BreadboardHole::row(row, column + 3)));
                }
                // Each part gets the same set of readings whatever its kind, which saves a case
                // for each kind.
                circuit.ledCurrents[id] = 0.02;
                circuit.componentVolts[id] = 3;
                circuit.activeParts[id] = true;
                circuit.transistorStates[id] = true;
                circuit.servoAngles[id] = 0;
            }
        }
    }
    circuit.cables.push_back(
        PlcCable::make("C1", PlcPinSource::dio(3), BreadboardHole::row("F", 5)));
    circuit.cables.push_back(
        PlcCable::make("C2", PlcPinSource::ai(1), BreadboardHole::row("B", 29)));
    return circuit;
}

VirtualBoard::Snapshot showing() {
    VirtualBoard::Snapshot snapshot;
    snapshot.lcd = std::vector<std::string>{"Teplota 21.5", "Ahoj"};
    // Holds the key under which the text of the segment display is stored on the next line.
    snapshot.segmentOrder = {7};
    snapshot.segments[7] = "12.34";
    VirtualBoard::Snapshot::Oled oled;
    oled.texts.push_back({0, 0, 1, "OLED"});
    snapshot.oled = oled;
    return snapshot;
}

TEST(BreadboardSurfaceCacheTest, DrawsEveryKindAsInPlaceSelectedOrNot) {
    Breadboard board;
    board.setCircuit(everyKind());
    const VirtualBoard::Snapshot snapshot = showing();
    BreadboardSurfaceCache cache(size);
    EXPECT_LE(difference(drawnThrough(cache, board, snapshot), drawnInPlace(board, snapshot)), 2);
    // The selection outline is the widest drawing of most kinds.
    for (std::size_t i = 0; i < board.components().size(); i += 6) {
        // Steps of six pick one part of each kind, the one at column 1 in row A. An outline wider
        // than its cached picture would be cut off and show as a difference.
        const PlacedComponent& part = board.components()[i];
        board.setSelectedComponentID(part.id);
        EXPECT_LE(difference(drawnThrough(cache, board, snapshot), drawnInPlace(board, snapshot)),
                  2)
            << rawValue(part.kind);
    }
}

TEST(BreadboardSurfaceCacheTest, SymbolsFirstDrawnForTheCacheShowAsInPlace) {
    // Parts are drawn side by side on other threads; at a scale nothing else draws at, the
    // tinted symbols are made there first.
    Breadboard board;
    board.setCircuit(everyKind());
    const VirtualBoard::Snapshot snapshot = showing();
    BreadboardSurfaceCache cache(size);
    // The cached picture has to come first; drawing in place before it would already make the
    // symbols at this scale.
    const QImage cached = drawnThrough(cache, board, snapshot, 3);
    EXPECT_LE(difference(cached, drawnInPlace(board, snapshot, 3)), 2);
}

TEST(BreadboardSurfaceCacheTest, EveryChangeShowsOnTheNextFrame) {
    Breadboard board;
    BreadboardCircuit start = everyKind();
    // Leaves P0 to P19, which still includes the ids P6, P8 and P12 edited below.
    start.components.resize(20);
    board.setCircuit(start);
    VirtualBoard::Snapshot snapshot = showing();
    // Edits a copy of the present circuit and sets it whole, so the steps build on one another.
    const auto change = [&](const std::function<void(BreadboardCircuit&)>& edit) {
        BreadboardCircuit circuit = board.circuit();
        edit(circuit);
        board.setCircuit(circuit);
    };
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // The ids depend on the order of allComponentKinds(): if it changed, P12 and P6 could stand
    // for other kinds than the step names say. The steps also depend on their own order, as the
    // cable that goes is the last one, C2, while C1 stays selected.
    const Step steps[] = {
        {"first frame", [] {}},
        {"an LED goes out", [&] { change([](auto& c) { c.ledCurrents["P12"] = 0; }); }},
        {"a capacitor charges", [&] { change([](auto& c) { c.componentVolts["P6"] = 5; }); }},
        {"a part moves",
         [&] { change([](auto& c) { c.components[0].pin2 = BreadboardHole::row("A", 9); }); }},
        {"a part goes",
         [&] { change([](auto& c) { c.components.erase(c.components.begin() + 3); }); }},
        {"parts swap places in the list",
         [&] { change([](auto& c) { std::swap(c.components[0], c.components[1]); }); }},
        {"a part is selected", [&] { board.setSelectedComponentID("P8"); }},
        {"a cable is selected", [&] { board.setSelectedCableID("C1"); }},
        {"a cable goes", [&] { change([](auto& c) { c.cables.pop_back(); }); }},
        {"the program shows another text",
         [&] { snapshot.lcd = std::vector<std::string>{"Jinak"}; }},
        {"the appearance turns dark",
         [&] {
             QPalette dark = QGuiApplication::palette();
             dark.setColor(QPalette::Window, QColor(30, 30, 30));
             dark.setColor(QPalette::WindowText, Qt::white);
             QGuiApplication::setPalette(dark);
         }},
    };
    // Taken before a step has run, as the last step changes the palette of the whole application.
    const QPalette original = QGuiApplication::palette();
    BreadboardSurfaceCache cache(size);
    for (const Step& step : steps) {
        step.apply();
        EXPECT_LE(difference(drawnThrough(cache, board, snapshot), drawnInPlace(board, snapshot)),
                  2)
            << step.what;
    }
    // The checks in the loop do not end the test when they fail, so this line is still reached and
    // later tests do not inherit the dark palette.
    QGuiApplication::setPalette(original);
}

} // namespace
} // namespace tarvik
