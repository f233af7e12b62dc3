/*
 * Answers geometric questions against a page layout the caller supplies, keeping nothing between
 * calls. Hits come back as a CanvasTarget holding copies or plain IDs, whereas selectedWire()
 * returns a pointer into the layout, so that layout must outlive its use.
 */
#include "canvas/CanvasHitTest.h"

#include "canvas/GraphicsGeometry.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr qreal areaGrid = 14;
constexpr qreal roomRight = 400;
constexpr qreal roomBelow = 300;
constexpr qreal leastWidth = 1600;
constexpr qreal leastHeight = 1000;

} // namespace

QRectF CanvasHitTest::canvasArea(const PageLayout& layout) {
    const QRectF& bounds = layout.bounds;
    // Rounding goes down, also below zero: a left edge of -20 gives -28, while 30 gives 28 and is
    // then held at 0.
    const qreal originX = std::min(std::floor(bounds.left() / areaGrid) * areaGrid, qreal(0));
    const qreal originY = std::min(std::floor(bounds.top() / areaGrid) * areaGrid, qreal(0));
    // Sizes count from the origin: with origin -28, a right edge of 1500 gives a width of 1928,
    // while one of 200 gives 628 and so the least width, 1600.
    return {originX, originY, std::max(bounds.right() + roomRight - originX, leastWidth),
            std::max(bounds.bottom() + roomBelow - originY, leastHeight)};
}

CanvasTarget CanvasHitTest::target(const std::optional<QPointF>& point, const PageLayout& layout,
                                   QvnProject& project, const QString& page) {
    if (!point) {
        return {CanvasTarget::Sheet{}};
    }
    if (const auto pin = layout.pin(*point, pinSlop)) {
        return {pin->pin};
    }
    if (const WireLayout* wire = layout.wire(*point, wireTolerance)) {
        return {*wire};
    }
    if (const BlockLayout* block = layout.block(*point)) {
        return {CanvasTarget::Block{block->module.id()}};
    }
    // Built only once pins, wires and blocks have all missed.
    const GraphicsGeometry graphics(project, page);
    if (const GraphicsGeometry::Item* item = graphics.item(*point)) {
        return {CanvasTarget::Graphic{item->index}};
    }
    return {CanvasTarget::Sheet{}};
}

const WireLayout* CanvasHitTest::selectedWire(const QPointF& point, const WireID& wire,
                                              const PageLayout& layout) {
    if (wire.side == PinRef::Side::output) {
        return nullptr;
    }
    const auto found =
        std::find_if(layout.wires.begin(), layout.wires.end(), [&](const WireLayout& candidate) {
            return candidate.target() == wire && candidate.vertexIndex(point, bendTolerance);
        });
    return found != layout.wires.end() ? &*found : nullptr;
}

} // namespace tarvik
