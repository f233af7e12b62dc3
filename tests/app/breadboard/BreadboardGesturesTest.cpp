/*
 * Drives the canvas with mouse events and reads the outcome from the Breadboard. Clicks place
 * parts and cables, select them or press buttons, while drags move pins, cable ends and whole
 * parts. What a click means depends on the board's state beforehand: a waiting board pin comes
 * first, then the active tool, then selection. Surface bundles the board, observer and canvas, so
 * each test starts from an empty board.
 */
#include "breadboard/BreadboardCanvas.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardGeometry.h"
#include "breadboard/BreadboardObserver.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The members are built in the order they are declared and each needs the one before it: the
// observer takes the board and the canvas takes the observer. Reordering them would pass on an
// object that is not yet constructed.
struct Surface {
    std::shared_ptr<Breadboard> board = std::make_shared<Breadboard>();
    BreadboardObserver observer{board};
    BreadboardCanvas canvas{observer};

    Surface() { canvas.show(); }

    static QPoint at(const BreadboardHole& hole) {
        const auto p = BreadboardGeometry::point(hole);
        return {int(p.x), int(p.y)};
    }
    void press(QPoint p) { QTest::mousePress(&canvas, Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(&canvas, p); }
    void release(QPoint p) { QTest::mouseRelease(&canvas, Qt::LeftButton, {}, p); }
    // Press and release share one point, so the movement is zero and the gesture counts as a
    // click.
    void click(QPoint p) {
        press(p);
        release(p);
    }
    void click(const BreadboardHole& hole) { click(at(hole)); }
    void add(PlacedComponent part) {
        // Edits a copy of the list and hands it back whole through setComponents, so the change
        // goes through the board's setter.
        auto parts = board->components();
        parts.push_back(std::move(part));
        board->setComponents(std::move(parts));
    }
};

BreadboardHole a(int column) {
    return BreadboardHole::row("A", column);
}

TEST(BreadboardGesturesTest, AReleaseUnderFourPointsIsAClick) {
    const struct {
        double moved;
        bool click;
    } cases[] = {{0, true}, {3.9, true}, {4.0, false}, {10, false}};
    // The gestures are called directly because mouse events have whole pixel positions and could
    // not try 3.9 against 4.0. The limit itself is no longer a click. Either way the drag's start
    // column must be cleared, or the next drag would begin from a stale one.
    for (const auto& c : cases) {
        Surface s;
        s.board->setActiveTool(ComponentKind::resistor);
        const QPointF hole(162, 60);
        s.canvas.gestures().dragChanged(hole);
        s.canvas.gestures().dragEnded(hole, {c.moved, 0});
        EXPECT_EQ(s.board->pendingPin1().has_value(), c.click) << c.moved;
        EXPECT_FALSE(s.canvas.gestures().dragStartCol().has_value());
    }
}

TEST(BreadboardGesturesTest, ClicksPlaceTwoAndThreePinPartsAndCables) {
    Surface s;
    s.board->setActiveTool(ComponentKind::resistor);
    s.click(a(3));
    EXPECT_EQ(s.board->pendingPin1(), a(3));
    // The same hole is accepted for both pins. Completing the part selects it, drops the tool and
    // clears the pending pin, so the next click starts afresh.
    s.click(a(3));
    ASSERT_EQ(s.board->components().size(), 1u);
    EXPECT_EQ(s.board->components()[0].pin1, a(3));
    EXPECT_EQ(s.board->components()[0].pin2, a(3));
    EXPECT_EQ(s.board->selectedComponentID(), s.board->components()[0].id);
    EXPECT_FALSE(s.board->activeTool().has_value());
    EXPECT_FALSE(s.board->pendingPin1().has_value());

    s.board->setActiveTool(ComponentKind::transistor);
    s.click(BreadboardHole::row("H", 20));
    s.click(BreadboardHole::row("H", 21));
    EXPECT_EQ(s.board->pendingPin2(), BreadboardHole::row("H", 21));
    s.click(BreadboardHole::row("H", 22));
    ASSERT_EQ(s.board->components().size(), 2u);
    EXPECT_EQ(s.board->components()[1].pin3, BreadboardHole::row("H", 22));
    EXPECT_FALSE(s.board->pendingPin2().has_value());

    // A waiting board pin takes the click before the tool.
    s.board->setActiveTool(ComponentKind::led);
    s.board->setPendingPlcPin(PlcPinSource::dio(3));
    s.click(BreadboardHole::row("J", 8));
    ASSERT_EQ(s.board->cables().size(), 1u);
    EXPECT_EQ(s.board->cables()[0].hole, BreadboardHole::row("J", 8));
    EXPECT_EQ(s.board->cables()[0].color, PlcPinSource::dio(3).defaultCableColor());
    EXPECT_FALSE(s.board->pendingPlcPin().has_value());
    // The cable used up the click: the LED tool is still active and has no first pin yet.
    EXPECT_EQ(s.board->activeTool(), ComponentKind::led);
    EXPECT_FALSE(s.board->pendingPin1().has_value());
}

TEST(BreadboardGesturesTest, AModuleThatDoesNotFitBeepsAndKeepsTheTool) {
    Surface s;
    int beeps = 0;
    s.canvas.gestures().alert = [&] { ++beeps; };
    s.board->setActiveTool(ComponentKind::hcsr04);
    // The module needs four neighbouring columns. From column 28 it would reach 31, past the last
    // column 30, while from 27 it ends exactly at 30. A power rail hole is refused as well, and a
    // refusal keeps the tool so that the user can try another hole.
    s.click(a(28));
    s.click(BreadboardHole::topPlus(5));
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(s.board->components().empty());
    EXPECT_EQ(s.board->activeTool(), ComponentKind::hcsr04);
    s.click(a(27));
    EXPECT_EQ(beeps, 2);
    ASSERT_EQ(s.board->components().size(), 1u);
    EXPECT_EQ(s.board->components()[0].pin4, a(30));
    EXPECT_FALSE(s.board->activeTool().has_value());
}

TEST(BreadboardGesturesTest, ClicksSelectCablesBeforePartsAndToggleButtons) {
    Surface s;
    s.add(PlacedComponent::make("B", ComponentKind::button, a(10), a(12)));
    s.add(PlacedComponent::make("R", ComponentKind::resistor, a(20), a(24)));
    s.board->setCables({PlcCable::make("C", PlcPinSource::gnd(), a(24))});

    // One click both toggles the button and selects it, and a second click releases it again.
    s.click(a(10));
    EXPECT_TRUE(s.board->components()[0].isPressed);
    EXPECT_EQ(s.board->selectedComponentID(), "B");
    s.click(a(10));
    EXPECT_FALSE(s.board->components()[0].isPressed);

    // The resistor's second pin and the cable share this hole. The cable wins, and the part
    // selected before is deselected, so the two selections do not stand together.
    s.click(a(24));
    EXPECT_EQ(s.board->selectedCableID(), "C");
    EXPECT_FALSE(s.board->selectedComponentID().has_value());

    s.click(BreadboardHole::row("J", 2));
    EXPECT_FALSE(s.board->selectedCableID().has_value());
    EXPECT_FALSE(s.board->selectedComponentID().has_value());
}

TEST(BreadboardGesturesTest, APressOnABodySelectsAndAReleaseOnAForeignHoleClears) {
    Surface s;
    s.add(PlacedComponent::make("R", ComponentKind::resistor, a(5), a(9)));
    // Just below the body's middle, nearer row B than row A.
    const QPoint body(120, 67);
    s.press(body);
    EXPECT_EQ(s.board->selectedComponentID(), "R");
    // The grab aligns the part's first pin to the pointer's column.
    EXPECT_EQ(s.board->components()[0].pin1, a(7));
    // Pressing and releasing at one point is also a click. The nearest hole is in row B, which the
    // part does not occupy, so the click clears what the press had selected.
    s.release(body);
    EXPECT_FALSE(s.board->selectedComponentID().has_value());
}

TEST(BreadboardGesturesTest, DraggingMovesPinsCablesAndWholePartsWithinTheBoard) {
    Surface s;
    s.add(PlacedComponent::make("R", ComponentKind::resistor, a(20), a(24)));
    s.board->setCables({PlcCable::make("C", PlcPinSource::vcc(), BreadboardHole::row("J", 3))});

    s.press({330, 60}); // the body, at column 22
    s.move({400, 60});
    // Columns are 14 points apart with column 22 at 330, so column 30 lies at 442 and this point
    // is beyond it. Each pin stops at the last column by itself, so the part does not keep its
    // span of four columns and both pins end at A30.
    s.move({469, 60});
    s.release({469, 60});
    EXPECT_EQ(s.board->components()[0].pin1, a(30));
    EXPECT_EQ(s.board->components()[0].pin2, a(30));

    // With the part selected, pressing on its pin drags that pin alone, and it may change rows.
    // Both pins lie at A30 here, and the first one is taken.
    s.board->setSelectedComponentID("R");
    s.press(Surface::at(a(30)));
    s.move(Surface::at(BreadboardHole::row("C", 25)));
    s.release(Surface::at(BreadboardHole::row("C", 25)));
    EXPECT_EQ(s.board->components()[0].pin1, BreadboardHole::row("C", 25));

    // A cable end can be dragged from a row to a power rail, and the drag leaves the cable
    // selected.
    s.press(Surface::at(BreadboardHole::row("J", 3)));
    s.move(Surface::at(BreadboardHole::bottomMinus(4)));
    s.release(Surface::at(BreadboardHole::bottomMinus(4)));
    EXPECT_EQ(s.board->cables()[0].hole, BreadboardHole::bottomMinus(4));
    EXPECT_EQ(s.board->selectedCableID(), "C");
}

TEST(BreadboardGesturesTest, TheHoverRingFollowsThePointerAndGoesWhenItLeaves) {
    Surface s;
    s.move(Surface::at(BreadboardHole::row("D", 7)));
    EXPECT_EQ(s.board->hoveredHole(), BreadboardHole::row("D", 7));
    // This point at the left edge, between the two halves, is near no hole, so the ring goes out.
    // The pointer then returns to a hole first, so that the leave event has a ring to remove.
    s.move({2, 125});
    EXPECT_FALSE(s.board->hoveredHole().has_value());
    s.move(Surface::at(BreadboardHole::row("D", 7)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&s.canvas, &leave);
    EXPECT_FALSE(s.board->hoveredHole().has_value());
}

} // namespace
} // namespace tarvik
