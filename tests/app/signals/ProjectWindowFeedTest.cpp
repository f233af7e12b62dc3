/*
 * Checks that a project window passes live values to the graph recorder only while the graph is
 * shown, and passes the simulation's frame number to the scope panel. It also fixes the values a
 * new editor state starts with.
 */
#include "window/ProjectWindow.h"

#include "SignalsTestSupport.h"
#include "app/ControlledEditorState.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/GraphRecorder.h"
#include "signals/ScopePanel.h"
#include "signals/ScopeState.h"
#include "window/ProjectColumns.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

TEST(ProjectWindowFeedTest, FramesRecordTheGraphOnlyWhileItIsShown) {
    QTemporaryDir dir;
    // Settings go to a file in the temporary directory, which is removed after the test.
    SettingsStore settings(dir.filePath("settings.json").toStdString());
    Application application(settings);
    auto window = std::make_unique<ProjectWindow>(new QvnDocument, application);
    EditorState& state = window->state();
    state.graph().setGraphNumber({{"3.0", 1}});
    test::FakeValues live;
    live.outputs[{3, 0}] = {SimValue(true)};

    // The same values are given twice and only the graph's visibility differs, so the single
    // sample comes from the second call.
    window->recordGraphSample(live);
    EXPECT_TRUE(state.graph().samples().empty());
    state.setShowGraph(true);
    window->recordGraphSample(live);
    EXPECT_EQ(state.graph().samples().size(), 1u);

    // With null as the second argument the frame number still reaches the scope, which reports
    // that nothing is running.
    window->simulationFrame(4, nullptr);
    const auto* columns = static_cast<ProjectColumns*>(window->centralWidget());
    EXPECT_EQ(columns->scopePanel()->logic().source().frame, 4);
    EXPECT_FALSE(columns->scopePanel()->logic().source().running);
    EXPECT_EQ(&columns->scopePanel()->logic().scope(), &state.scope());
}

TEST(ProjectWindowFeedTest, AnEditorStateStartsWithAnEmptyRecorderAndScope) {
    test::ControlledEditorState state;
    EXPECT_TRUE(state.graph().graphNumber().empty());
    EXPECT_TRUE(state.graph().samples().empty());
    EXPECT_EQ(state.graph().start(), std::nullopt);
    EXPECT_EQ(state.graph().maxSamples(), 20000u);
    EXPECT_TRUE(state.scope().times().empty());
    EXPECT_FALSE(state.scope().active());
    EXPECT_EQ(state.scope().capacity(), 120000u);
    EXPECT_EQ(state.scopeView().timeIndex(), 4);
}

} // namespace
} // namespace tarvik
