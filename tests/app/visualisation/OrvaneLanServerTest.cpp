/*
 * Checks the server that offers one document's visualisation to viewers over HTTP: its answers,
 * its registration per document, and how its tick follows the simulation and the editor window.
 * The static start, running and stop calls find the server by its document, so the fixture stops
 * it while that document still exists. The tests call tick by hand, which makes a change show at a
 * known point, and wait in the event loop for what comes later.
 */
#include "visualisation/OrvaneLanServer.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "app/visualisation/LanViewer.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using connection_test::eventually;

/// A document's window parts and its server on loopback; a viewer's request goes out on a
/// thread of its own while the main thread runs the event loop that answers it.
class OrvaneLanServerTest : public ::testing::Test {
protected:
    ~OrvaneLanServerTest() override {
        // Members are destroyed after this body, so the server stops while the document, window
        // state and connections it was started with are still there.
        OrvaneLanServer::stop(*document);
        connections.stopAll();
    }

    OrvaneLanServer& start() {
        return OrvaneLanServer::start(*document, state, connections, QStringLiteral("127.0.0.1"));
    }
    static std::string ask(std::uint16_t port, const std::string& request) {
        return testing_support::askLan(port, request);
    }

    std::unique_ptr<QvnDocument> document = std::make_unique<QvnDocument>();
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    // Built from the three members above, so it has to stay below them.
    BoardConnections connections{settings.store, state.sim(), *document};
    const std::string viewer = std::string(32, 'a');
};

TEST_F(OrvaneLanServerTest, AViewersPollIsAnsweredFromTheHub) {
    OrvaneLanServer& server = start();
    ASSERT_NE(server.port(), 0);
    const std::string answer =
        ask(server.port(), "GET /poll?c=" + viewer + "&n=0 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"));
    EXPECT_NE(answer.find(R"({"seq":)"), std::string::npos);
    EXPECT_NE(answer.find(R"("t":"load")"), std::string::npos) << "a new viewer gets the load";
    EXPECT_EQ(server.hub().viewerCount(), 1u);

    // A HEAD request for the root gets a 404 rather than a page.
    EXPECT_TRUE(ask(server.port(), "HEAD / HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 404"));
}

TEST_F(OrvaneLanServerTest, OneServerPerDocumentWithTheDocumentsCheck) {
    // Set before the server starts, so the new hub must already hold the document's check.
    OrvaneRemoteControl::set(*document, OrvaneRemoteHub::Control::forPin("4321"));
    OrvaneLanServer& server = start();
    EXPECT_EQ(&start(), &server);
    EXPECT_EQ(OrvaneLanServer::running(*document), &server);
    ASSERT_TRUE(server.hub().control());
    EXPECT_TRUE(server.hub().control()->check("4321"));
    OrvaneRemoteControl::set(*document, std::nullopt);

    // Empty means the callback has not run, which is not the same as having run with false.
    std::optional<bool> ready;
    server.whenReady([&](bool listening) { ready = listening; });
    EXPECT_FALSE(ready) << "on a later turn of the event loop";
    ASSERT_TRUE(eventually([&] { return ready.has_value(); }));
    EXPECT_TRUE(*ready);
    // Whatever addresses are offered must carry the port actually listened on, not a fixed one.
    for (const QString& url : server.urls()) {
        EXPECT_TRUE(url.startsWith(QStringLiteral("http://")) &&
                    url.endsWith(QStringLiteral(":%1").arg(server.port())))
            << url.toStdString();
    }

    OrvaneLanServer::stop(*document);
    EXPECT_EQ(OrvaneLanServer::running(*document), nullptr);
}

TEST_F(OrvaneLanServerTest, TheHubFollowsTheWindowsSimulation) {
    OrvaneLanServer& server = start();
    server.tick();
    EXPECT_FALSE(server.hub().source());
    state.sim().start(document->project());
    server.tick();
    ASSERT_TRUE(server.hub().source());
    // Kept from the first tick: a later tick with the simulator unchanged must not build a second
    // source.
    const auto first = server.hub().source();
    server.tick();
    EXPECT_EQ(server.hub().source(), first) << "the same simulator keeps its source";
    state.sim().stop();
    server.tick();
    EXPECT_FALSE(server.hub().source());
}

TEST_F(OrvaneLanServerTest, AGoneWindowStopsTheListenerAtTheNextTick) {
    // A window state apart from the fixture's, so that it can be destroyed while document and
    // server live on.
    auto window = std::make_unique<test::ControlledEditorState>();
    OrvaneLanServer& server =
        OrvaneLanServer::start(*document, *window, connections, QStringLiteral("127.0.0.1"));
    ASSERT_NE(server.port(), 0);
    window.reset();
    server.tick();
    // Port 0 stands for a closed listener. The server object itself remains valid, and the
    // fixture's stop removes it later.
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(OrvaneLanServer::running(*document), &server) << "registered until stopped";
}

} // namespace
} // namespace tarvik
