#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tarvik {

/// Fills the square dots of a grid over an area of the page: one dot of that side centred on
/// every point whose coordinates are multiples of the step. Where the painter's transform puts
/// the rows of dots a whole number of device pixels apart, one row is drawn and copied down the
/// area, which gives the same pixels as filling every dot.
void drawGridDots(QPainter& painter, const QRectF& area, qreal step, qreal side,
                  const QColor& color);

} // namespace tarvik
