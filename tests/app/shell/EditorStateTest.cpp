/*
 * Checks the state object behind one editor window: its defaults, the signals it sends, and the
 * arithmetic of zooming. Plain values such as the page, selection and tool announce only a real
 * change. Requests behave differently: sheet targets and counters announce each call, even when
 * the same thing is asked twice. QSignalSpy counts the signals, and since setters emit directly no
 * event loop is needed.
 */
#include "shell/EditorState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvik {
namespace {

TEST(EditorStateTest, FreshStateHasItsDefaults) {
    EditorState state;
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_TRUE(state.showInspector());
    EXPECT_EQ(state.tool(), GraphicTool::arrow());
    EXPECT_TRUE(state.page().isEmpty());
    EXPECT_TRUE(state.librarySearch().isEmpty());
    EXPECT_TRUE(state.selection().empty());
    EXPECT_EQ(state.duplicateRequest(), 0);
    EXPECT_EQ(state.graphPresetRequest(), 0);
    // Joined with "or", so a single panel that is open at the start is enough to fail the check.
    EXPECT_FALSE(state.showGraph() || state.showBoard() || state.showAI() || state.showCheck());
    EXPECT_FALSE(state.selectedModuleID() || state.plcAction() || state.exportRequest() ||
                 state.printRequest() || state.currentDocument() || state.filePath());
}

TEST(EditorStateTest, OnlyRealChangesAreAnnounced) {
    EditorState state;
    QSignalSpy page(&state, &EditorState::pageChanged);
    QSignalSpy selection(&state, &EditorState::selectionChanged);
    QSignalSpy exports(&state, &EditorState::exportRequestChanged);
    QSignalSpy tool(&state, &EditorState::toolChanged);

    state.setPage("List 1");
    state.setPage("List 1");
    state.setSelection({1, 2});
    // The selection is compared as a set: the same two ids in another order are no change.
    state.setSelection({2, 1});
    state.setExportRequest(ExportKind::qvn);
    state.setExportRequest(ExportKind::qvn);
    state.setTool(GraphicTool{GraphicKind::line});
    state.setTool(GraphicTool{GraphicKind::line});
    state.setTool(GraphicTool{GraphicKind::text});
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(exports.count(), 1);
    // Arrow to line and line to text are the two changes. The repeated line tool is not announced.
    EXPECT_EQ(tool.count(), 2);

    // Once request handling has cleared it, the same kind can be asked again.
    state.setExportRequest(std::nullopt);
    state.setExportRequest(ExportKind::qvn);
    // The first request, the clearing and the second request make three signals, so whoever
    // listens also hears of the clearing and must cope with an empty request.
    EXPECT_EQ(exports.count(), 3);
}

TEST(EditorStateTest, SheetTargetsAndCountersAnnounceEveryRequest) {
    EditorState state;
    QSignalSpy plc(&state, &EditorState::plcActionChanged);
    QSignalSpy config(&state, &EditorState::configModuleChanged);
    QSignalSpy duplicate(&state, &EditorState::duplicateRequestChanged);

    state.setPlcAction(PlcActionTarget{.action = PlcAction::upload});
    // Copied, because the next call replaces the target it belongs to. Each new target gets its
    // own id, which makes two uploads in a row different values.
    const QUuid first = state.plcAction()->id;
    state.setPlcAction(PlcActionTarget{.action = PlcAction::upload});
    EXPECT_NE(state.plcAction()->id, first) << "each request is its own";
    state.setConfigModule(ConfigTarget{3});
    // Both targets name module 3, and still the second is announced, so a configuration sheet can
    // be asked for again on the same block.
    state.setConfigModule(ConfigTarget{3});
    state.requestDuplicate();
    state.requestDuplicate();
    EXPECT_EQ(plc.count(), 2);
    EXPECT_EQ(config.count(), 2);
    EXPECT_EQ(duplicate.count(), 2);
    EXPECT_EQ(state.duplicateRequest(), 2);
}

TEST(EditorStateTest, ZoomStepsRoundToHundredthsWithinTheRange) {
    EditorState state;
    // Each step multiplies by 1.25 and rounds to hundredths: 1.25 gives 1.5625 and so 1.56, then
    // 1.95, then 2.4375 and so 2.44. From 3.81 the step would reach 4.76 and is held at 4.0.
    const double in[] = {1.25, 1.56, 1.95, 2.44, 3.05, 3.81, 4.0, 4.0};
    for (double expected : in) {
        state.zoomIn();
        EXPECT_DOUBLE_EQ(state.zoom(), expected);
    }
    state.setZoom(1.0);
    // Zooming out divides by 1.25: 0.64 gives 0.512 and so 0.51. From 0.26 the step would reach
    // about 0.21 and is held at 0.25.
    const double out[] = {0.8, 0.64, 0.51, 0.41, 0.33, 0.26, 0.25, 0.25};
    for (double expected : out) {
        state.zoomOut();
        EXPECT_DOUBLE_EQ(state.zoom(), expected);
    }

    // Created only now, so that the steps above are not counted. The zoom stands at the lower
    // limit of 0.25 here.
    QSignalSpy zoom(&state, &EditorState::zoomChanged);
    state.zoomOut();
    EXPECT_EQ(zoom.count(), 0) << "a step at the limit changes nothing";
    state.setZoom(3.9);
    state.zoomIn();
    EXPECT_DOUBLE_EQ(state.zoom(), 4.0);
    state.setZoom(std::numeric_limits<double>::quiet_NaN());
    state.setZoom(std::numeric_limits<double>::quiet_NaN());
    // The four signals are 3.9, the step to 4.0 and the two NaN values. Zooming out at the limit
    // added none.
    EXPECT_EQ(zoom.count(), 4) << "a NaN never equals itself";
}

TEST(EditorStateTest, TwoWindowsHaveIndependentStates) {
    EditorState first;
    EditorState second;
    // Watches the second state while the first gets the request, so a counter or signal shared
    // between windows would show.
    QSignalSpy secondPages(&second, &EditorState::newPageRequestChanged);
    first.requestNewPage();
    EXPECT_EQ(first.newPageRequest(), 1);
    EXPECT_EQ(second.newPageRequest(), 0);
    EXPECT_EQ(secondPages.count(), 0);
}

} // namespace
} // namespace tarvik
