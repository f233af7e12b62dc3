/*
 * Drives the link between a visualisation page and the program without a browser: a recorded page
 * takes the scripts it would run, and the tests read the messages out of them. Input goes in
 * through receive() as the page's own posts, and through tick() and push() as the application's
 * calls. A page first has to post "ready" before loads and values reach it, and again after every
 * reload. Time-dependent work runs on a clock that the tests set by hand. Tests look at the
 * messages through take(), which also fills the copy that later checks read.
 */
#include "visualisation/OrvaneCoordinator.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "catalog/BlockCatalog.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneHttpPush.h"
#include "visualisation/OrvaneJson.h"

#include "support/PushEndpoint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

/// A page that keeps the messages it was sent and counts its reloads.
struct RecordedPage {
    std::vector<nlohmann::json> messages;
    int reloads = 0;
    int flushes = 0;

    OrvaneCoordinator::Page page() {
        // Both callbacks capture this object, so it has to stay in place and outlive the
        // coordinator that holds them.
        return {[this](const QString& script) {
                    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                    // Flush requests carry no message, so they are counted apart and do not appear
                    // among the kinds that take() returns.
                    if (script == OrvaneCoordinator::flushScript()) {
                        ++flushes;
                        return;
                    }
                    const QString prefix = QStringLiteral("window.Orvane && Orvane.receive(");
                    EXPECT_TRUE(script.startsWith(prefix) && script.endsWith(QLatin1Char(')')));
                    // Cuts the call away and leaves its argument: the prefix goes in front and one
                    // closing bracket behind, so a script ending in receive({"t":"load"}) gives
                    // {"t":"load"}.
                    const QString body =
                        script.mid(prefix.size(), script.size() - prefix.size() - 1);
                    messages.push_back(OrvaneJson::object(body.toStdString()));
                },
                [this] { ++reloads; }};
    }
    /// The kinds of the messages sent since the last look, in order.
    std::vector<std::string> take() {
        std::vector<std::string> kinds;
        for (const nlohmann::json& message : messages) {
            kinds.push_back(message.value("t", std::string("?")));
        }
        // The bodies stay readable in last until the next take(), which replaces them even when
        // nothing was sent. Checks of contents therefore have to follow the take() that collected
        // them.
        last = messages;
        messages.clear();
        return kinds;
    }
    std::vector<nlohmann::json> last;
};

using Kinds = std::vector<std::string>;
// What a page gets after "ready" and after a change of document or theme, in this order. The tests
// rely on the places: the load is at 0 and the connection at 1.
const Kinds completeLoad{"load", "connection", "writable"};

class OrvaneCoordinatorTest : public ::testing::Test {
protected:
    OrvaneCoordinatorTest() { store(R"({"pages":[]})"); }
    // Ends the connections while the document, the state and the settings they were built on still
    // exist.
    ~OrvaneCoordinatorTest() override { connections.stopAll(); }

    void store(const std::string& text) {
        // The copy has to be made before the document is replaced, since it is what undo goes back
        // to.
        XmlNodePtr before = document.project().root()->copy();
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        document.registerUndo(std::move(before), QStringLiteral("Změna"));
    }
    // Reads the first message of the last take(), so a load has to have been collected just
    // before; after an empty take() the access throws.
    std::string mode() const { return recorded.last.at(0).value("mode", std::string()); }

    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    BoardConnections connections{settings.store, state.sim(), document};
    RecordedPage recorded;
    // Declared last because it is built from the members above, and so it is also the first to be
    // destroyed.
    OrvaneCoordinator coordinator{document, state, connections, false, recorded.page()};
};

TEST_F(OrvaneCoordinatorTest, APageThatNeverReportsReadyGetsNothing) {
    coordinator.push();
    coordinator.tick();
    state.sim().start(document.project());
    coordinator.tick();
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_EQ(recorded.reloads, 0);
    // Answers to its own messages still reach it.
    coordinator.receive(
        QStringLiteral(R"({"t":"historyQuery","id":"q1","keys":["1.0"],"from":0,"to":1})"));
    EXPECT_EQ(recorded.take(), Kinds{"history"});
}

TEST_F(OrvaneCoordinatorTest, TheModeFollowsTheSimulationThroughAReload) {
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(recorded.take(), completeLoad);
    EXPECT_EQ(mode(), "edit");
    coordinator.tick();
    EXPECT_EQ(recorded.take(), Kinds{}) << "no source: no values; an unchanged connection again";

    // A change between edit and run makes the page load anew instead of sending it another load.
    // Until the new page reports ready, the ticks send nothing.
    state.sim().start(document.project());
    coordinator.tick();
    EXPECT_EQ(recorded.reloads, 1);
    EXPECT_FALSE(coordinator.isReady());
    recorded.take();
    coordinator.tick();
    EXPECT_TRUE(recorded.take().empty()) << "nothing while the page loads again";

    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(recorded.take(), completeLoad);
    EXPECT_EQ(mode(), "run");
    EXPECT_EQ(recorded.last.at(1).value("state", std::string()), "simulation");
    coordinator.tick();
    EXPECT_EQ(recorded.take(), Kinds{"values"});

    state.sim().pause();
    coordinator.tick();
    EXPECT_EQ(recorded.reloads, 1) << "a paused simulation stays in mode run";

    state.sim().stop();
    coordinator.tick();
    EXPECT_EQ(recorded.reloads, 2);
    recorded.take();
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(recorded.take(), completeLoad);
    EXPECT_EQ(mode(), "edit");
}

TEST_F(OrvaneCoordinatorTest, AWindowOfItsOwnAlwaysRuns) {
    // The fixture's coordinator shares this recorded page, but its page never reported ready, so
    // the messages collected here come from the new one.
    OrvaneCoordinator own(document, state, connections, true, recorded.page());
    own.receive(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(recorded.take(), completeLoad);
    EXPECT_EQ(mode(), "run");
}

TEST_F(OrvaneCoordinatorTest, ThemeAndDocumentChangesSendACompleteLoadWithoutReload) {
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    recorded.take();
    coordinator.setDark(true);
    EXPECT_EQ(recorded.take(), completeLoad);
    EXPECT_EQ(recorded.last.at(0).value("theme", std::string()), "dark");
    coordinator.push();
    EXPECT_TRUE(recorded.take().empty()) << "nothing changed";

    store(R"({"pages":[{"id":"p2"}]})");
    coordinator.push();
    EXPECT_EQ(recorded.take(), completeLoad);
    EXPECT_EQ(recorded.reloads, 0);
}

TEST_F(OrvaneCoordinatorTest, ThePagesOwnEditIsStoredAsOneStepAndNotEchoed) {
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    recorded.take();
    const std::string edited = R"({"pages":[{"id":"upraveno"}]})";
    // The document travels as text inside the message and is stored unchanged, which is why it can
    // be compared character by character below.
    coordinator.receive(nlohmann::json{{"t", "docChanged"}, {"doc", edited}});
    ASSERT_TRUE(document.project().orvaneText());
    EXPECT_EQ(*document.project().orvaneText(), edited);
    EXPECT_EQ(document.undoStack()->undoText(), QStringLiteral("Upravit vizualizaci"));
    coordinator.push();
    EXPECT_TRUE(recorded.take().empty()) << "the page holds it already";

    // Undo brings back a text that differs from what the page holds, so this time push() has
    // something to send.
    document.undoStack()->undo();
    coordinator.push();
    EXPECT_EQ(recorded.take(), completeLoad) << "the restored document goes back to the page";
}

TEST_F(OrvaneCoordinatorTest, UntrustedPostsThatAreNoMessagesAreDropped) {
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    recorded.take();
    const std::string before = *document.project().orvaneText();
    // An empty post, a list, a kind that is not text, an object without a kind, and the bare word
    // "ready", which is valid JSON but no object.
    for (const char* text : {"", "[]", R"({"t":5})", R"({"doc":"{}"})", R"("ready")"}) {
        coordinator.receive(QString::fromUtf8(text));
    }
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_EQ(*document.project().orvaneText(), before);
    EXPECT_TRUE(coordinator.isReady());
}

TEST_F(OrvaneCoordinatorTest, ANewSourceReleasesTheOldOnesKeysAndIsAnnounced) {
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    state.sim().start(document.project());
    coordinator.tick();
    // The start of the simulation made the page reload, so it has to report ready a second time
    // before the test goes on.
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    // Holding the pointer keeps the source alive after the coordinator has let go of it, so its
    // final connection state can still be read.
    const std::shared_ptr<OrvaneSource> first = coordinator.host().source();
    ASSERT_TRUE(first);
    recorded.take();
    coordinator.tick();
    EXPECT_EQ(coordinator.host().source(), first) << "the same simulator keeps its source";

    coordinator.stop();
    EXPECT_FALSE(coordinator.host().source());
    EXPECT_EQ(first->connection().kind, OrvaneConnection::Kind::disconnected);
}

TEST_F(OrvaneCoordinatorTest, TheTickRunsTheDocumentsTasksAtTheTimeItIsGiven) {
    QvnProject& project = document.project();
    // The two variables get the ids 1 and 2, which the task below names as "1.0" and "2.0": when
    // the first rises above 10, the second is set to 42.
    for (int i = 0; i < 2; ++i) {
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
    }
    store(R"({"pages":[],"signals":[{"module":1,"pin":0,"min":0,"max":100},)"
          R"({"module":2,"pin":0,"min":0,"max":100}],"tasks":[{"id":"t","name":"Ohřev",)"
          R"("when":{"change":"1.0","op":">","value":10},"do":{"write":"2.0","value":42}}]})");
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'740'956'400)};
    coordinator.setClock([&now] { return now; });
    state.sim().start(project);
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));
    // This tick creates the source and sees the first variable before the write, so the 12 written
    // afterwards is a change that crosses the limit of 10.
    coordinator.tick();
    const std::shared_ptr<OrvaneSource> source = coordinator.host().source();
    ASSERT_TRUE(source);
    ASSERT_EQ(source->write(OrvaneBinding(1, 0), 12), std::nullopt);

    // 900 ms after the first look the task is not due yet; the 100 ms added next complete the
    // second, and 42 appears.
    now += std::chrono::milliseconds(900);
    coordinator.tick();
    EXPECT_EQ(source->value(OrvaneBinding(2, 0)), 0) << "the tasks are looked at once a second";
    now += std::chrono::milliseconds(100);
    coordinator.tick();
    EXPECT_EQ(source->value(OrvaneBinding(2, 0)), 42);
}

TEST_F(OrvaneCoordinatorTest, TheTickWritesWhatThePageRecordedOnceItIsDue) {
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'700'000'000)};
    coordinator.setClock([&now] { return now; });
    coordinator.receive(
        QStringLiteral(R"({"t":"logConfig","logs":[{"id":"l","keys":["a"],"mode":"change"}]})"));
    coordinator.receive(QStringLiteral(R"({"t":"logValues","v":{"a":1},"at":1700000000000})"));
    const auto historian = coordinator.host().historian();
    ASSERT_TRUE(historian);
    EXPECT_EQ(historian->heldRows(), 1u);
    // The page sends nothing more (its board is gone); the ticks go on.
    now += std::chrono::milliseconds(9900);
    coordinator.tick();
    EXPECT_EQ(historian->heldRows(), 1u);
    now += std::chrono::milliseconds(100);
    coordinator.tick();
    EXPECT_EQ(historian->heldRows(), 0u);
    EXPECT_EQ(historian->lastCommitted(), 1'700'000'000'000.0);
}

TEST_F(OrvaneCoordinatorTest, AReportMadeOnDemandIsAnsweredLaterOnTheMainThread) {
    store(R"({"pages":[],"reports":[{"id":"r","name":"Směna","schedule":"manual",)"
          R"("format":"csv","items":[{"key":"1.0","agg":"avg"}]}]})");
    coordinator.receive(QStringLiteral(R"({"t":"reportNow","id":"q","report":"r"})"));
    // The page's thread is free at once: the reply comes when the report is written.
    EXPECT_TRUE(recorded.take().empty());
    QDeadlineTimer deadline(std::chrono::seconds(60));
    // The reply is delivered through the main thread's event loop, so the loop has to be run here.
    // The deadline turns a report that never comes into a failed check instead of an endless wait.
    while (recorded.messages.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(recorded.take(), Kinds{"reports"});
    const nlohmann::json& reply = recorded.last.at(0);
    EXPECT_EQ(reply.value("id", std::string()), "q");
    EXPECT_TRUE(reply.value("made", std::string()).starts_with("Směna ")) << reply.dump();
}

TEST_F(OrvaneCoordinatorTest, TheTickPushesTheDocumentsValuesToAnApprovedHost) {
    test::PushEndpoint endpoint;
    int asked = 0;
    // Stands in for the question to the user and answers with 0, after which the values are
    // pushed. The counter shows when the question has been asked.
    OrvaneHttpPush push(settings.store, [&](const QString&, const QString&, const QStringList&) {
        ++asked;
        return 0;
    });
    coordinator.setHttpPush(push);
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'740'956'400)};
    coordinator.setClock([&now] { return now; });
    store(R"({"pages":[],"http":{"enabled":true,"url":")" + endpoint.url() +
          R"(","items":[{"binding":{"module":1,"pin":0},"name":"t"}]}})");
    state.sim().start(document.project());
    coordinator.receive(QStringLiteral(R"({"t":"ready"})"));

    coordinator.tick();
    ASSERT_TRUE(connection_test::eventually([&] { return asked == 1; }));
    // Ticks while it waits, because the push goes out from a later tick once the answer is there.
    // The clock stands still meanwhile, so time does not move on however many ticks it takes.
    ASSERT_TRUE(connection_test::eventually([&] {
        coordinator.tick();
        return endpoint.received() == 1;
    }));
    EXPECT_EQ(endpoint.bodies(), std::vector<std::string>{R"({"t":null})"})
        << "block 1 is not in the program";
}

} // namespace
} // namespace tarvik
