/*
 * Tests the canvas view as a user meets it: its surface size and coordinates, dragging, drawing,
 * pinching, hovering and the value slider. Each test fills the document, shows the view, then acts
 * through mouse events, the editor state or direct calls, and checks the project, the state and
 * the undo stack. The slider tests swap in a factory that records each request and returns a plain
 * label.
 */
#include "CanvasViewSupport.h"

#include "canvas/VarSlider.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

#include <cmath>

namespace tarvik::test {
namespace {

class CanvasViewTest : public CanvasViewFixture {};

TEST_F(CanvasViewTest, TheSurfaceCoversTheCanvasAreaAtTheZoom) {
    showView();
    EXPECT_EQ(view->canvasArea(), QRectF(0, 0, 1600, 1100));
    EXPECT_EQ(view->surface()->size(), QSize(1600, 1100));

    // Content left of the origin moves the area's origin to the 14-point grid below it.
    addBlock(project(), {.id = 1, .x = -30, .y = 20});
    state.setZoom(2);
    // The left edge must be a multiple of 14 at or below -30, so -42 at the nearest. The zoom
    // scales the surface but not the area, which stays in page units.
    const QRectF area = view->canvasArea();
    EXPECT_LE(area.left(), -30);
    EXPECT_EQ(std::fmod(area.left(), 14), 0);
    EXPECT_EQ(area.top(), 0);
    EXPECT_EQ(view->surface()->width(), static_cast<int>(area.width() * 2));
    // At zoom 2, pixel 84 lies 42 page units right of the area's left edge, and pixel 10 is 5
    // units down.
    EXPECT_EQ(view->pagePoint({84, 10}), QPointF(42 + area.left(), 5));
    EXPECT_EQ(view->surfacePoint({42 + area.left(), 5}), QPointF(84, 10));
}

TEST_F(CanvasViewTest, TheSurfaceIsOpaqueShownOrHidden) {
    showView();
    const auto rendered = [&] {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        // Starting from transparent, a pixel the surface leaves unpainted would keep alpha 0 and
        // fail the check.
        image.fill(Qt::transparent);
        view->surface()->render(&image, QPoint(), QRegion(0, 0, 200, 100));
        return image;
    };
    const QRgb shown = rendered().pixel(150, 90);
    EXPECT_EQ(qAlpha(shown), 255);
    // Hidden, nothing of the page is visible to draw; what is rendered is still its background.
    view->hide();
    EXPECT_EQ(rendered().pixel(150, 90), shown);
}

TEST_F(CanvasViewTest, ThePageFollowsABlockWhileItIsDragged) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    showView();
    press({100, 80});
    moveTo({1500, 80});
    // The pointer moves 1400 to the right, so the block goes from 70 to 1470. The project changes
    // during the drag already, while the undo step is made only on release.
    EXPECT_EQ(position(1), Spot(1470, 70));
    EXPECT_GT(view->canvasArea().width(), 1600);
    EXPECT_EQ(undoCount(), 0);
    release({1500, 80});
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(CanvasViewTest, TheEditorsOwnDrawingToolsMenusAndSliderAreWiredIn) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70, .outputs = pins("q", 1, "O")});
    showView();
    state.setTool(GraphicTool{GraphicKind::rectangle});
    dragThrough({{300, 300}, {350, 340}, {400, 380}});
    EXPECT_EQ(project().graphics().size(), 1u);
    EXPECT_TRUE(undoText().startsWith(QStringLiteral("Vložit ")));

    state.setHoverPoint(QPointF(100, 80));
    // The caller owns the menu, so the unique_ptr deletes it after the check.
    EXPECT_TRUE(std::unique_ptr<QMenu>(view->contextMenu()));

    live.simulating = true;
    state.setSlider(1);
    EXPECT_TRUE(view->surface()->findChild<VarSlider*>());
}

TEST_F(CanvasViewTest, EscapeReturnsToTheArrowAndChangesNothingElse) {
    showView();
    state.setSelection({4});
    state.setTool(GraphicTool{GraphicKind::text});
    key(Qt::Key_Escape);
    EXPECT_EQ(state.tool(), GraphicTool::arrow());
    // With the arrow already chosen, a second Escape must still leave the selection alone.
    key(Qt::Key_Escape);
    EXPECT_EQ(state.tool(), GraphicTool::arrow());
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{4});
}

TEST_F(CanvasViewTest, APinchZoomsLiveAndCommitsWithinTheLimits) {
    showView();
    // The factor applies to the committed zoom and changes only the view's scale until the pinch
    // ends.
    view->pinchChanged(1.5);
    EXPECT_EQ(view->scale(), 1.5);
    EXPECT_EQ(state.zoom(), 1.0);
    view->pinchEnded();
    EXPECT_EQ(state.zoom(), 1.5);
    EXPECT_EQ(view->scale(), 1.5);

    view->pinchChanged(5);
    // The live scale may pass the limits: 1.5 * 5 = 7.5. Ending the pinch clamps it to 4, and the
    // next one, 4 * 0.01 = 0.04, is raised to 0.25.
    EXPECT_EQ(view->scale(), 7.5);
    view->pinchEnded();
    EXPECT_EQ(state.zoom(), 4.0);
    view->pinchChanged(0.01);
    view->pinchEnded();
    EXPECT_EQ(state.zoom(), 0.25);

    // The platform's pinch events reach the same place.
    const auto send = [&](Qt::NativeGestureType type, qreal value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, {}, {}, {},
                                  value, {});
        QCoreApplication::sendEvent(view->surface(), &event);
    };
    send(Qt::BeginNativeGesture, 0);
    // Each event multiplies the scale by one plus its value, so two events of 1 take 0.25 to 0.5
    // and then to 1.
    send(Qt::ZoomNativeGesture, 1);
    send(Qt::ZoomNativeGesture, 1);
    EXPECT_EQ(view->scale(), 1.0);
    send(Qt::EndNativeGesture, 0);
    EXPECT_EQ(state.zoom(), 1.0);
}

TEST_F(CanvasViewTest, HoverFollowsThePointerInPageUnitsAndOutlivesIt) {
    // A block left of the origin shifts the area, so a surface pixel and its page point differ
    // even at zoom 1.
    addBlock(project(), {.id = 1, .x = -30, .y = 0});
    showView();
    QTest::mouseMove(view->surface(), view->surfacePoint({100, 30}).toPoint());
    EXPECT_EQ(state.hoverPoint(), QPointF(100, 30));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->surface(), &leave);
    EXPECT_EQ(state.hoverPoint(), QPointF(100, 30));
}

TEST_F(CanvasViewTest, RequestsFoundWhenTheViewAppearsAreNotActedOn) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    // These requests are made before the view exists. It must neither add nor duplicate a block on
    // showing, and the pending add stays set.
    state.setPendingAdd(QString::fromLatin1(gateGuid));
    state.setSelection({1});
    state.requestDuplicate();
    showView();
    EXPECT_EQ(project().modules().size(), 1u);
    EXPECT_EQ(state.pendingAdd(), QString::fromLatin1(gateGuid));
}

class CanvasSliderTest : public CanvasViewFixture {
protected:
    void SetUp() override {
        addBlock(project(), {.id = 1, .x = 70, .y = 70, .outputs = pins("q", 1, "O")});
        showView();
        // The factory can be set only after showView() has created the view. No slider is
        // requested until a test calls setSlider().
        view->setSliderFactory([this](const SliderRequest& request, QWidget* parent) {
            requests.push_back(request);
            return new QLabel(QStringLiteral("slider"), parent);
        });
        live.simulating = true;
    }
    QWidget* slider() const { return view->surface()->findChild<QLabel*>(); }
    std::vector<SliderRequest> requests;
};

TEST_F(CanvasSliderTest, TheSliderHangsBelowItsBlockWhileTheBlockIsSimulated) {
    // An empty range would leave nothing to slide over, so the upper end becomes low + 1 = 6. The
    // value 3 from the fake session is passed on although it lies below the range.
    live.range = {5, 5};
    state.setSlider(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].moduleID, 1);
    EXPECT_EQ(requests[0].low, 5);
    EXPECT_EQ(requests[0].high, 6);
    EXPECT_EQ(requests[0].value, 3);
    EXPECT_TRUE(requests[0].integer);
    ASSERT_TRUE(slider());
    const QRectF frame = layout().blocks.at(1).frame;
    // The zoom is 1 and the area starts at 0, so page units equal pixels here: the block's left
    // edge, and 4 below its frame.
    EXPECT_EQ(slider()->pos(), QPoint(70, static_cast<int>(frame.bottom()) + 4));

    requests[0].onChange(4);
    EXPECT_EQ(live.calls, (std::vector<std::string>{"set 1 4.000000"}));
    requests[0].close();
    EXPECT_FALSE(state.slider());
    // No event loop runs in the test, so deferred deletions have to be delivered by hand before
    // the slider is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(slider());
}

TEST_F(CanvasSliderTest, NoSliderIsShownWhenTheSimulationStopped) {
    live.simulating = false;
    state.setSlider(1);
    EXPECT_TRUE(requests.empty());
    state.setSlider(9);
    EXPECT_TRUE(requests.empty());
}

} // namespace
} // namespace tarvik::test
