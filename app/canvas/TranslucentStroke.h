#pragma once

#include <QPen>
#include <QPointF>

class QPainter;

namespace tarvik {

/// Strokes a polyline as the painter would, faster on raster devices: the raster engine hands
/// every large see-through fill to its worker threads span batch by span batch, which costs
/// more than the fill. Here the line is drawn opaque in pieces around its segments, which are
/// faded to the pen's opacity once and laid onto the device in short bands, giving the same
/// pixels. The pieces are kept by the stroke's device points relative to its corner and its
/// pen, so a redrawn or scrolled page lays them on without stroking again; opaque pens are kept
/// so too.
/// Other devices and transforms are stroked directly. Main thread only.
void strokeTranslucent(QPainter& painter, const QPointF* points, int count, const QPen& pen);

} // namespace tarvik
