/*
 * Measures graphic objects and finds the one under a point. Text gets its frame from its
 * characters and font size, other objects from the bounding box of their nodes, and the hit tests
 * for objects and node handles build on the same page geometry. The tests fill an empty project
 * first and then build the geometry for one page; results are given as indexes into the project's
 * whole graphics list. The order of the toolbar's tools is checked at the end.
 */
#include "canvas/GraphicsGeometry.h"

#include "canvas/GraphicTool.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

const QString page = QStringLiteral("List 1");

// The single node at (10, 20) fixes only the corner, so width and height must come from the text.
// The size goes to the FONT child, which newGraphic has to create, as the pointer is used
// unchecked.
QvnGraphic textObject(QvnProject& project, const std::string& text,
                      const std::optional<std::string>& size) {
    QvnGraphic graphic = project.newGraphic(GraphicKind::text, "List 1", {{10, 20}}, text);
    graphic.node->child("FONT")->setAttribute(size, "SIZE");
    return graphic;
}

// Passes the stored nodes on as floating points, because frame takes the points separately from
// the object.
QRectF frameOf(const QvnGraphic& graphic) {
    std::vector<QPointF> points;
    for (const PagePoint& point : graphic.nodes()) {
        points.emplace_back(static_cast<qreal>(point.x), static_cast<qreal>(point.y));
    }
    return GraphicsGeometry::frame(graphic, points);
}

// The pixel size is 4/3 of the point size. The width is the longest line's character count x pixel
// size x 0.58, the height is line count x pixel size x 1.25. For "ab" and "cde" at 12 pt that is 3
// x 16 x 0.58 = 27.84 by 2 x 20 = 40. The last case has seven bytes but counts as two characters.
TEST(GraphicsGeometryTest, TextFrames) {
    QvnProject project = emptyProject();
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> size;
        QRectF frame;
    };
    const Case cases[] = {
        {"two lines at 12 pt (16 px)", "ab\r\ncde", "12", {10, 20, 3 * 16 * 0.58, 2 * 16 * 1.25}},
        {"a bare line feed breaks too", "ab\ncde", "12", {10, 20, 3 * 16 * 0.58, 40}},
        {"empty: 10 wide, one line", "", "12", {10, 20, 10, 16 * 1.25}},
        {"a final line break adds an empty line",
         "abcd\r\n",
         "12",
         {10, 20, 4 * 16 * 0.58, 2 * 16 * 1.25}},
        {"a fractional size",
         "abcdef",
         "9.5",
         {10, 20, 6 * 9.5 * 4 / 3 * 0.58, 9.5 * 4 / 3 * 1.25}},
        {"no size: 8 pt",
         "abcdef",
         std::nullopt,
         {10, 20, 6 * 8 * 4.0 / 3 * 0.58, 8 * 4.0 / 3 * 1.25}},
        {"an unreadable size: 8 pt",
         "abcdef",
         "big",
         {10, 20, 6 * 8 * 4.0 / 3 * 0.58, 8 * 4.0 / 3 * 1.25}},
        {"characters, not code units",
         "e\xCC\x81\xF0\x9F\x98\x80",
         "12",
         {10, 20, 2 * 16 * 0.58, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF frame = frameOf(textObject(project, c.text, c.size));
        EXPECT_DOUBLE_EQ(frame.x(), c.frame.x());
        EXPECT_DOUBLE_EQ(frame.y(), c.frame.y());
        // The products may be rounded differently depending on the order of the factors, hence the
        // small tolerance.
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-9);
    }
}

TEST(GraphicsGeometryTest, ShapeFramesAreTheBoundingBoxOfThePoints) {
    QvnProject project = emptyProject();
    // The points may come in any order: x runs from 10 to 30 and y from 40 to 50, although the
    // first point is the right one.
    EXPECT_EQ(frameOf(project.newGraphic(GraphicKind::rectangle, "List 1", {{30, 40}, {10, 50}})),
              QRectF(10, 40, 20, 10));
    EXPECT_EQ(
        frameOf(project.newGraphic(GraphicKind::line, "List 1", {{0, 0}, {50, -10}, {20, 30}})),
        QRectF(0, -10, 50, 40));
    EXPECT_EQ(frameOf(project.newGraphic(GraphicKind::ellipse, "List 1", {{5, 6}})),
              QRectF(5, 6, 0, 0));
    // Without a node there is no corner to place the text at, so the frame is empty instead of one
    // line high.
    EXPECT_EQ(frameOf(project.newGraphic(GraphicKind::text, "List 1", {})), QRectF());
}

TEST(GraphicsGeometryTest, ItemsOfThePageKeepTheirProjectIndex) {
    QvnProject project = emptyProject();
    project.newGraphic(GraphicKind::line, "List 1", {{0, 0}, {10, 0}});
    project.newGraphic(GraphicKind::line, "List 2", {{0, 0}, {10, 0}});
    project.newGraphic(GraphicKind::rectangle, "List 1", {{0, 0}, {10, 10}});
    // The second object lies on another page and is skipped, yet the third keeps index 2 rather
    // than moving up to 1. Callers can thus use the index directly on the project's graphics.
    const GraphicsGeometry geometry(project, page);
    ASSERT_EQ(geometry.items.size(), 2u);
    EXPECT_EQ(geometry.items[0].index, 0);
    EXPECT_EQ(geometry.items[1].index, 2);
    EXPECT_FALSE(GraphicsGeometry::Item::make(1, project.graphics()[1], page));
}

TEST(GraphicsGeometryTest, LineHitsWithinFivePoints) {
    QvnProject project = emptyProject();
    project.newGraphic(GraphicKind::line, "List 1", {{0, 0}, {100, 0}});
    project.newGraphic(GraphicKind::line, "List 1", {{500, 500}});
    const GraphicsGeometry geometry(project, page);
    // The reach is exclusive: 4.9 away hits, 5 misses. It also holds past the ends, where (-4, 0)
    // is 4 away from the first point.
    EXPECT_NE(geometry.item({50, 4.9}), nullptr);
    EXPECT_EQ(geometry.item({50, 5}), nullptr);
    EXPECT_NE(geometry.item({-4, 0}), nullptr);
    // A line of one point has no segment, also not within its frame.
    EXPECT_EQ(geometry.item({500, 500}), nullptr);
}

TEST(GraphicsGeometryTest, OtherObjectsHitWithinTheirGrownFrame) {
    QvnProject project = emptyProject();
    project.newGraphic(GraphicKind::ellipse, "List 1", {{0, 0}, {100, 50}});
    project.newGraphic(GraphicKind::rectangle, "List 1", {{80, 40}, {200, 100}});
    const QvnGraphic unknown =
        project.newGraphic(GraphicKind::rectangle, "List 1", {{300, 300}, {310, 310}});
    // Turns the last rectangle into an object of an unknown type through its node, before the
    // geometry is built. It must still be found by its frame.
    unknown.node->setAttribute("9", "TYPE");
    const GraphicsGeometry geometry(project, page);
    // The corner lies outside the ellipse but inside its frame grown by 3.
    ASSERT_NE(geometry.item({-3, -3}), nullptr);
    EXPECT_EQ(geometry.item({-3, -3})->index, 0);
    // The grown frame ends at 100 + 3 = 103, and its right edge no longer belongs to it, while the
    // left and top edges at -3 do.
    EXPECT_EQ(geometry.item({103, 20}), nullptr);
    // Of two overlapping objects the later one.
    EXPECT_EQ(geometry.item({90, 45})->index, 1);
    EXPECT_EQ(geometry.item({305, 305})->index, 2);
}

TEST(GraphicsGeometryTest, NodeHandles) {
    QvnProject project = emptyProject();
    project.newGraphic(GraphicKind::rectangle, "List 1", {{10, 10}, {50, 50}});
    project.newGraphic(GraphicKind::text, "List 1", {{100, 100}});
    project.newGraphic(GraphicKind::rectangle, "List 2", {{10, 10}, {50, 50}});
    const GraphicsGeometry geometry(project, page);
    // The reach is below 6 on each axis separately: this point is 5.9 off both ways, about 8.3 in
    // a straight line, and still hits. At exactly 6 it misses.
    EXPECT_EQ(geometry.nodeHandle(0, {15.9, 4.1}), 0);
    EXPECT_EQ(geometry.nodeHandle(0, {44.1, 55.9}), 1);
    EXPECT_FALSE(geometry.nodeHandle(0, {16, 10}));
    // A text has no handle, even right on its node. The last object has nodes but lies on another
    // page.
    EXPECT_FALSE(geometry.nodeHandle(1, {100, 100}));
    EXPECT_FALSE(geometry.nodeHandle(2, {10, 10}));
}

TEST(GraphicToolTest, ToolbarOrder) {
    const std::vector<GraphicTool> expected = {GraphicTool::arrow(),
                                               GraphicTool{GraphicKind::line},
                                               GraphicTool{GraphicKind::rectangle},
                                               GraphicTool{GraphicKind::ellipse},
                                               GraphicTool{GraphicKind::text},
                                               GraphicTool{GraphicKind::button}};
    // Compares the whole list, so a tool that is added, dropped or moved must be changed here too.
    EXPECT_EQ(allGraphicTools(), expected);
    // The arrow must not compare equal to the line tool.
    EXPECT_NE(GraphicTool::arrow(), GraphicTool{GraphicKind::line});
}

} // namespace
} // namespace tarvik::test
