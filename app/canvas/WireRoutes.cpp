/*
 * Computes wire routes as plain geometry without any state. defaultRoute() yields offsets from the
 * start, rounded to whole numbers, and routePath() turns such offsets into the absolute line to
 * draw.
 */
#include "canvas/WireRoutes.h"

#include <cmath>
#include <limits>

namespace tarvik {

namespace {

// Routes come from crafted coordinates too; a whole number beyond the range saturates.
std::int64_t wholeNumber(double value) {
    // Just below 2^63, about 9.223e18; casting a double outside the integer's range is undefined,
    // so larger values and NaN are dealt with before the cast.
    constexpr double limit = 9.2e18;
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

std::int64_t WireRoutes::snapped(double value, double step) {
    // With step 7, 17.5 gives 2.5 steps, rounded to 3, so 21; -17.5 gives -21. The step must not
    // be 0.
    return wholeNumber(std::round(value / step) * step);
}

std::vector<PagePoint> WireRoutes::defaultRoute(const QPointF& from, const QPointF& to) {
    const double dx = to.x() - from.x();
    if (dx >= forwardDistance) {
        return {{snapped(dx * 0.5, grid), 0}};
    }
    const std::int64_t dy = snapped((to.y() - from.y()) * 0.5, grid);
    const std::int64_t back = shiftedCoordinate(wholeNumber(std::trunc(dx)), -stub);
    // For an input 10 to the right and 60 below: dy is 30 snapped to 28, back is 10 - 14 = -4,
    // giving (14, 0), (14, 28), (-4, 28).
    return {{stub, 0}, {stub, dy}, {back, dy}};
}

std::vector<QPointF> WireRoutes::routePath(const std::vector<PagePoint>& vertices,
                                           const QPointF& from, const QPointF& to) {
    std::vector<QPointF> path{from};
    if (vertices.empty()) {
        const qreal middle = (from.x() + to.x()) / 2;
        path.emplace_back(middle, from.y());
        path.emplace_back(middle, to.y());
    } else {
        for (const PagePoint& vertex : vertices) {
            path.emplace_back(from.x() + static_cast<qreal>(vertex.x),
                              from.y() + static_cast<qreal>(vertex.y));
        }
        // Adds a corner at the target's height when the last bend lies at another one, so the wire
        // enters the pin horizontally.
        if (path.back().y() != to.y()) {
            path.emplace_back(path.back().x(), to.y());
        }
    }
    path.push_back(to);
    return path;
}

} // namespace tarvik
