/*
 * Simulated mouse presses, moves and releases drive a canvas view, and the tests check what each
 * gesture leaves in the view state, the project and the undo stack. What lies under the press
 * decides the gesture: a pin starts a wire, a wire is selected or bent, a block is selected or
 * moved, a drawing object goes to the graphic editor, and the empty sheet starts a rubber band.
 * Blocks and wires are added before showView. The last press on a block is kept in the shared
 * state, so a test that drags the same block twice clears it in between to avoid a double press.
 */
#include "CanvasViewSupport.h"

#include "canvas/WireRoutes.h"
#include "project/QvnConnection.h"

#include <QUndoStack>

#include <chrono>

namespace tarvik::test {
namespace {

/// A block with two inputs, one parameter and two outputs; its frame is 65 x 71 from (x, y),
/// its inputs at (x, y + 35) and (x, y + 49), its parameter at (x, y + 63), its outputs at
/// (x + 65, y + 35) and (x + 65, y + 49).
TestBlock gate(std::int64_t id, std::int64_t x, std::int64_t y) {
    // The literal coordinates in the tests follow from these pin counts, with the rows 14 apart.
    // For x = 70 and y = 70 output 0 is at (135, 105), output 1 at (135, 119) and the parameter at
    // (70, 133). Changing a count moves pins away from the points the tests press.
    return {.id = id,
            .x = x,
            .y = y,
            .inputs = pins("i", 2),
            .params = pins("p", 1),
            .outputs = pins("q", 2, "O")};
}

// Gives a point inside the frame but 25 above the first pin row, so that a press there takes hold
// of the block and not of a pin. For a block at (70, 70) it is (100, 80).
QPointF header(std::int64_t x, std::int64_t y) {
    return {static_cast<qreal>(x) + 30, static_cast<qreal>(y) + 10};
}

class CanvasGestureTest : public CanvasViewFixture {};

TEST_F(CanvasGestureTest, APressWithoutMovementSelectsAndRegistersNothing) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    addWire(
        project(), false,
        {{"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "0"}, {"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}});
    showView();

    click(header(70, 70));
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{1});
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_EQ(state.lastClick(), header(70, 70));

    // The wire leaves (135, 105) and bends at x = 210 down to nothing (same height).
    click({180, 105});
    // A wire is identified by the pin it runs into, here input 0 of block 2, not by its source.
    // Selecting it drops the block selection.
    EXPECT_EQ(state.selectedWire(), (PinRef{2, PinRef::Side::input, 0}));
    EXPECT_TRUE(state.selection().empty());
    EXPECT_FALSE(state.selectedModuleID());

    // Gives the click on the empty sheet a block selection to clear. That click also starts and
    // ends an empty rubber band, so no marquee may be left over.
    state.setSelection({1});
    click({600, 500});
    EXPECT_TRUE(state.selection().empty());
    EXPECT_FALSE(state.selectedWire());
    EXPECT_FALSE(state.marquee());

    // None of the three clicks may count as an edit: no undo step, no moved block, and no default
    // route written into the wire's POINTS.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(position(1), Spot(70, 70));
    EXPECT_FALSE(project().inputConnections().front().node->child("POINTS"));
}

TEST_F(CanvasGestureTest, APressOnABlockOffTheGridSnapsItAtOnce) {
    addBlock(project(), gate(1, 10, 10));
    showView();
    click(header(10, 10));
    // The grid step is 7, and 10 / 7 = 1.43 rounds to one step, so both coordinates become 7. This
    // happens without any mouse movement and still counts as an undoable move.
    EXPECT_EQ(position(1), Spot(7, 7));
    EXPECT_EQ(undoText(), QStringLiteral("Přesunout blok"));
}

TEST_F(CanvasGestureTest, BlocksMoveInGridStepsMeasuredFromThePress) {
    addBlock(project(), gate(1, 70, 70));
    showView();
    // An offset of 3 is less than half a grid step, so the block stays put and no undo step is
    // registered.
    dragThrough({header(70, 70), header(70, 70) + QPointF(3, -3)});
    EXPECT_EQ(position(1), Spot(70, 70));
    EXPECT_EQ(undoCount(), 0);

    state.setLastPress(std::nullopt);
    // The offset (30, 18) rounds to 4 and 3 grid steps, that is (28, 21), which takes (70, 70) to
    // (98, 91). The intermediate move to (5, 0) must not add an undo step of its own.
    dragThrough({header(70, 70), header(70, 70) + QPointF(5, 0), header(70, 70) + QPointF(30, 18)});
    EXPECT_EQ(position(1), Spot(98, 91));
    EXPECT_EQ(undoCount(), 1);

    options.setSnapToGrid(false);
    state.setLastPress(std::nullopt);
    // Without the grid, positions are still whole numbers: 98 + 2.4 becomes 100 and 91 + 1.6
    // becomes 93.
    dragThrough({header(98, 91), header(98, 91) + QPointF(2.4, 1.6)});
    EXPECT_EQ(position(1), Spot(100, 93));
}

TEST_F(CanvasGestureTest, DraggingOneOfSeveralSelectedBlocksMovesThemAllInOneStep) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    // This block is deliberately off the grid, to show that the others take over the offset of the
    // dragged block and are not snapped one by one.
    addBlock(project(), gate(3, 73, 300));
    showView();
    state.setSelection({1, 2, 3});

    dragThrough({header(280, 70), header(280, 70) + QPointF(14, 28)});
    EXPECT_EQ(position(1), Spot(84, 98));
    EXPECT_EQ(position(2), Spot(294, 98));
    // The shared offset (14, 28) takes (73, 300) to (87, 328), which is still off the grid, so the
    // distances between the blocks are kept.
    EXPECT_EQ(position(3), Spot(87, 328));
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(undoText(), QStringLiteral("Přesunout bloky"));

    // One undo has to bring back all three blocks, including the off-grid position of block 3.
    document.undoStack()->undo();
    EXPECT_EQ(position(1), Spot(70, 70));
    EXPECT_EQ(position(2), Spot(280, 70));
    EXPECT_EQ(position(3), Spot(73, 300));
}

TEST_F(CanvasGestureTest, ShiftTogglesTheBlockInTheSelection) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    showView();
    state.setSelection({1, 2});

    // Shift on a selected block takes it out of the selection, and the drag that follows then
    // moves nothing, neither this block nor the one still selected.
    dragThrough({header(70, 70), header(70, 70) + QPointF(70, 70)}, Qt::ShiftModifier);
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{2});
    EXPECT_EQ(position(1), Spot(70, 70));
    EXPECT_EQ(position(2), Spot(280, 70));
    EXPECT_EQ(undoCount(), 0);

    // Long after the last press, so no double press.
    state.setLastPress(std::nullopt);
    // Shift on an unselected block adds it first, so the same press can go on to drag the enlarged
    // selection: both blocks move by 70.
    dragThrough({header(70, 70), header(70, 70) + QPointF(70, 0)}, Qt::ShiftModifier);
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(position(1), Spot(140, 70));
    EXPECT_EQ(position(2), Spot(350, 70));
}

TEST_F(CanvasGestureTest, ABlockWithoutAPositionStandsAtTheOriginAndGetsOneOnTheFirstMove) {
    addBlock(project(), gate(1, 0, 0));
    // Removes the attributes altogether, which is different from storing 0; the block is then laid
    // out at (0, 0).
    project().module(1)->node->setAttribute(std::nullopt, "X");
    project().module(1)->node->setAttribute(std::nullopt, "Y");
    showView();
    click(header(0, 0));
    // The origin is already on the grid, so a plain click has nothing to snap and must not write a
    // position.
    EXPECT_FALSE(project().module(1)->node->attribute("X"));
    EXPECT_EQ(undoCount(), 0);

    state.setLastPress(std::nullopt);
    dragThrough({header(0, 0), header(0, 0) + QPointF(14, 7)});
    EXPECT_EQ(project().module(1)->node->attribute("X"), "14");
    EXPECT_EQ(project().module(1)->node->attribute("Y"), "7");
}

TEST_F(CanvasGestureTest, ASecondQuickPressOnTheSameBlockOpensItsConfiguration) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    showView();

    click(header(70, 70));
    // The second press opens the configuration instead of starting a move, so the movement after
    // it must leave the block at (70, 70).
    dragThrough({header(70, 70), header(70, 70) + QPointF(70, 70)});
    ASSERT_TRUE(state.configModule());
    EXPECT_EQ(state.configModule()->id, 1);
    EXPECT_EQ(position(1), Spot(70, 70));
    // A double press uses up the stored press; otherwise a third quick press would count as
    // another double press.
    EXPECT_FALSE(state.lastPress());

    // Presses on two different blocks are never a double press.
    state.setConfigModule(std::nullopt);
    click(header(70, 70));
    click(header(280, 70));
    EXPECT_FALSE(state.configModule());

    // A press 0.35 s after the last one starts a move again.
    state.setLastPress(
        BlockPress{2, std::chrono::steady_clock::now() - std::chrono::milliseconds(350)});
    // The stored press names this same block, so its age alone makes this a move. Backdating it
    // spares the test a real wait.
    dragThrough({header(280, 70), header(280, 70) + QPointF(14, 0)});
    EXPECT_FALSE(state.configModule());
    EXPECT_EQ(position(2), Spot(294, 70));
}

TEST_F(CanvasGestureTest, APressWhoseReleaseWasLostDoesNotSwallowTheNextOne) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    showView();
    // The configuration sheet that a double press opens blocks the window before the button
    // goes up, so the canvas never sees that release.
    click(header(70, 70));
    // Press only, with no release, which leaves this gesture open when the next press arrives.
    press(header(70, 70));
    ASSERT_TRUE(state.configModule());

    // The new press has to start its own gesture on block 2 instead of being taken as part of the
    // unfinished one.
    dragThrough({header(280, 70), header(280, 70) + QPointF(14, 0)});
    EXPECT_EQ(position(2), Spot(294, 70));
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{2});
    EXPECT_EQ(undoText(), QStringLiteral("Přesunout blok"));
}

TEST_F(CanvasGestureTest, DraggingAWireWritesItsWholeDefaultRouteWithTheGrabbedPointMoved) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 140));
    addWire(
        project(), false,
        {{"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "0"}, {"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}});
    showView();
    // From (135, 105) to (280, 175): the default route has one bend at (70, 0) from the start.
    const QvnConnection wire = project().inputConnections().front();
    // Checks the starting route first, since the points expected below are derived from it. Bend
    // points are offsets from the start of the wire, so (70, 0) lies at (205, 105) on the page.
    ASSERT_EQ(WireRoutes::defaultRoute({135, 105}, {280, 175}), (std::vector<PagePoint>{{70, 0}}));

    // The drag takes hold of that bend and ends at (226, 97), which is (91, -8) from the start.
    // Snapped to steps of 7 this gives (91, -7).
    dragThrough({{205, 105}, {215, 100}, {226, 97}});
    EXPECT_EQ(wire.points(), (std::vector<PagePoint>{{91, -7}}));
    EXPECT_EQ(undoText(), QStringLiteral("Upravit trasu spoje"));
    EXPECT_EQ(state.selectedWire(), (PinRef{2, PinRef::Side::input, 0}));

    // A press on a segment inserts a bend point there; snapping off, it follows in whole units.
    options.setSnapToGrid(false);
    dragThrough({{226, 140}, {240.4, 150.6}});
    // The press at (226, 140) is on the vertical run below the first bend, so the new point comes
    // second in the list. It ends (105.4, 45.6) from the start, rounded to (105, 46).
    EXPECT_EQ(wire.points(), (std::vector<PagePoint>{{91, -7}, {105, 46}}));
}

// Exactly one end must be an output; the wire then runs from it to the other end, whichever was
// pressed first. Both ends may belong to the same block.
TEST_F(CanvasGestureTest, ConnectingPinsDecidesTheDirectionByTheOutput) {
    struct Case {
        const char* name;
        QPointF from;
        QPointF to;
        // The pin the new wire has to end in; empty when the connection must be refused.
        std::optional<PinRef> wireInto;
        // Wires into parameters are kept in a list of their own, and this tells which list to look
        // in.
        bool isParam;
    };
    // Block 1 at (70, 70), block 2 at (280, 70).
    const Case cases[] = {
        {"output to input", {135, 105}, {280, 119}, PinRef{2, PinRef::Side::input, 1}, false},
        {"input to output", {280, 119}, {135, 105}, PinRef{2, PinRef::Side::input, 1}, false},
        {"parameter to output",
         {280, 133},
         {135, 119},
         PinRef{2, PinRef::Side::parameter, 0},
         true},
        {"same block", {135, 105}, {70, 105}, PinRef{1, PinRef::Side::input, 0}, false},
        {"output to output", {135, 105}, {345, 105}, std::nullopt, false},
        {"input to input", {70, 105}, {280, 105}, std::nullopt, false},
        {"input to parameter", {70, 105}, {280, 133}, std::nullopt, false},
        {"parameter to parameter", {70, 133}, {280, 133}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same block ids, so each one starts from an empty project, an empty
        // undo stack and no alerts.
        document.project().replaceContents(*emptyProject().root());
        document.undoStack()->clear();
        addBlock(project(), gate(1, 70, 70));
        addBlock(project(), gate(2, 280, 70));
        alerts = 0;
        showView();

        dragThrough({c.from, (c.from + c.to) / 2, c.to});
        const auto wires = c.isParam ? project().paramConnections() : project().inputConnections();
        if (!c.wireInto) {
            EXPECT_TRUE(project().inputConnections().empty());
            EXPECT_TRUE(project().paramConnections().empty());
            // Releasing on an unsuitable pin warns the user once, whereas releasing away from the
            // pins is silent.
            EXPECT_EQ(alerts, 1);
            EXPECT_EQ(undoCount(), 0);
            continue;
        }
        ASSERT_EQ(wires.size(), 1u);
        EXPECT_EQ(wires.front().node->intAttribute("IN_MODULE_ID"), c.wireInto->moduleID);
        EXPECT_EQ(wires.front().node->intAttribute("IN_PIN_ID"), c.wireInto->index);
        EXPECT_EQ(undoText(), QStringLiteral("Připojit"));
        EXPECT_EQ(state.selectedWire(), c.wireInto);
        EXPECT_FALSE(state.selectedModuleID());
        EXPECT_EQ(alerts, 0);
        // Output 0 lies on the edge of the frame, yet a drag from it must not move the block.
        EXPECT_EQ(position(1), Spot(70, 70));
    }
}

TEST_F(CanvasGestureTest, ANewWireReplacesTheOldOneIntoThatInputUntilUndone) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    addWire(
        project(), false,
        {{"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "1"}, {"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}});
    showView();

    // Pressed inside the frame but within reach of the output pin: a wire, not a move.
    dragThrough({{131, 105}, {200, 105}, {281, 105}});
    ASSERT_EQ(project().inputConnections().size(), 1u);
    const QvnConnection wire = project().inputConnections().front();
    EXPECT_EQ(wire.node->intAttribute("OUT_PIN_ID"), 0);
    // The route is computed between the exact pin positions (135, 105) and (280, 105), not from
    // the points where the mouse was pressed and released.
    EXPECT_EQ(wire.points(), WireRoutes::defaultRoute({135, 105}, {280, 105}));
    EXPECT_EQ(position(1), Spot(70, 70));

    // Removing the old wire and adding the new one form a single undo step, so one undo restores
    // the wire from output 1.
    document.undoStack()->undo();
    ASSERT_EQ(project().inputConnections().size(), 1u);
    EXPECT_EQ(project().inputConnections().front().node->intAttribute("OUT_PIN_ID"), 1);
}

TEST_F(CanvasGestureTest, ANewWireAlsoReplacesAnOldOneThatLeftOutThePinIndex) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    addWire(project(), false, {{"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "1"}, {"IN_MODULE_ID", "2"}});
    showView();

    // The old wire has no IN_PIN_ID, which counts as pin 0, so it occupies the input this drag
    // ends on. Comparing only the stored attribute would leave two wires into one input.
    dragThrough({{131, 105}, {200, 105}, {281, 105}});
    ASSERT_EQ(project().inputConnections().size(), 1u);
    EXPECT_EQ(project().inputConnections().front().node->intAttribute("OUT_PIN_ID"), 0);
}

TEST_F(CanvasGestureTest, AWireReleasedAwayFromEveryPinIsDroppedSilently) {
    addBlock(project(), gate(1, 70, 70));
    showView();
    press({135, 105});
    moveTo({300, 300});
    EXPECT_EQ(view->focusWidget(), view->surface());
    release({300, 300});
    EXPECT_TRUE(project().inputConnections().empty());
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(CanvasGestureTest, TheRubberBandSelectsTheBlocksItMeets) {
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 70));
    addBlock(project(), gate(3, 70, 400));
    showView();

    // The band covers (20, 20) to (400, 160). It meets the frames of blocks 1 and 2, which end at
    // y = 141, and misses block 3, which begins at y = 400.
    dragThrough({{20, 20}, {100, 60}, {400, 160}});
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_FALSE(state.marquee());
    EXPECT_EQ(undoCount(), 0);

    // Drawn the other way round it selects the same.
    state.setSelection({});
    dragThrough({{400, 160}, {20, 20}});
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2}));

    // With Shift it adds; a Shift band that hits nothing keeps the selection.
    dragThrough({{20, 380}, {100, 420}}, Qt::ShiftModifier);
    // The band reaches only the upper left corner of block 3, so touching a frame is enough to
    // select the block.
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(state.selectedModuleID(), 3);
    // Sets a wire and a drawing object as selected, so that the empty Shift band has something to
    // clear besides the selected module.
    state.setSelectedWire(PinRef{2, PinRef::Side::input, 0});
    state.setSelectedGraphic(0);
    dragThrough({{600, 600}, {700, 700}}, Qt::ShiftModifier);
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2, 3}));
    EXPECT_FALSE(state.selectedModuleID());
    EXPECT_FALSE(state.selectedWire());
    EXPECT_FALSE(state.selectedGraphic());
}

TEST_F(CanvasGestureTest, TheRubberBandIsDrawnWhileItIsDragged) {
    showView();
    press({300, 200});
    moveTo({100, 250});
    // The drag runs to the left and down, and the marquee is normalized: its corner is (100, 200)
    // and its size is positive, 200 by 50.
    EXPECT_EQ(state.marquee(), QRectF(100, 200, 200, 50));
    release({100, 250});
    EXPECT_FALSE(state.marquee());
}

/// A drawing-object editor that records the presses handed to it.
class RecordingGraphicEditor : public GraphicEditor {
public:
    // Writes into the editor's own log through a reference, so that presses and the updates that
    // follow stand in one list in the order they happened. The editor must therefore outlive its
    // gestures.
    struct Gesture : CanvasGesture {
        explicit Gesture(std::vector<std::string>& log) : log(log) {}
        void update(const QPointF&) override { log.push_back("update"); }
        void end(const QPointF&) override { log.push_back("end"); }
        std::vector<std::string>& log;
    };
    std::unique_ptr<CanvasGesture> beginCreate(GraphicKind kind, const QPointF&) override {
        log.push_back("create " + std::to_string(graphicTypeNumber(kind)));
        return std::make_unique<Gesture>(log);
    }
    std::unique_ptr<CanvasGesture> beginHandle(std::int64_t index, int node,
                                               const QPointF&) override {
        log.push_back("handle " + std::to_string(index) + " " + std::to_string(node));
        return std::make_unique<Gesture>(log);
    }
    std::unique_ptr<CanvasGesture> beginMove(std::int64_t index, const QPointF&) override {
        log.push_back("move " + std::to_string(index));
        return std::make_unique<Gesture>(log);
    }
    std::vector<std::string> log;
};

class CanvasGraphicPressTest : public CanvasGestureTest {
protected:
    void SetUp() override {
        // This object on another page takes index 0, so the rectangle on List 1 has index 1. An
        // index counted per page would show up in the log as 0.
        project().newGraphic(GraphicKind::rectangle, "List 2", {{0, 0}, {50, 50}});
        project().newGraphic(GraphicKind::rectangle, "List 1", {{400, 400}, {500, 450}});
        addBlock(project(), gate(1, 70, 70));
        showView();
        view->setGraphicEditor(&editor);
    }
    RecordingGraphicEditor editor;
};

TEST_F(CanvasGraphicPressTest, DrawingObjectPressesGoToTheGraphicEditor) {
    dragThrough({{450, 420}, {460, 430}});
    // The press is inside the rectangle, which is not selected yet, so it begins a move and not a
    // handle drag.
    EXPECT_EQ(editor.log, (std::vector<std::string>{"move 1", "update", "update", "end"}));

    editor.log.clear();
    state.setSelectedGraphic(1);
    // Handles react once the object is selected. The corner (500, 450) is the second point of the
    // rectangle, hence node 1, and a click without movement sends no update.
    click({500, 450});
    EXPECT_EQ(editor.log, (std::vector<std::string>{"handle 1 1", "end"}));

    editor.log.clear();
    state.setTool(GraphicTool{GraphicKind::ellipse});
    // With a drawing tool active, creating wins over whatever lies below: the press is on block 1,
    // but the block is not moved.
    click(header(70, 70));
    EXPECT_EQ(editor.log, (std::vector<std::string>{"create 3", "end"}));
    EXPECT_EQ(position(1), Spot(70, 70));
}

TEST_F(CanvasGraphicPressTest, LockedDrawingObjectsAreNotPressedButBandedOver) {
    options.setLockGraphics(true);
    state.setSelectedGraphic(1);
    // First the corner handle and then the inside of the locked rectangle: neither press may reach
    // the editor, and the object loses its selection.
    click({500, 450});
    click({450, 420});
    EXPECT_TRUE(editor.log.empty());
    EXPECT_FALSE(state.selectedGraphic());
}

TEST_F(CanvasGraphicPressTest, AReadOnlyPageOnlySelectsTheBlockPressed) {
    project().setPageReadOnly("List 1", true);
    state.setTool(GraphicTool{GraphicKind::line});
    // With the line tool active, neither an empty spot nor the existing rectangle may lead to a
    // call to the editor.
    click({600, 600});
    click({450, 420});
    EXPECT_TRUE(editor.log.empty());

    state.setTool(GraphicTool::arrow());
    // A selection without block 1 in it, so that the press visibly replaces it.
    state.setSelection({5});
    dragThrough({header(70, 70), header(70, 70) + QPointF(70, 70)});
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{1});
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_EQ(position(1), Spot(70, 70));
    // Starts on output 0 of block 1; a read-only page must not begin a wire there or register an
    // undo step.
    dragThrough({{135, 105}, {300, 105}});
    EXPECT_EQ(undoCount(), 0);
}

} // namespace
} // namespace tarvik::test
