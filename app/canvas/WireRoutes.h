#pragma once

#include "project/PagePoint.h"

#include <QPointF>

#include <vector>

namespace tarvik {

/// How wires run between pins: the absolute path drawn through a wire's bend points, and the
/// default bend points a wire gets when its route is first edited. Bend points are whole-number
/// offsets from the wire's start (its output pin), so they move with the source block.
class WireRoutes {
public:
    /// Step of the default route's coordinates.
    static constexpr int grid = 7;
    /// Length of the stubs of a backward default route.
    static constexpr int stub = 14;
    /// From this horizontal distance on, the default route needs a single bend.
    static constexpr int forwardDistance = 28;

    /// Default bend points from an output pin a to an input pin c, as offsets from a: one bend
    /// at the grid point nearest the middle when c lies far enough to the right, else a loop
    /// out to the right, across at the middle height and back to just before c.
    static std::vector<PagePoint> defaultRoute(const QPointF& from, const QPointF& to);
    /// The polyline of a wire from a through its bend points to c, always reaching c with a
    /// horizontal last segment; without bend points a single elbow at the middle.
    static std::vector<QPointF> routePath(const std::vector<PagePoint>& vertices,
                                          const QPointF& from, const QPointF& to);
    /// The value rounded to a multiple of the step, halves away from zero.
    static std::int64_t snapped(double value, double step);
};

} // namespace tarvik
