/*
 * Checks what an add-on can do through EditorAddonHost, over a real document, simulation and set
 * of board connections, with a LOGO! server and a school board faked on this computer. Edits must
 * land on the document's undo stack, and starting or stopping the simulation must also end a
 * running drive. The LOGO! values are optional and present only while a drive or a watch of a
 * LOGO! exists. Connecting takes time, so tests wait for it before they compare values.
 */
#include "addons/EditorAddonHost.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "comm/CommProfile.h"
#include "comm/LogoTestServer.h"
#include "connection/BoardConnections.h"
#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "simulator/FakePlc.h"
#include "simulator/Simulator.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;
using Status = SimulationController::Status;

/// A window's document, simulation and board connections, with a LOGO! on this computer.
class EditorAddonHostTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the connections end while the servers, the
    // document and the simulation they use still exist.
    ~EditorAddonHostTest() override { connections.stopAll(); }

    void logoProject() { connection_test::logoProject(document, connections, logo); }

    // The order matters: members are built from top to bottom, and connections and host take
    // references to those above them.
    connection_test::TemporarySettings settings;
    LogoTestServer logo{0, {0x0102}, 240};
    FakePlc board{0, defaultBoardPassword, 1, "Braxo-P"};
    QvnDocument document;
    test::ControlledEditorState state;
    BoardConnections connections{settings.store, state.sim(), document};
    EditorAddonHost host{document, state, connections};
};

TEST_F(EditorAddonHostTest, EditsTheLiveProjectAsOneUndoStep) {
    EXPECT_EQ(&host.project(), &document.project());
    const int steps = document.undoStack()->count();
    // An edit that changes nothing still makes an undo step.
    host.edit("Nic", [](QvnProject&) {});
    EXPECT_EQ(document.undoStack()->count(), steps + 1);
    EXPECT_EQ(document.undoStack()->undoText(), QStringLiteral("Nic"));

    // setAttribute takes the value first and then the name, so this writes ADDON_ONE="A" and
    // ADDON_TWO="B".
    host.edit("Deska z doplňku", [](QvnProject& project) {
        project.root()->setAttribute("A", "ADDON_ONE");
        project.root()->setAttribute("B", "ADDON_TWO");
    });
    EXPECT_EQ(document.project().root()->attribute("ADDON_TWO"), "B");
    // A single undo takes back both attributes, because the whole callback is one step.
    document.undoStack()->undo();
    EXPECT_FALSE(document.project().root()->attribute("ADDON_ONE"));
    EXPECT_FALSE(document.project().root()->attribute("ADDON_TWO"));
}

TEST_F(EditorAddonHostTest, TheSimulatorIsThereWhileRunningOrPaused) {
    EXPECT_FALSE(host.simulator());
    host.startSimulation();
    EXPECT_EQ(state.sim().status(), Status::running);
    // Holding the pointer keeps the simulator alive, so an equal address later really means the
    // same object.
    const std::shared_ptr<Simulator> running = host.simulator();
    ASSERT_TRUE(running);
    state.sim().pause();
    EXPECT_EQ(host.simulator(), running);
    // A paused simulation resumes with the same simulator.
    host.startSimulation();
    EXPECT_EQ(state.sim().status(), Status::running);
    EXPECT_EQ(host.simulator(), running);
    host.stopSimulation();
    EXPECT_FALSE(host.simulator());
}

TEST_F(EditorAddonHostTest, StartingTheSimulationEndsTheDriveAndStartsAfresh) {
    logoProject();
    EXPECT_FALSE(host.logoDriveValues());
    connections.startLogoDrive();
    ASSERT_TRUE(connections.logoDrive().active());
    ASSERT_TRUE(eventually([&] { return connections.logoDrive().state().connected; }));
    const auto drive = host.logoDriveValues();
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->host, "127.0.0.1");
    EXPECT_EQ(drive->values, connections.logoDrive().state().values);
    // A drive has a simulator too. It is held here so that the new one can't reuse its address and
    // pass for it.
    const std::shared_ptr<Simulator> driven = host.simulator();
    ASSERT_TRUE(driven);

    host.startSimulation();
    EXPECT_FALSE(connections.logoDrive().active());
    EXPECT_FALSE(host.logoDriveValues());
    EXPECT_EQ(state.sim().status(), Status::running);
    EXPECT_NE(host.simulator(), driven);

    // A second drive shows that stopping ends a drive as well, where starting did so above.
    connections.startLogoDrive();
    host.stopSimulation();
    EXPECT_FALSE(connections.logoDrive().active());
    EXPECT_EQ(state.sim().status(), Status::stopped);
}

TEST_F(EditorAddonHostTest, TheWatchedLogoShowsBeforeAndAfterItConnects) {
    EXPECT_FALSE(host.logoWatchValues());
    logoProject();
    // The watch takes a LOGO! left at this computer's address for the one last connected to.
    settings.store.set("LogoHost", std::string("127.0.0.1"));
    connections.startWatch();
    ASSERT_TRUE(connections.watch().logo());
    const auto early = host.logoWatchValues();
    // The values exist as soon as the watch does; before it connects they already name the
    // address, and connected tells the two states apart.
    ASSERT_TRUE(early);
    EXPECT_EQ(early->host, "127.0.0.1");
    ASSERT_TRUE(eventually([&] { return host.logoWatchValues()->connected; }));
    EXPECT_EQ(host.logoWatchValues()->values, connections.watch().logo()->state().values);
    // Starting the simulation ends the watch; stopping it leaves a watch alone.
    host.startSimulation();
    EXPECT_FALSE(host.logoWatchValues());
    connections.startWatch();
    // Unlike a drive, which stopSimulation ends, the watch goes on.
    host.stopSimulation();
    EXPECT_TRUE(host.logoWatchValues());
}

TEST_F(EditorAddonHostTest, AWatchedSchoolBoardIsNoLogo) {
    document.project().root()->setAttribute("Braxo-P", "PROFILE");
    CommProfile::virtualBoard(board.port(), defaultBoardPassword).write(document.project());
    connections.startWatch();
    // Makes sure a watch is running; without one, the missing LOGO! values below would prove
    // nothing.
    ASSERT_TRUE(connections.watch().isWatching());
    EXPECT_FALSE(host.logoWatchValues());
    EXPECT_FALSE(host.logoDriveValues());
}

TEST_F(EditorAddonHostTest, LocalAddressesLeaveOutLoopbackAndLinkLocal) {
    // On a computer with no other address the list may be empty, and the test then passes without
    // a check.
    for (const std::string& address : host.localAddresses()) {
        EXPECT_FALSE(address.starts_with("127.")) << address;
        EXPECT_FALSE(address.starts_with("169.254.")) << address;
    }
}

} // namespace
} // namespace tarvik
