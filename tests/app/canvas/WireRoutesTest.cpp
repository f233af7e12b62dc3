/*
 * Covers the geometry of wires: WireRoutes builds the default bends and the drawn path, and
 * WireLayout finds and edits bends near a point. Bends are whole-number offsets from the wire's
 * start, while paths and the points asked about are absolute. Default bends land on multiples of
 * 7, apart from a last offset that leads back towards the target. Expected values are worked out
 * by hand, with ties and rounding limits picked on purpose.
 */
#include "canvas/WireRoutes.h"

#include "canvas/WireLayout.h"

#include <gtest/gtest.h>

#include <QPointF>

namespace tarvik {
namespace {

struct RouteCase {
    QPointF from;
    QPointF to;
    std::vector<PagePoint> vertices;
};

TEST(WireRoutesTest, DefaultRoutes) {
    // With dx under 28 the route steps out by 14, goes half of dy rounded to 7, and comes back to
    // dx - 14: 27 gives 13, 10 gives -4, and -20.5 is cut to -20 and gives -34.
    const RouteCase cases[] = {
        // 25 / 7 = 3.57 rounds to 4.
        {{0, 0}, {50, 30}, {{28, 0}}},
        // From 28 on a single bend: 14 / 7 = 2.
        {{0, 0}, {28, 100}, {{14, 0}}},
        // 13.5 / 7 = 1.93; the offsets are relative to the start.
        {{100, 50}, {127, 50}, {{14, 0}, {14, 0}, {13, 0}}},
        // 10.5 / 7 = 1.5 rounds away from zero, up.
        {{0, 0}, {10, 21}, {{14, 0}, {14, 14}, {-4, 14}}},
        // Upwards: -10.5 / 7 = -1.5 rounds away from zero, down.
        {{0, 0}, {10, -21}, {{14, 0}, {14, -14}, {-4, -14}}},
        // dx truncates toward zero.
        {{0, 0}, {-20.5, 0}, {{14, 0}, {14, 0}, {-34, 0}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x() << "," << c.to.y());
        EXPECT_EQ(WireRoutes::defaultRoute(c.from, c.to), c.vertices);
    }
}

TEST(WireRoutesTest, PathOfADefaultRoute) {
    const QPointF from(0, 0);
    const QPointF to(50, 30);
    const std::vector<QPointF> expected = {{0, 0}, {28, 0}, {28, 30}, {50, 30}};
    // The single bend (28, 0) is on the start's level, so the corner (28, 30) is added to reach
    // the target horizontally.
    EXPECT_EQ(WireRoutes::routePath(WireRoutes::defaultRoute(from, to), from, to), expected);
}

TEST(WireRoutesTest, PathWithoutBendsHasAMiddleElbowEvenOnOneLevel) {
    const std::vector<QPointF> expected = {{10, 5}, {35, 5}, {35, 5}, {60, 5}};
    // The elbow is at x (10 + 60) / 2 = 35. On one level its two corners coincide, so paths can
    // hold a segment of length zero.
    EXPECT_EQ(WireRoutes::routePath({}, {10, 5}, {60, 5}), expected);
}

TEST(WireRoutesTest, PathEndsWithAHorizontalSegmentOnlyWhenNeeded) {
    const std::vector<QPointF> level = {{0, 0}, {20, 0}, {20, 40}, {60, 40}};
    EXPECT_EQ(WireRoutes::routePath({{20, 0}, {20, 40}}, {0, 0}, {60, 40}), level);
    const std::vector<QPointF> added = {{0, 0}, {20, 0}, {20, 40}, {60, 40}};
    // One stored bend gets the corner (20, 40) added; above, where that corner is stored already,
    // nothing is added and the path is the same.
    EXPECT_EQ(WireRoutes::routePath({{20, 0}}, {0, 0}, {60, 40}), added);
}

TEST(WireRoutesTest, ExtremeCoordinatesSaturate) {
    const auto route = WireRoutes::defaultRoute({0, 0}, {-1e300, 0});
    ASSERT_EQ(route.size(), 3u);
    // -1e300 fits no 64-bit integer, and the step back by 14 must not wrap round to a positive
    // number.
    EXPECT_EQ(route[2].x, INT64_MIN);
}

// A wire on a fixed path, its node with or without stored bends.
WireLayout wireOn(std::vector<QPointF> path, std::vector<PagePoint> stored = {}) {
    WireLayout wire{QvnConnection{XmlNode::make("CONNECTION")}, false, std::move(path),
                    PinDataType::boolean};
    // Points are written only when given, so that a wire without them falls back to the default
    // route.
    if (!stored.empty()) {
        wire.connection.setPoints(stored);
    }
    return wire;
}

TEST(WireLayoutTest, EditableBendsAreStoredOrTheDefaultRoute) {
    // The drawn elbow is at x 25, but the bend offered for editing is the default route's 28.
    EXPECT_EQ(wireOn({{0, 0}, {25, 0}, {25, 30}, {50, 30}}).routeVertices(),
              (std::vector<PagePoint>{{28, 0}}));
    EXPECT_EQ(wireOn({{0, 0}, {50, 30}}, {{7, 7}}).routeVertices(),
              (std::vector<PagePoint>{{7, 7}}));
    EXPECT_TRUE(wireOn({}).routeVertices().empty());
}

TEST(WireLayoutTest, NearestSegmentTakesTheLowerIndexOnTies) {
    // Both segments meet at (10, 0); a point right below that corner is as near to either.
    const WireLayout wire = wireOn({{0, 0}, {10, 0}, {10, 10}});
    // Beyond the ends of both segments the distance is taken to the shared end (10, 0), one off in
    // x and one in y.
    const auto corner = wire.nearestSegment({11, -1});
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->index, 0);
    EXPECT_DOUBLE_EQ(corner->distance, std::sqrt(2.0));

    const auto second = wire.nearestSegment({13, 6});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->index, 1);
    EXPECT_DOUBLE_EQ(second->distance, 3);

    // A single point makes no segment, so there is no answer rather than index 0.
    EXPECT_FALSE(wireOn({{0, 0}}).nearestSegment({0, 0}));
}

TEST(WireLayoutTest, ZeroLengthSegmentsMeasureToTheirPoint) {
    // Projecting onto a segment of length zero would divide by zero; the distance to its point is
    // 5, from the sides 3 and 4.
    const auto segment = wireOn({{0, 0}, {0, 0}}).nearestSegment({3, 4});
    ASSERT_TRUE(segment);
    EXPECT_DOUBLE_EQ(segment->distance, 5);
}

TEST(WireLayoutTest, VertexNearAPoint) {
    // With the start at (100, 100) the bends lie at (110, 100) and (120, 100).
    const WireLayout wire = wireOn({{100, 100}, {150, 100}}, {{10, 0}, {20, 0}});
    // Equally near to both: the lower index.
    EXPECT_EQ(wire.vertexIndex({115, 100}, 9), 0);
    EXPECT_EQ(wire.vertexIndex({118, 100}, 9), 1);
    // The reach is inclusive: a distance of exactly 9 still hits, 9.1 does not.
    EXPECT_EQ(wire.vertexIndex({110, 109}, 9), 0);
    EXPECT_FALSE(wire.vertexIndex({110, 109.1}, 9));
}

TEST(WireLayoutTest, InsertingABendLandsInTheNearestSegment) {
    // Drawn with the middle elbow, edited from the default route (28, 0).
    const WireLayout wire = wireOn({{0, 0}, {25, 0}, {25, 30}, {50, 30}});
    // The point is 2 from the last drawn segment, but the route has one bend, so the new one goes
    // after it at index 1. Rounding to 7 turns 40 into 42 and 32 into 35.
    const auto inserted = wire.insertingVertex({40, 32}, 7);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->index, 1);
    EXPECT_EQ(inserted->vertices, (std::vector<PagePoint>{{28, 0}, {42, 35}}));

    // Near the first segment the bend goes in front: 10.5 / 7 = 1.5 rounds up to 14, and -1 rounds
    // to 0.
    const auto first = wire.insertingVertex({10.5, -1}, 7);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(first->vertices.front(), (PagePoint{14, 0}));

    const auto fine = wire.insertingVertex({10.5, -1}, 1);
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->vertices.front(), (PagePoint{11, -1}));
}

} // namespace
} // namespace tarvik
