#pragma once

#include <QPointF>
#include <QTransform>

#include <functional>

class QPainter;

namespace tarvik {

/// What the sprite stores share: pictures drawn once at the device's own scale and laid on
/// later one picture pixel per device pixel, so that they look as drawing in place would.
namespace DevicePixelCopies {

/// True when such pictures match drawing in place: a raster device, a transform of scale and
/// translation only with at least `minScale` device pixels a unit (and more than none), full
/// opacity and plain blending.
bool fit(const QPainter& painter, const QTransform& device, qreal minScale);
/// Where a device coordinate lies within its pixel, in 1/256 steps: places closer than that
/// share a picture.
long phase(qreal coordinate);
/// Undoes the device's scale for `lay`, which gets the device pixel the painter's origin then
/// lies on, and restores the painter afterwards; false, with `lay` not called, when more than a
/// translation would remain.
bool layOn(QPainter& painter, const std::function<void(QPointF origin)>& lay);

} // namespace DevicePixelCopies

} // namespace tarvik
