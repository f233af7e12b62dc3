/*
 * Drives the editing of graphic objects through gestures and without a widget: a begin call takes
 * the press, update takes drag points and end takes the release. The tests then read the result
 * from three places that the gestures share: the project's nodes, the undo stack and the editor
 * state. Coordinates are page points, and most of the expected values come from snapping them to
 * the grid.
 */
#include "canvas/GraphicEditing.h"
#include "CanvasTestSupport.h"
#include "canvas/CanvasContext.h"
#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct GraphicEditingTest : ::testing::Test {
    // Declared first because the store's path is built from it; members are destroyed in reverse
    // order, so the directory also outlives the store.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
    EditorOptions options{settings};
    QvnDocument document;
    EditorState state;
    CanvasContext context{document,
                          state,
                          options,
                          test::canvasCatalog(),
                          test::testGeometry(),
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          {},
                          {}};
    GraphicEditing editing{context};

    GraphicEditingTest() {
        // The expected values follow from a grid step of 7: 10 snaps to 7, 50 to 49 and 30 to 28.
        options.setSnapToGrid(true);
        state.setPage(QStringLiteral("List 1"));
    }

    QvnProject& project() { return document.project(); }
    // Reads the nodes anew on each call, so a test can also look at an object while its gesture is
    // still running. The index must name an existing object.
    std::vector<PagePoint> nodes(std::int64_t index) {
        return project().graphics()[static_cast<std::size_t>(index)].nodes();
    }
    // The stack index falls again on undo, so this counts the steps in effect, not those ever
    // registered.
    int steps() const { return document.undoStack()->index(); }
    QString lastStep() const { return document.undoStack()->undoText(); }
    // The press was already made by the begin call. A null gesture fails the test but returns only
    // from this helper, so the caller goes on. Without points no update is sent and end gets (0,
    // 0).
    void drag(std::unique_ptr<CanvasGesture> gesture, const std::vector<QPointF>& points) {
        ASSERT_TRUE(gesture);
        for (const QPointF& point : points) {
            gesture->update(point);
        }
        gesture->end(points.empty() ? QPointF() : points.back());
    }
    // Adds the object straight to the project, past the undo stack, so that steps() still is 0
    // after the setup. The new object is the last in the list, which gives the returned index.
    std::int64_t add(GraphicKind kind, std::vector<PagePoint> points, const char* page = "List 1",
                     const char* group = nullptr) {
        QvnGraphic graphic = project().newGraphic(kind, page, points);
        if (group != nullptr) {
            graphic.node->setAttribute(std::string(group), "GROUP");
        }
        return static_cast<std::int64_t>(project().graphics().size()) - 1;
    }
};

TEST_F(GraphicEditingTest, APressWithoutDragMakesTheDefaultObject) {
    // The press at (10, 10) snaps to (7, 7). The default sizes follow as end minus start: 70 x 0
    // for the line, 70 x 42 for rectangle and text, 98 x 35 for the button.
    const struct Case {
        GraphicKind kind;
        PagePoint end;
        const char* step;
        bool opensSheet;
    } cases[] = {
        {GraphicKind::line, {77, 7}, "Vložit čára", false},
        {GraphicKind::rectangle, {77, 49}, "Vložit obdélník", false},
        {GraphicKind::text, {77, 49}, "Vložit text", true},
        {GraphicKind::button, {105, 42}, "Vložit tlačítko", true},
    };
    for (const Case& c : cases) {
        state.setTool(GraphicTool{c.kind});
        // The text case leaves a sheet open; without this reset the button case would pass on that
        // leftover.
        state.setGraphicConfig(std::nullopt);
        state.setSelection({3});
        drag(editing.beginCreate(c.kind, QPointF(10, 10)), {});
        const auto index = static_cast<std::int64_t>(project().graphics().size()) - 1;
        EXPECT_EQ(nodes(index), (std::vector<PagePoint>{{7, 7}, c.end})) << c.step;
        EXPECT_EQ(lastStep(), QString::fromUtf8(c.step));
        EXPECT_EQ(state.selectedGraphic(), index);
        EXPECT_TRUE(state.selection().empty());
        EXPECT_EQ(state.tool(), GraphicTool::arrow());
        EXPECT_EQ(state.graphicConfig().has_value(), c.opensSheet) << c.step;
        EXPECT_EQ(project().graphics()[index].node->attribute("PAGE"), "List 1");
    }
    EXPECT_EQ(steps(), 4);
}

// Both gestures count as one step each, however many updates they get. The text has two nodes
// after its first update and only its corner after the second; a single undo then takes back
// creation and drag together and leaves the rectangle.
TEST_F(GraphicEditingTest, DraggingANewObjectSpansItAndATextKeepsOnlyItsCorner) {
    drag(editing.beginCreate(GraphicKind::rectangle, QPointF(0, 0)), {{20, 20}, {50, 30}});
    EXPECT_EQ(nodes(0), (std::vector<PagePoint>{{0, 0}, {49, 28}}));

    auto text = editing.beginCreate(GraphicKind::text, QPointF(0, 0));
    text->update(QPointF(50, 30));
    EXPECT_EQ(nodes(1), (std::vector<PagePoint>{{0, 0}, {49, 28}}));
    text->update(QPointF(60, 30));
    EXPECT_EQ(nodes(1), (std::vector<PagePoint>{{0, 0}}));
    text->end(QPointF(60, 30));
    EXPECT_EQ(steps(), 2);
    document.undoStack()->undo();
    EXPECT_EQ(project().graphics().size(), 1u);
}

TEST_F(GraphicEditingTest, MovingAnObjectTakesItsGroupOnItsPage) {
    const std::int64_t a = add(GraphicKind::rectangle, {{1, 1}, {20, 20}}, "List 1", "4");
    const std::int64_t b = add(GraphicKind::line, {{30, 30}, {40, 30}}, "List 1", "4");
    // Shares the group but not the page, while the next object shares the page but has no group.
    // Neither may move.
    const std::int64_t c = add(GraphicKind::line, {{0, 0}, {10, 0}}, "List 2", "4");
    const std::int64_t d = add(GraphicKind::line, {{0, 0}, {10, 0}}, "List 1");

    // Less than half a step moves nothing and registers nothing.
    drag(editing.beginMove(a, QPointF(5, 5)), {{5, 5}, {8, 8}});
    EXPECT_EQ(nodes(a), (std::vector<PagePoint>{{1, 1}, {20, 20}}));
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(state.selectedGraphic(), a);

    // The press above was remembered. Pressing the same object again at once would open its sheet
    // and give no gesture, so the memory is cleared first.
    state.setLastPress(std::nullopt);
    // The distance is snapped, not the position: 15 by 7 becomes 14 by 7, so the corner goes from
    // (1, 1) to (15, 8) and stays off the grid.
    drag(editing.beginMove(a, QPointF(5, 5)), {{5, 5}, {13, 9}, {20, 12}});
    EXPECT_EQ(nodes(a), (std::vector<PagePoint>{{15, 8}, {34, 27}}));
    EXPECT_EQ(nodes(b), (std::vector<PagePoint>{{44, 37}, {54, 37}}));
    EXPECT_EQ(nodes(c), (std::vector<PagePoint>{{0, 0}, {10, 0}}));
    EXPECT_EQ(nodes(d), (std::vector<PagePoint>{{0, 0}, {10, 0}}));
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Přesunout objekt");
}

TEST_F(GraphicEditingTest, ASecondQuickPressOpensTheSheetUnlessAnotherObjectCameBetween) {
    const std::int64_t a = add(GraphicKind::rectangle, {{0, 0}, {20, 20}});
    const std::int64_t b = add(GraphicKind::rectangle, {{40, 0}, {60, 20}});
    EXPECT_TRUE(editing.beginMove(a, QPointF(5, 5)));
    EXPECT_TRUE(editing.beginMove(b, QPointF(45, 5)));
    EXPECT_TRUE(editing.beginMove(a, QPointF(5, 5)));
    EXPECT_FALSE(state.graphicConfig());
    // This press directly follows one on the same object, so it opens the sheet and returns null
    // instead of a gesture. It also clears the remembered press, so a further press does not count
    // as another second one.
    EXPECT_FALSE(editing.beginMove(a, QPointF(5, 5)));
    ASSERT_TRUE(state.graphicConfig());
    EXPECT_EQ(state.graphicConfig()->id, a);
    EXPECT_FALSE(state.lastPress());
}

TEST_F(GraphicEditingTest, ANodeSnapsToTheAbsoluteGrid) {
    const std::int64_t a = add(GraphicKind::rectangle, {{1, 2}, {20, 20}});
    // The node itself lands on the grid, wherever it started: 31 becomes 28 and 45 becomes 42.
    // Snapping the distance, as a move does, would give 20 + 14 = 34 and 20 + 28 = 48.
    drag(editing.beginHandle(a, 1, QPointF(20, 20)), {{31, 45}});
    EXPECT_EQ(nodes(a), (std::vector<PagePoint>{{1, 2}, {28, 42}}));
    EXPECT_EQ(lastStep(), "Změnit velikost objektu");

    // A stale index or node changes nothing and registers nothing.
    drag(editing.beginHandle(a, 5, QPointF(20, 20)), {{50, 50}});
    // A gesture has to come back even for an object that does not exist, because drag fails the
    // test on null.
    drag(editing.beginHandle(9, 0, QPointF(20, 20)), {{50, 50}});
    EXPECT_EQ(steps(), 1);
}

} // namespace
} // namespace tarvik
