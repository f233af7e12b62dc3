#pragma once

#include <QPen>
#include <QPointF>

class QPainter;

namespace tarvik {

/// Strokes a polyline with a see-through pen as the painter would, faster on raster devices:
/// the raster engine hands every large see-through fill to its worker threads span batch by
/// span batch, which costs more than the fill. Here the line is drawn opaque into a scratch
/// layer and the pieces of it around its segments are laid onto the device at the pen's
/// opacity in short bands, which gives the same pixels. Other devices and transforms are
/// stroked directly.
void strokeTranslucent(QPainter& painter, const QPointF* points, int count, const QPen& pen);

} // namespace tarvik
