#pragma once

#include <QColor>
#include <QPointF>

#include <array>
#include <cstdint>

class QPainter;

namespace tarvik {

/// The four colour bands of a resistor value from the resistor table; an index outside the
/// table gives the bands of its first entry.
std::array<QColor, 4> resistorBandColors(std::int64_t resistanceIndex);

/// The banded body of a resistor, `length` by `height`, centred on `center` and turned by
/// `angle` radians; the caller draws the lead.
void drawResistorBody(QPainter& painter, QPointF center, double angle, double length,
                      double height, bool selected, std::int64_t resistanceIndex);

} // namespace tarvik
