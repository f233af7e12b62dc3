#pragma once

#include "breadboard/PlcCable.h"

#include <QString>

#include <vector>

class QPainter;

namespace tarvik {

class Breadboard;
struct BoardPinout;

/// Where on the top edge a cable from this board pin comes down, clamped to the surface.
double cableStartX(const PlcPinSource& source);

/// The plug's label: the board's own name of the pin or input, its supply text, or "GND".
QString cableLabel(const PlcCable& cable, const BoardPinout& pinout);

/// Everything the drawing of one PLC cable shows; two equal looks draw the same picture.
struct CableLook {
    PlcCable cable;
    QString label;
    bool selected = false;

    bool operator==(const CableLook&) const = default;
};

/// The looks of every PLC cable in list order.
std::vector<CableLook> cableLooks(const Breadboard& board);

/// Draws the cables in list order: a jumper coming down from above the surface into a plug in
/// its hole, labelled with the board pin's name; the selected cable thicker.
void drawCables(QPainter& painter, const std::vector<CableLook>& looks);
void drawCables(QPainter& painter, const Breadboard& board);

} // namespace tarvik
