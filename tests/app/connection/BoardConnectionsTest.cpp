/*
 * Checks that watching a board, driving a LOGO! and running the simulation give way to one
 * another, and that the toolbar and status line follow. The fixture joins real parts with the
 * window's own wiring, so a toolbar command reaches the connections or the simulation, and their
 * changes come back as enabled items and status texts. boardProject() or logoProject() has to run
 * before a connection is started, because they point the project at the fixture's own local
 * servers. Starting takes effect at once, while frames and the connected state arrive later
 * through the event loop.
 */
#include "connection/BoardConnections.h"

#include "ConnectionTestSupport.h"
#include "app/ControlledEditorState.h"
#include "canvas/CanvasView.h"
#include "catalog/PlcProfiles.h"
#include "comm/CommProfile.h"
#include "comm/LogoTestServer.h"
#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/StatusLine.h"
#include "simulation/SimulationController.h"
#include "simulation/SimulationLiveSession.h"
#include "simulator/FakePlc.h"
#include "window/ConnectionWiring.h"
#include "window/ProjectToolbar.h"
#include "window/SimulationWiring.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;
using Command = ProjectToolbar::Command;

/// The parts of a project window that the board connections meet, wired as the window does.
class BoardConnectionsTest : public ::testing::Test {
protected:
    // The wiring is done in the body, when the members it joins have been constructed.
    BoardConnectionsTest() {
        wireConnections(connections, toolbar, statusLine, canvas, simulationSession);
        wireSimulation(state.sim(), document, toolbar, statusLine);
    }
    // Stops the connections while the toolbar, status line and canvas they are wired to still
    // exist; members are destroyed after this body.
    ~BoardConnectionsTest() override { connections.stopAll(); }

    // The profile name and password match those given to the fake board, and the port is read from
    // the running board. setAttribute() takes the value first and the attribute name second.
    void boardProject() {
        document.project().root()->setAttribute("Braxo-P", "PROFILE");
        CommProfile::virtualBoard(board.port(), defaultBoardPassword).write(document.project());
    }
    void logoProject() { connection_test::logoProject(document, connections, logo); }

    // The order of these members matters: later ones are constructed from earlier ones, and
    // destruction runs in reverse.
    connection_test::TemporarySettings settings;
    FakePlc board{0, defaultBoardPassword, 1, "Braxo-P"};
    LogoTestServer logo{0, {0x0102}, 240};
    QvnDocument document;
    test::ControlledEditorState state;
    EditorOptions options{settings.store};
    ProjectToolbar toolbar{document, state, PlcProfiles::shared(), settings.store};
    StatusLine statusLine{document};
    CanvasView canvas{document, state, options};
    SimulationLiveSession simulationSession{state.sim(), canvas};
    BoardConnections connections{settings.store, state.sim(), document};
};

TEST_F(BoardConnectionsTest, WatchButtonWatchesAndStopsAndGivesWayToTheSimulation) {
    boardProject();
    emit toolbar.commandRequested(Command::watch);
    ASSERT_TRUE(connections.watch().isWatching()) << connections.watch().status().toStdString();
    EXPECT_EQ(statusLine.activity().watch, connections.watch().status());
    // Waiting for a second frame shows that the watch keeps reading and did not stop after its
    // first answer.
    ASSERT_TRUE(eventually([&] { return connections.watch().frame() >= 2; }));
    EXPECT_EQ(statusLine.text(), QStringLiteral("Sledování 127.0.0.1"));
    ASSERT_NE(toolbar.item("tool.line"), nullptr);
    EXPECT_FALSE(toolbar.item("tool.line")->isEnabled()) << "the toolbar knows of the watch";

    // The same command toggles, so a second one ends the watch, clears its status and enables the
    // line tool again.
    emit toolbar.commandRequested(Command::watch);
    EXPECT_FALSE(connections.watch().isWatching());
    EXPECT_EQ(statusLine.activity().watch, std::nullopt);
    EXPECT_TRUE(toolbar.item("tool.line")->isEnabled());

    emit toolbar.commandRequested(Command::watch);
    ASSERT_TRUE(connections.watch().isWatching());
    // The exclusion is tried in both directions: the simulation ends a running watch, then a new
    // watch stops the running simulation.
    emit toolbar.commandRequested(Command::startSimulation);
    EXPECT_FALSE(connections.watch().isWatching());
    EXPECT_EQ(state.sim().status(), SimulationController::Status::running);

    emit toolbar.commandRequested(Command::watch);
    EXPECT_TRUE(connections.watch().isWatching());
    EXPECT_EQ(state.sim().status(), SimulationController::Status::stopped);
}

TEST_F(BoardConnectionsTest, DriveAndWatchExcludeEachOther) {
    logoProject();
    emit toolbar.commandRequested(Command::logoDrive);
    ASSERT_TRUE(connections.logoDrive().active());
    // The drive runs the simulation along with it, so ending the drive, below, must also leave the
    // simulation stopped.
    EXPECT_EQ(state.sim().status(), SimulationController::Status::running);
    ASSERT_TRUE(eventually([&] { return connections.logoDrive().state().connected; }));
    EXPECT_EQ(statusLine.activity().logoDrive, connections.logoDrive().statusText());
    EXPECT_TRUE(statusLine.text().startsWith(QStringLiteral("Řízení LOGO! 127.0.0.1")));

    // Called directly and not through the toolbar, which shows that the connections themselves end
    // the other mode.
    connections.startWatch();
    EXPECT_FALSE(connections.logoDrive().active());
    EXPECT_TRUE(connections.watch().logo());
    EXPECT_EQ(state.sim().status(), SimulationController::Status::stopped);
    EXPECT_EQ(statusLine.activity().logoDrive, std::nullopt);

    connections.startLogoDrive();
    EXPECT_FALSE(connections.watch().isWatching());
    EXPECT_TRUE(connections.logoDrive().active());

    emit toolbar.commandRequested(Command::logoDrive);
    EXPECT_FALSE(connections.logoDrive().active());
    EXPECT_EQ(state.sim().status(), SimulationController::Status::stopped);

    // stopAll() is called here with the watch running and the drive already ended, so it has to
    // cope with an inactive part.
    connections.startWatch();
    connections.stopAll();
    EXPECT_FALSE(connections.watch().isWatching());
    EXPECT_FALSE(connections.logoDrive().active());
}

} // namespace
} // namespace tarvik
