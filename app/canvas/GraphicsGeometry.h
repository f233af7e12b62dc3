#pragma once

#include "project/QvnGraphic.h"
#include "project/QvnProject.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// The frames and points of the drawing objects of one page, with the hit tests of objects
/// and of their point handles. Built for one use; it holds the objects' nodes, so it must not
/// outlive an edit that removes them.
struct GraphicsGeometry {
    /// One drawing object of the page.
    struct Item {
        /// Position among the drawing objects of every page, in project order.
        std::int64_t index = 0;
        QvnGraphic graphic;
        QRectF frame;
        /// The object's points in page coordinates.
        std::vector<QPointF> points;

        /// The item of an object on that page; none for an object of another page.
        static std::optional<Item> make(std::int64_t index, const QvnGraphic& graphic,
                                        const QString& page);
    };

    /// Distance from a line within which it is hit.
    static constexpr qreal lineReach = 5;
    /// How far around its frame any other object is hit.
    static constexpr qreal frameReach = 3;
    /// Half the side of a point handle.
    static constexpr qreal handleReach = 6;

    /// The page's objects in drawing order, bottom to top.
    std::vector<Item> items;

    explicit GraphicsGeometry(QvnProject& project, const QString& page);

    /// A text's box from its first point, its longest line and its font size; any other
    /// object's bounding box of its points; empty without points.
    static QRectF frame(const QvnGraphic& graphic, const std::vector<QPointF>& points);
    /// The topmost object under the point.
    const Item* item(const QPointF& point) const;
    /// The point handle of the object with that index under the point; none for a text, for
    /// an object not on the page and off every handle.
    std::optional<int> nodeHandle(std::int64_t index, const QPointF& point) const;
};

} // namespace tarvik
