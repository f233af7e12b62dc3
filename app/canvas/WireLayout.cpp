/*
 * Answers where a point lies on a wire and which bend points the user can edit there. Hit tests
 * work on the absolute path, while bend points are offsets from the path's first point, so the
 * methods convert between the two. insertingVertex() combines nearestSegment() with
 * routeVertices() to place a new bend; nothing here writes to the connection.
 */
#include "canvas/WireLayout.h"

#include "canvas/PageMath.h"
#include "canvas/WireRoutes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tarvik {

bool WireLayout::isHidden() const {
    return connection.node->boolAttribute("HIDDEN") == true;
}

PinRef WireLayout::target() const {
    // The stored id is 64 bits wide; clamping it before the cast keeps an oversized id at the end
    // of the int range instead of wrapping round to some other pin.
    const std::int64_t index = connection.inPinID().value_or(0);
    return {connection.inModuleID().value_or(0),
            isParam ? PinRef::Side::parameter : PinRef::Side::input,
            static_cast<int>(std::clamp<std::int64_t>(index, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()))};
}

std::vector<PagePoint> WireLayout::routeVertices() const {
    std::vector<PagePoint> stored = connection.points();
    if (!stored.empty() || path.empty()) {
        return stored;
    }
    return WireRoutes::defaultRoute(path.front(), path.back());
}

std::optional<WireLayout::Segment> WireLayout::nearestSegment(const QPointF& point) const {
    if (isHidden() || path.size() < 2) {
        return std::nullopt;
    }
    // Starts at infinity so that the first segment with a finite distance wins; the strict
    // comparison below then keeps the lower index on ties.
    Segment best{0, std::numeric_limits<qreal>::infinity()};
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const qreal distance = segmentDistance(point, path[i], path[i + 1]);
        if (distance < best.distance) {
            best = {static_cast<int>(i), distance};
        }
    }
    return best;
}

std::optional<int> WireLayout::vertexIndex(const QPointF& point, qreal tolerance) const {
    if (isHidden() || path.empty()) {
        return std::nullopt;
    }
    const std::vector<PagePoint> vertices = routeVertices();
    std::optional<int> best;
    qreal bestDistance = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Stored offsets become page positions by adding the path's start. With a start of (100,
        // 50), the bend (14, 0) is tested at (114, 50).
        const QPointF at = path.front() + QPointF(static_cast<qreal>(vertices[i].x),
                                                  static_cast<qreal>(vertices[i].y));
        const qreal distance = std::hypot(at.x() - point.x(), at.y() - point.y());
        if (distance <= tolerance && (!best || distance < bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<WireLayout::Insertion> WireLayout::insertingVertex(const QPointF& point,
                                                                 qreal grid) const {
    const std::optional<Segment> segment = nearestSegment(point);
    if (path.empty() || !segment) {
        return std::nullopt;
    }
    std::vector<PagePoint> vertices = routeVertices();
    const PagePoint added{WireRoutes::snapped(point.x() - path.front().x(), grid),
                          WireRoutes::snapped(point.y() - path.front().y(), grid)};
    // Segment i ends at bend i, so inserting at i puts the new bend between its neighbours. The
    // path can have more segments than there are bends: an elbow drawn without stored bends has
    // three, while its default route may hold one bend. A hit on segment 2 then gives min(1, 2) =
    // 1, which appends.
    const int index = std::min(static_cast<int>(vertices.size()), segment->index);
    vertices.insert(vertices.begin() + index, added);
    return Insertion{std::move(vertices), index};
}

} // namespace tarvik
