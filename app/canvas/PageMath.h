#pragma once

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace tarvik {

// Small arithmetic shared by the page geometry, the wire routes and the drawing-object geometry.

/// Contains in the way page hit tests count edges: the left and top edges belong to the
/// rectangle, the right and bottom edges do not.
inline bool halfOpenContains(const QRectF& area, const QPointF& point) {
    const QRectF rect = area.normalized();
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

/// Whether two rectangles meet, edges included: touching rectangles meet, and one without
/// width or height (a horizontal line's frame) still meets what it crosses.
inline bool closedIntersects(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

/// The distance from a point to the segment a-b, its end points included.
inline qreal segmentDistance(const QPointF& point, const QPointF& a, const QPointF& b) {
    const QPointF e = b - a;
    const qreal lengthSquared = QPointF::dotProduct(e, e);
    qreal t = 0;
    if (lengthSquared > 0) {
        t = std::clamp(QPointF::dotProduct(point - a, e) / lengthSquared, qreal(0), qreal(1));
    }
    const QPointF nearest = a + t * e;
    return std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

/// A decimal number (a fraction and an exponent allowed, nothing around it); none for any
/// other text and for infinities and NaN, which no size or value of a page may take.
inline std::optional<double> parseDecimalNumber(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace tarvik
