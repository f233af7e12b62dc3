/*
 * Runs a real web view against test pages and checks the talk between page and coordinator in both
 * directions. Messages pushed to the page are read back by evaluating scripts, and a message
 * posted by the page ends up as an edit of the document. Page loads and script results arrive
 * asynchronously, so the tests wait for a condition before they check anything. The coordinator's
 * tick, called by hand, is what notices that the simulation started or stopped.
 */
#include "visualisation/OrvaneWebView.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneCoordinator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

/// A real web view on the test's stand-in page (tests/data/orvane-pages), which keeps what it
/// receives in `window.received`.
class OrvaneWebViewWebEngineTest : public ::testing::Test {
protected:
    // The view was built on the document, state and connections, so it is destroyed first, and the
    // connections are stopped after nothing displays them any more.
    ~OrvaneWebViewWebEngineTest() override {
        view.reset();
        connections.stopAll();
    }

    void open(const QString& entry, bool forceRun = false) {
        OrvaneWebView::Pages pages{std::filesystem::path(TARVIK_TEST_DATA_DIR) / "orvane-pages",
                                   entry};
        view = std::make_unique<OrvaneWebView>(document, state, connections, forceRun, pages);
        view->resize(400, 300);
        view->show();
    }
    /// The value of a script in the page, once it has run.
    QVariant evaluate(const QString& script) {
        // The result comes through a callback, so an empty optional marks a script that has not
        // answered yet. After a timeout the check fails and an invalid value is returned, which
        // reads as an empty array or false.
        std::optional<QVariant> result;
        view->evaluate(script, [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(eventually([&] { return result.has_value(); })) << script.toStdString();
        return result.value_or(QVariant());
    }
    /// The messages the page holds now.
    QJsonArray received() { return evaluate(QStringLiteral("window.received")).toJsonArray(); }
    bool channelUp() { return evaluate(QStringLiteral("window.bridge !== undefined")).toBool(); }

    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    BoardConnections connections{settings.store, state.sim(), document};
    std::unique_ptr<OrvaneWebView> view;
};

TEST_F(OrvaneWebViewWebEngineTest, ASilentPageGetsNoPushes) {
    open(QStringLiteral("silent.html"));
    // The channel is up although the page stays silent, so the missing messages below come from
    // the page not being ready and not from a broken bridge.
    ASSERT_TRUE(eventually([&] { return channelUp(); }));
    for (int tick = 0; tick < 3; ++tick) {
        view->coordinator().tick();
        view->coordinator().push();
    }
    EXPECT_FALSE(view->coordinator().isReady());
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(OrvaneWebViewWebEngineTest, ThePageReloadsIntoTheSimulationsModeAndBack) {
    open(QStringLiteral("host.html"));
    ASSERT_TRUE(eventually([&] { return view->coordinator().isReady(); }));
    // Readiness comes before delivery, so the test waits for the messages themselves before it
    // looks at the first one.
    ASSERT_TRUE(eventually([&] { return received().size() >= 3; }));
    QJsonObject load = received().at(0).toObject();
    EXPECT_EQ(load.value(QStringLiteral("t")).toString(), QStringLiteral("load"));
    EXPECT_EQ(load.value(QStringLiteral("mode")).toString(), QStringLiteral("edit"));

    state.sim().start(document.project());
    view->coordinator().tick();
    // The tick takes readiness back at once, before the reload is done, so nothing is pushed to a
    // page that is going away.
    EXPECT_FALSE(view->coordinator().isReady());
    ASSERT_TRUE(eventually([&] { return view->coordinator().isReady(); })) << "the page came back";
    ASSERT_TRUE(eventually([&] { return !received().isEmpty(); }));
    // The reloaded page starts with an empty list, so index 0 is again the load message, now with
    // the run mode.
    load = received().at(0).toObject();
    EXPECT_EQ(load.value(QStringLiteral("mode")).toString(), QStringLiteral("run"));

    state.sim().stop();
    view->coordinator().tick();
    ASSERT_TRUE(eventually([&] { return view->coordinator().isReady(); }));
    ASSERT_TRUE(eventually([&] { return !received().isEmpty(); }));
    EXPECT_EQ(received().at(0).toObject().value(QStringLiteral("mode")).toString(),
              QStringLiteral("edit"));
}

TEST_F(OrvaneWebViewWebEngineTest, AnEditPostedByThePageBecomesAnUndoStep) {
    open(QStringLiteral("host.html"));
    ASSERT_TRUE(eventually([&] { return view->coordinator().isReady(); }));
    // The document travels as a string inside the JSON message, not as a nested object, which is
    // why the stored text can be compared character by character.
    evaluate(QStringLiteral(
        R"(window.bridge.post(JSON.stringify({t: "docChanged", doc: '{"pages":[{"id":"p"}]}'})))"));
    ASSERT_TRUE(eventually(
        [&] { return document.undoStack()->undoText() == QStringLiteral("Upravit vizualizaci"); }));
    EXPECT_EQ(*document.project().orvaneText(), R"({"pages":[{"id":"p"}]})");
}

TEST_F(OrvaneWebViewWebEngineTest, ThePageCannotLeaveTheScheme) {
    open(QStringLiteral("host.html"));
    ASSERT_TRUE(eventually([&] { return channelUp(); }));
    // The trailing 1 makes the script return a plain number instead of the assigned address.
    evaluate(QStringLiteral("location.href = 'https://example.invalid/'; 1"));
    // The refused navigation leaves the page where it was, bridge and all.
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_TRUE(channelUp());
    }
    EXPECT_EQ(evaluate(QStringLiteral("location.protocol")).toString(), QStringLiteral("orvane:"));
}

} // namespace
} // namespace tarvik
