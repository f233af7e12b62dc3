#pragma once

#include <QString>

class QPainter;

namespace tarvik {

class Breadboard;
struct BoardPinout;
struct PlcCable;
struct PlcPinSource;

/// Where on the top edge a cable from this board pin comes down, clamped to the surface.
double cableStartX(const PlcPinSource& source);

/// The plug's label: the board's own name of the pin or input, its supply text, or "GND".
QString cableLabel(const PlcCable& cable, const BoardPinout& pinout);

/// Draws every PLC cable in list order: a jumper coming down from above the surface into a
/// plug in its hole, labelled with the board pin's name; the selected cable thicker.
void drawCables(QPainter& painter, const Breadboard& board);

} // namespace tarvik
