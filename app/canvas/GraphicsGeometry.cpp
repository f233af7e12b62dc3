/*
 * Collects the drawing objects of one page with their points and frames, then answers which object
 * or point handle lies under a position. The constructor passes each project object through
 * Item::make, which filters by page and computes the frame. The hit tests work on those stored
 * copies, so a changed object needs a new geometry.
 */
#include "canvas/GraphicsGeometry.h"

#include "canvas/GraphicAttributes.h"
#include "canvas/PageMath.h"
#include "shell/PerceivedCharacters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tarvik {

namespace {

// Average advance and line height of the system font, in font sizes.
constexpr qreal textAdvance = 0.58;
constexpr qreal textLineHeight = 1.25;
// Keeps an empty or very short text wide enough to be hit.
constexpr qreal leastTextWidth = 10;

} // namespace

std::optional<GraphicsGeometry::Item>
GraphicsGeometry::Item::make(std::int64_t index, const QvnGraphic& graphic, const QString& page) {
    if (QString::fromStdString(graphic.node->attribute("PAGE").value_or("")) != page) {
        return std::nullopt;
    }
    std::vector<QPointF> points;
    for (const PagePoint& node : graphic.nodes()) {
        points.emplace_back(static_cast<qreal>(node.x), static_cast<qreal>(node.y));
    }
    // Must come before the return, which moves the points away.
    QRectF frame = GraphicsGeometry::frame(graphic, points);
    return Item{index, graphic, frame, std::move(points)};
}

GraphicsGeometry::GraphicsGeometry(QvnProject& project, const QString& page) {
    std::int64_t index = 0;
    for (const QvnGraphic& graphic : project.graphics()) {
        if (std::optional<Item> item = Item::make(index, graphic, page)) {
            items.push_back(std::move(*item));
        }
        // Counts objects of other pages too, so the index stays a position in the whole project
        // and not in items.
        ++index;
    }
}

QRectF GraphicsGeometry::frame(const QvnGraphic& graphic, const std::vector<QPointF>& points) {
    if (points.empty()) {
        return {};
    }
    if (GraphicAttributes::kind(*graphic.node) == GraphicKind::text) {
        const qreal size = GraphicAttributes::fontPixelSize(*graphic.node);
        // A stored line break is a carriage return and a line feed; both end the line.
        const QStringList lines =
            GraphicAttributes::editableText(GraphicAttributes::text(*graphic.node))
                .split(QLatin1Char('\n'));
        int longest = 0;
        for (const QString& line : lines) {
            longest = std::max(longest, perceivedCharacters(line));
        }
        // Two lines of 4 and 2 characters at size 10 give a width of 4 * 10 * 0.58 = 23.2 and a
        // height of 2 * 10 * 1.25 = 25.
        return {points.front().x(), points.front().y(),
                std::max(leastTextWidth, longest * size * textAdvance),
                static_cast<qreal>(lines.size()) * size * textLineHeight};
    }
    const auto [minX, maxX] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    const auto [minY, maxY] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    return {minX->x(), minY->y(), maxX->x() - minX->x(), maxY->y() - minY->y()};
}

// Walks backwards because later objects are drawn on top.
const GraphicsGeometry::Item* GraphicsGeometry::item(const QPointF& point) const {
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (GraphicAttributes::kind(*item->graphic.node) == GraphicKind::line) {
            // A line is hit along its segments and not in its bounding box, which for a diagonal
            // covers much empty space. With fewer than two points it has no segment and cannot be
            // hit.
            for (std::size_t i = 0; i + 1 < item->points.size(); ++i) {
                if (segmentDistance(point, item->points[i], item->points[i + 1]) < lineReach) {
                    return &*item;
                }
            }
            continue;
        }
        // The margin also lets a rectangle of zero width or height be hit.
        const QRectF reach = item->frame.adjusted(-frameReach, -frameReach, frameReach, frameReach);
        if (halfOpenContains(reach, point)) {
            return &*item;
        }
    }
    return nullptr;
}

std::optional<int> GraphicsGeometry::nodeHandle(std::int64_t index, const QPointF& point) const {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const Item& item) { return item.index == index; });
    if (found == items.end() ||
        GraphicAttributes::kind(*found->graphic.node) == GraphicKind::text) {
        return std::nullopt;
    }
    // The handle area is a square with its edges excluded; where handles overlap, the lowest point
    // number wins.
    for (std::size_t i = 0; i < found->points.size(); ++i) {
        if (std::abs(found->points[i].x() - point.x()) < handleReach &&
            std::abs(found->points[i].y() - point.y()) < handleReach) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace tarvik
