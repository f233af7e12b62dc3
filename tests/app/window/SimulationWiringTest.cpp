/*
 * Checks that one project window's simulation reaches the parts around it: toolbar, status line,
 * graph, oscilloscope and board panel. It also covers a watched board feeding the same graph.
 * Tests open the sample project through the Application and reach the shared simulation, graph and
 * scope through window.state(). Status changes are checked right after the call that causes them,
 * while data delivered by frames, steps or polls is awaited with eventually(). Launch arguments
 * must be set before the window opens.
 */
#include "app/simulation/SimulationSupport.h"

#include "app/ProjectWindowsSupport.h"
#include "comm/CommProfile.h"
#include "comm/CommProfile.h"
#include "connection/BoardConnections.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorState.h"
#include "shell/StatusLine.h"
#include "signals/GraphRecorder.h"
#include "simulation/SimulationController.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/FakePlc.h"
#include "simulator/ScopeCapture.h"
#include "window/BoardPanel.h"
#include "window/ProjectColumns.h"
#include "window/ProjectToolbar.h"
#include "window/ProjectWindow.h"
#include "window/SheetRouter.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::test {
namespace {

using Status = SimulationController::Status;

class SimulationWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
    }
    void TearDown() override {
        // Windows are closed while the application and its settings still exist; the events that
        // follow let the deferred deletions finish before the members are destroyed.
        application->documents().closeAll();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ProjectWindow& openWindow() {
        const QString path = QStringLiteral(TARVIK_TEST_DATA_DIR "/shell/semafor.qvn");
        // This uses EXPECT because the function returns a reference, and a fatal ASSERT compiles
        // only in functions returning void.
        EXPECT_EQ(application->documents().openFile(path), std::nullopt);
        return *test::projectWindows(application->documents()).value(0);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
};

TEST_F(SimulationWiringTest, TheToolbarRunsTheWindowsSimulationAndBothLinesReportIt) {
    ProjectWindow& window = openWindow();
    SimulationController& sim = window.state().sim();
    auto* toolbar = window.findChild<ProjectToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    // The text is captured before any run, since stopping has to bring back exactly this line.
    const QString idle = window.statusLine().text();

    // The rows are one sequence on a single simulation, not independent cases: each starts from
    // the state the row before it left. The second "run" therefore resumes a paused simulation,
    // and "stop" ends one that is running. After "pause", for instance, run and stop are enabled
    // and pause is not.
    const struct {
        const char* item;
        Status status;
        QString line;
        bool runEnabled;
        bool pauseEnabled;
        bool stopEnabled;
    } cases[] = {
        {"run", Status::running, QStringLiteral("Simulace běží"), false, true, true},
        {"pause", Status::paused, QStringLiteral("Simulace pozastavena"), true, false, true},
        {"run", Status::running, QStringLiteral("Simulace běží"), false, true, true},
        {"stop", Status::stopped, idle, true, false, false},
    };
    for (const auto& c : cases) {
        toolbar->item(c.item)->trigger();
        EXPECT_EQ(sim.status(), c.status) << c.item;
        EXPECT_EQ(window.statusLine().text(), c.line) << c.item;
        EXPECT_EQ(toolbar->item("run")->isEnabled(), c.runEnabled) << c.item;
        EXPECT_EQ(toolbar->item("pause")->isEnabled(), c.pauseEnabled) << c.item;
        EXPECT_EQ(toolbar->item("stop")->isEnabled(), c.stopEnabled) << c.item;
    }
}

TEST_F(SimulationWiringTest, TheProgramSheetsWatchStopsTheSimulationAndClosingStopsIt) {
    ProjectWindow& window = openWindow();
    SimulationController& sim = window.state().sim();
    sim.start(window.document().project());
    auto* router = window.findChild<SheetRouter*>();
    ASSERT_NE(router, nullptr);
    // The watch it starts asks a silent port of this computer, not the unit's default host.
    CommProfile::virtualBoard(9, defaultBoardPassword).write(window.document().project());
    // The status is read straight after this call with no waiting, so the simulation has to stop
    // as the watch starts, whether or not a board ever answers.
    router->watchBoard();
    EXPECT_EQ(sim.status(), Status::stopped);

    sim.start(window.document().project());
    // The spy is attached after the restart, so the start's own status change is not counted and
    // the single signal belongs to the close.
    QSignalSpy stopped(&sim, &SimulationController::statusChanged);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(stopped.count(), 1) << "the window stops its simulation as it closes";
}

TEST_F(SimulationWiringTest, ARunFeedsTheShownGraphAndTheActiveOscilloscope) {
    ProjectWindow& window = openWindow();
    EditorState& state = window.state();
    state.setShowGraph(true);
    state.graph().setGraphNumber("7.0", 1);
    state.setShowScope(true);
    window.show();
    // Both recorders get their signals before the run begins: the graph one signal number, the
    // scope one output source.
    state.scope().setSources({ScopeSource::output(7, 0)});
    state.sim().start(window.document().project());
    // The two waits are separate because the data comes by different routes: frames fill the
    // graph, and simulation steps fill the oscilloscope.
    EXPECT_TRUE(eventually([&] { return !state.graph().samples().empty(); }))
        << "frames record the graph";
    EXPECT_TRUE(eventually([&] { return !state.scope().times().empty(); }))
        << "steps record the oscilloscope";
    state.sim().stop();

    state.setShowGraph(false);
    // The wait above guarantees that this baseline is not zero. Comparing against it later shows
    // that a run with the graph hidden neither adds samples nor clears the earlier ones.
    const std::size_t kept = state.graph().samples().size();
    state.sim().start(window.document().project());
    // Nothing happening cannot be polled for, so the test waits a fixed time. qWait() keeps the
    // event loop running, which gives frames the chance to arrive and be wrongly recorded.
    QTest::qWait(150);
    state.sim().stop();
    EXPECT_EQ(state.graph().samples().size(), kept) << "a hidden graph records nothing";
}

TEST_F(SimulationWiringTest, TheBoardPanelShowsTheRunningSimulation) {
    ProjectWindow& window = openWindow();
    window.show();
    // The cast gives null if the central widget is of another type, so the assertion has to come
    // before the panel is reached through it.
    auto* columns = qobject_cast<ProjectColumns*>(window.centralWidget());
    ASSERT_NE(columns, nullptr);
    VirtualBoardView* board = columns->boardPanel()->boardView();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->showsIdle());
    window.state().sim().start(window.document().project());
    // The board leaves its idle look only once a frame arrives, so this is awaited; the return to
    // idle after stop() is expected at once.
    EXPECT_TRUE(eventually([&] { return !board->showsIdle(); }))
        << "each frame redraws the board from the simulator";
    window.state().sim().stop();
    EXPECT_TRUE(board->showsIdle());
}

TEST_F(SimulationWiringTest, AWatchedBoardFeedsTheShownGraph) {
    // The board must exist before the profile is written, because the profile takes its port from
    // the running board. Both sides use the same password, and the project is given the same
    // profile name as the board.
    FakePlc board(0, defaultBoardPassword, 1, "Braxo-P");
    ProjectWindow& window = openWindow();
    window.document().project().root()->setAttribute("Braxo-P", "PROFILE");
    CommProfile::virtualBoard(board.port(), defaultBoardPassword).write(window.document().project());
    window.state().setShowGraph(true);
    window.state().graph().setGraphNumber("7.0", 1);
    // Emitting the toolbar's signal directly takes the path of a user command without needing a
    // click.
    emit window.findChild<ProjectToolbar*>()->commandRequested(ProjectToolbar::Command::watch);
    EXPECT_TRUE(eventually([&] { return !window.state().graph().samples().empty(); }))
        << "every poll records the graph";
    // The local board is destroyed when this test body ends, but the window lives until TearDown.
    // Stopping the connections here keeps the watch from polling a board that is gone.
    window.connections().stopAll();
}

TEST_F(SimulationWiringTest, TheAutoRunStartOptionStartsTheSimulation) {
    // The option has to be in the settings before the window is created. Nothing in the test
    // starts the simulation afterwards, and its status is read as soon as the window is open.
    settings->setLaunchArguments(LaunchArguments::parse({"tarvik", "-TarvikAutoRun", "YES"}));
    ProjectWindow& window = openWindow();
    EXPECT_EQ(window.state().sim().status(), Status::running);
}

} // namespace
} // namespace tarvik::test
