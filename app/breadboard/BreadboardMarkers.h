#pragma once

#include <QPointF>

class QPainter;

namespace tarvik {

class Breadboard;

/// The markers above the drawn board: the blue dot on the first hole chosen for a part being
/// placed, the ring around the hole under the pointer and the handles on the selected part's
/// pins.
void drawMarkerOverlay(QPainter& painter, const Breadboard& board);
/// One pin handle: a white disc with a blue ring and a soft shadow, centred on the point.
void drawPinHandle(QPainter& painter, QPointF centre);

} // namespace tarvik
