/*
 * Turns the PLC cables of a breadboard into a picture in two steps. cableLooks() gathers what each
 * cable shows, namely the cable, its label and whether it is selected, and drawCables() paints
 * from that list alone. Because the looks are comparable values, a caller can tell from two lists
 * whether the picture would differ without drawing it.
 */
#include "breadboard/BreadboardCableDrawing.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardColors.h"
#include "breadboard/BreadboardDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tarvik {

using namespace BreadboardDrawing;

// Digital pin 0 starts at 76 and pin 13 at 76 + 208 = 284; analog input 0 starts at 330, while
// input 8 would be at 458 and is held at 454. The number becomes a double before the
// multiplication, so a huge one cannot overflow and simply ends at the clamp.
double cableStartX(const PlcPinSource& source) {
    double x = 36;
    switch (source.kind) {
    case PlcPinSource::Kind::dio:
        x = 76 + 16 * double(source.number);
        break;
    case PlcPinSource::Kind::ai:
        x = 330 + 16 * double(source.number);
        break;
    case PlcPinSource::Kind::vcc:
        x = 36;
        break;
    case PlcPinSource::Kind::gnd:
        x = 56;
        break;
    }
    return std::clamp(x, 16.0, 454.0);
}

QString cableLabel(const PlcCable& cable, const BoardPinout& pinout) {
    const auto& source = cable.source;
    // Board pin numbers beyond int show as the generic label.
    const bool small = source.number >= 0 && source.number <= 1'000'000;
    // A negative or too large number, like a ground pin, leaves the switch and gets the source's
    // own label.
    switch (source.kind) {
    case PlcPinSource::Kind::dio:
        if (small) {
            return QString::fromStdString(pinout.pinLabel(int(source.number)));
        }
        break;
    case PlcPinSource::Kind::ai:
        if (small) {
            return QString::fromStdString(pinout.analogLabel(int(source.number)));
        }
        break;
    case PlcPinSource::Kind::vcc:
        return QString::fromStdString(pinout.supply);
    case PlcPinSource::Kind::gnd:
        break;
    }
    return QString::fromStdString(source.label());
}

std::vector<CableLook> cableLooks(const Breadboard& board) {
    const BreadboardCircuit& circuit = board.circuit();
    std::vector<CableLook> looks;
    looks.reserve(circuit.cables.size());
    for (const PlcCable& cable : circuit.cables) {
        looks.push_back(
            {cable, cableLabel(cable, circuit.pinout), board.selectedCableID() == cable.id});
    }
    return looks;
}

void drawCables(QPainter& painter, const std::vector<CableLook>& looks) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The board stays light in the dark appearance too, so its labels stay dark.
    const QColor label = Qt::black;
    for (const auto& [cable, text, selected] : looks) {
        const QPointF h = holePoint(cable.hole);
        const QPointF s(cableStartX(cable.source), -10);
        QPainterPath path(s);
        // The curve starts 10 above the surface. For a hole at y 100, bend is 0.45 * 90 = 40.5:
        // the first control point lies straight below the start and the second straight above the
        // hole at 25.5, so the cable leaves and arrives vertically.
        const double bend = 0.45 * (h.y() - 10);
        path.cubicTo({s.x(), bend}, {h.x(), bend - 15}, h);
        // The shadow goes first and is 1 wider than the cable, which leaves a rim of 0.5 on each
        // side.
        painter.strokePath(path, QPen(QColor::fromRgbF(0, 0, 0, 0.18f), selected ? 4.5 : 3.5));
        const QColor colour = displayColor(cable.color);
        painter.strokePath(path, QPen(colour, selected ? 3.5 : 2.5));
        QPainterPath plug;
        plug.addRoundedRect(QRectF(h.x() - 3.5, h.y() - 3.5, 7, 7), 2, 2);
        painter.fillPath(plug, colour);
        painter.strokePath(plug, QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));
        centredText(painter, text, {h.x(), h.y() - 9}, 8, label);
    }
    painter.restore();
}

void drawCables(QPainter& painter, const Breadboard& board) {
    drawCables(painter, cableLooks(board));
}

} // namespace tarvik
