/*
 * Tests whether a stored picture may stand in for drawing, gives the sub-pixel offset to tell
 * pictures apart by, and switches the painter to device pixels while one is laid on.
 */
#include "canvas/DevicePixelCopies.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace tarvik::DevicePixelCopies {

bool fit(const QPainter& painter, const QTransform& device, qreal minScale) {
    return painter.paintEngine() != nullptr &&
           painter.paintEngine()->type() == QPaintEngine::Raster &&
           device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
           device.m11() >= minScale && device.m22() >= minScale &&
           painter.worldTransform().type() <= QTransform::TxScale && painter.opacity() >= 1 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

long phase(qreal coordinate) {
    constexpr qreal phaseSteps = 256;
    // 10.25 gives 64 and -0.25 gives 192, since floor goes down to -1. Rounding lets 0.999 reach
    // 256, so the result runs from 0 to 256 inclusive.
    return std::lround((coordinate - std::floor(coordinate)) * phaseSteps);
}

bool layOn(QPainter& painter, const std::function<void(QPointF origin)>& lay) {
    const QTransform world = painter.worldTransform();
    // Taking the world transform out leaves what the painter adds itself, such as the device pixel
    // ratio: at ratio 2 the next line scales by 0.5, making one unit one pixel.
    const QTransform added = world.inverted() * painter.deviceTransform();
    painter.setWorldTransform(QTransform::fromScale(1 / added.m11(), 1 / added.m22()));
    const QTransform shift = painter.deviceTransform();
    const bool laid = shift.type() <= QTransform::TxTranslate;
    if (laid) {
        lay(QPointF(shift.dx(), shift.dy()));
    }
    painter.setWorldTransform(world);
    return laid;
}

} // namespace tarvik::DevicePixelCopies
