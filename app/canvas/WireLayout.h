#pragma once

#include "catalog/BlockDef.h"
#include "project/PagePoint.h"
#include "project/PinRef.h"
#include "project/QvnConnection.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace tarvik {

/// The path of one wire of a page, from its output pin to its input or parameter pin. Built by
/// PageGeometry; it holds the wire's node, so it must not outlive an edit that removes it.
struct WireLayout {
    /// The path segment nearest a point.
    struct Segment {
        /// Segment i runs from path[i] to path[i + 1].
        int index = 0;
        qreal distance = 0;
    };
    /// The bend points with one inserted, and where it went.
    struct Insertion {
        std::vector<PagePoint> vertices;
        int index = 0;
    };

    QvnConnection connection;
    /// A wire into a parameter pin.
    bool isParam = false;
    std::vector<QPointF> path;
    /// The data type of the output pin the wire leaves.
    PinDataType type = PinDataType::any;

    /// HIDDEN is exactly "True": the wire is drawn as two stubs and is never hit.
    bool isHidden() const;
    /// The input or parameter pin at the wire's end, which names the wire; missing ids count 0.
    PinRef target() const;

    /// The editable bend points: the stored ones, else the default route between the ends of
    /// the path. A wire without stored bends is drawn with a middle elbow but edited from its
    /// default route.
    std::vector<PagePoint> routeVertices() const;
    /// The nearest segment, the lower index on ties; none for a hidden wire or a path without
    /// segments.
    std::optional<Segment> nearestSegment(const QPointF& point) const;
    /// The editable bend point within the tolerance of the point, the nearest and on ties the
    /// lower index; none for a hidden wire.
    std::optional<int> vertexIndex(const QPointF& point, qreal tolerance) const;
    /// The editable bend points with a new one at the point, snapped to the grid step and put
    /// into the nearest segment; none for a hidden wire or a path without segments.
    std::optional<Insertion> insertingVertex(const QPointF& point, qreal grid) const;
};

} // namespace tarvik
