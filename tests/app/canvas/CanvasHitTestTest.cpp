/*
 * A page is laid out from a small project, and the tests ask which item lies under a given point.
 * They fix the order in which overlapping items win, the size of the canvas around the page
 * contents, and how near a press must be to a bend of the selected wire. The points are taken from
 * the computed layout where possible, so they follow the block geometry.
 */
#include "canvas/CanvasHitTest.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

// The fixture's drawing object is created on a page of this same name; otherwise the layout would
// not contain it.
const QString page = QStringLiteral("List 1");

TEST(CanvasHitTestTest, CanvasArea) {
    PageLayout layout;
    layout.bounds = PageGeometry::emptyPageBounds;
    EXPECT_EQ(CanvasHitTest::canvasArea(layout), QRectF(0, 0, 1600, 1100));
    // The origin goes down to the grid below a negative edge, never above 0.
    layout.bounds = QRectF(QPointF(-20, 15), QPointF(2000, 900));
    // The left edge -20 goes down to -28, while the top edge 15 leaves the origin at 0. The width
    // runs from -28 to 400 past the right edge, 2428 in all, and the height ends 300 below the
    // bottom edge of 900.
    EXPECT_EQ(CanvasHitTest::canvasArea(layout), QRectF(-28, 0, 2000 + 400 + 28, 1200));
}

// A wire from block 1 to block 2 crosses a drawing object lying under block 2.
class CanvasTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        addBlock(project, {.id = 1, .outputs = pins("Q", 1)});
        addBlock(project, {.id = 2, .x = 200, .y = 0, .inputs = pins("I", 1)});
        // No pin indices are given, so both ends count as pin 0.
        addWire(project, false, {{"IN_MODULE_ID", "2"}, {"OUT_MODULE_ID", "1"}});
        project.newGraphic(GraphicKind::rectangle, "List 1", {{100, 0}, {300, 300}});
        layout = testGeometry().page(project, page);
    }

    CanvasTarget at(const std::optional<QPointF>& point) {
        return CanvasHitTest::target(point, layout, project, page);
    }

    QvnProject project = emptyProject();
    PageLayout layout;
};

TEST_F(CanvasTargetTest, PinsWinOverWiresOverBlocksOverGraphics) {
    // The input pin is also the end of the wire, so this point checks that the pin comes first.
    const QPointF input = layout.blocks.at(2).inputPoint(0);
    ASSERT_NE(at(input).pin(), nullptr);
    EXPECT_EQ(*at(input).pin(), (PinRef{2, PinRef::Side::input, 0}));

    // The wire's middle elbow runs through the drawing object.
    const WireLayout& wire = layout.wires.at(0);
    const QPointF onWire = (wire.path[1] + wire.path[2]) / 2;
    ASSERT_NE(at(onWire).wire(), nullptr);
    EXPECT_EQ(at(onWire).wire()->target(), (PinRef{2, PinRef::Side::input, 0}));

    const QPointF inBlock = layout.blocks.at(2).frame.center() + QPointF(0, 10);
    ASSERT_NE(at(inBlock).block(), nullptr);
    EXPECT_EQ(at(inBlock).block()->id, 2);

    // Inside the drawing object but left of block 2, which begins at x = 200, and away from the
    // wire.
    ASSERT_NE(at(QPointF(150, 250)).graphic(), nullptr);
    EXPECT_EQ(at(QPointF(150, 250)).graphic()->index, 0);

    EXPECT_TRUE(at(QPointF(600, 600)).isSheet());
    // Having no point at all counts as the empty sheet.
    EXPECT_TRUE(at(std::nullopt).isSheet());
}

TEST_F(CanvasTargetTest, SelectedWireNeedsABendPointNear) {
    const WireLayout& wire = layout.wires.at(0);
    // Without stored bends the wire is edited from its default route.
    const PagePoint bend = wire.routeVertices().front();
    const QPointF near =
        wire.path.front() + QPointF(static_cast<qreal>(bend.x) + 5, static_cast<qreal>(bend.y) + 5);
    const WireID id{2, PinRef::Side::input, 0};
    // The point is (5, 5) from the bend, about 7.1 away, and is accepted. The next check doubles
    // the offset to (10, 10), about 14.1 away, which is too far.
    EXPECT_EQ(CanvasHitTest::selectedWire(near, id, layout), &wire);
    EXPECT_EQ(CanvasHitTest::selectedWire(near + QPointF(5, 5), id, layout), nullptr);
    // The same point with another id finds nothing: the id must name the pin the wire runs into,
    // so neither a parameter nor the source output will do.
    EXPECT_EQ(CanvasHitTest::selectedWire(near, {2, PinRef::Side::parameter, 0}, layout), nullptr);
    EXPECT_EQ(CanvasHitTest::selectedWire(near, {1, PinRef::Side::output, 0}, layout), nullptr);

    wire.connection.node->setAttribute("True", "HIDDEN");
    // The page is laid out again so that the changed attribute is taken into account; a hidden
    // wire cannot be grabbed even at its bend.
    EXPECT_EQ(CanvasHitTest::selectedWire(near, id, testGeometry().page(project, page)), nullptr);
}

} // namespace
} // namespace tarvik::test
