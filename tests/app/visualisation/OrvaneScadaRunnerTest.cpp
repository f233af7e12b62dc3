// The compiler's headers name a member `emit`: they come before any Qt header.
#include "core/compiler/RecordFixture.h"

#include "visualisation/OrvaneScadaRunner.h"

#include "AtomicFile.h"
#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "app/visualisation/LanViewer.h"
#include "comm/CommError.h"
#include "connection/WatchController.h"
#include "core/comm/PseudoTerminalBoard.h"
#include "settings/SettingsStore.h"
#include "shell/ProgramCompile.h"
#include "simulation/SimulationController.h"
#include "simulator/Simulator.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneScadaServer.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"
#include "visualisation/OrvaneStations.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QUndoStack>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarvik {
namespace {

using Clock = OrvaneScadaRunner::Clock;
using connection_test::eventually;
using testing::moduleXml;
using testing::pinGroup;

/// A master whose board never answers.
class SilentMaster : public QbnMaster {
public:
    // The same address as the serial unit that stationProject writes, so the master matches the
    // project it is opened for.
    std::uint8_t plcAddress() const override { return 5; }
    std::uint8_t ownAddress() const override { return 31; }
    // An empty answer to each request, without a throw: a source can be built on this master, but
    // it never gets a value and stays unhealthy. The throwing openMaster of the fixture covers the
    // other case, where no source comes about.
    std::optional<QbNet::Frame> exchange(const QbNet::Frame&, int) override { return std::nullopt; }
};

/// A project with an integer variable (block 1), a cycle of 10 ms and a serial unit at address
/// 5; `extra` adds blocks.
QvnProject stationProject(const std::string& extra = "") {
    // Block 1 is the IntVar and `extra` follows it in the XML, so blocks added by a test have to
    // number themselves from 2 on.
    QvnProject project = testing::fixtureProject(
        testing::projectXml(moduleXml(1, "IntVar", pinGroup("OUT", {""})) + extra));
    // setAttribute takes the value first and the name second.
    project.root()->setAttribute("Braxo-P", "PROFILE");
    project.section("APP_OPTIONS")->setAttribute("10", "CYCLE_DELAY");
    CommProfile unit;
    unit.plcAddress = 5;
    unit.write(project);
    return project;
}

// `rest` is spliced in behind the "scada" object and before the last brace, so it must bring its
// own leading comma. With simulation and `,"stations":[]` the text becomes
// {"scada":{"autoStart":false,"source":"simulation"},"stations":[]}.
std::string settingsText(bool simulation, const std::string& rest = "") {
    return R"({"scada":{"autoStart":false,"source":")" +
           std::string(simulation ? "simulation" : "plc") + "\"}" + rest + "}";
}

/// A document saved in a folder of station projects, its window parts, clocks the test moves
/// and masters the test hands out.
class OrvaneScadaRunnerTest : public ::testing::Test {
protected:
    // The lambdas capture `this` and read `now` and `unreachable` at the time of the call, so a
    // test can move the clock or cut the board off under a runner that already exists.
    OrvaneScadaRunnerTest() {
        write("kotel.jzt", stationProject());
        write("cerpadlo.jzt", stationProject());
        options.now = [this] { return now; };
        options.seconds = [] { return 1'800'000'000.0; };
        options.lanAddress = QStringLiteral("127.0.0.1");
        // Counts the attempt before it decides how it ends, so a build that fails on an
        // unreachable board shows up in `opened` just like one that gets a master.
        options.openMaster = [this](QvnProject&) -> std::unique_ptr<QbnMaster> {
            ++opened;
            if (unreachable) {
                throw CommError::host("10.0.0.9");
            }
            return std::make_unique<SilentMaster>();
        };
    }
    ~OrvaneScadaRunnerTest() override { close(); }

    /// Ends the runners and window parts of the document open now.
    void close() {
        // The order follows who refers to whom. The runner was built on the document, the window
        // state and the connections, so it goes first; the stop calls look their objects up by
        // document and need it alive; the connections hold the document too, so the document goes
        // last.
        runner.reset();
        state.sim().stop();
        // There is no document before the first open(), and open() itself calls close() first.
        if (document) {
            OrvaneScadaRunner::stop(*document);
            OrvaneStations::stop(*document);
            OrvaneLanServer::stop(*document);
        }
        // No event loop runs between the steps of a test, so objects given to deleteLater() would
        // otherwise outlive the document they refer to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        connections.reset();
        document.reset();
    }

    // AtomicFile::write gives back something truthy on failure. The assertion leaves only this
    // helper, so a failed write marks the test as failed but the caller carries on.
    void write(const QString& name, QvnProject project) {
        ASSERT_FALSE(AtomicFile::write(path(name).toStdString(),
                                       project.data(QvnProject::FileFormat::tarvik)));
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    /// The document, saved in the folder unless `saved` is false, with this visualisation.
    void open(const std::string& visualisation, bool saved = true,
              QvnProject project = stationProject()) {
        // Ending the previous document here lets a test, or a loop over cases, call open() again
        // and again without cleaning up in between.
        close();
        project.setOrvaneDocument(
            std::vector<std::uint8_t>(visualisation.begin(), visualisation.end()));
        // A saved document is read back from disk and so knows its folder, against which relative
        // station files are resolved. The unsaved one takes over nothing but the visualisation:
        // the blocks, profile and serial unit of `project` do not reach it.
        if (saved) {
            write("linka.jzt", project);
            document.reset(QvnDocument::open(path("linka.jzt")));
        } else {
            document = std::make_unique<QvnDocument>();
            document->project().setOrvaneDocument(project.orvaneDocument());
        }
        // Built anew for each document, because the connections are tied to the document they were
        // given.
        connections = std::make_unique<BoardConnections>(settings.store, state.sim(), *document);
    }
    // Only builds the runner. Nothing ticks until the test calls tick() or start(), which keeps
    // the number of builds under the test's control.
    OrvaneScadaRunner& make() {
        runner = std::make_unique<OrvaneScadaRunner>(*document, state, *connections, options);
        return *runner;
    }
    // Needs a runner from make() first.
    OrvaneHost& host() { return *runner->server()->host(); }
    // The empty id stands for the main project, other ids for its stations. The result belongs to
    // the runner and a rebuild replaces it, so ask again after a tick instead of keeping the
    // pointer.
    OrvaneScadaRunner::Own* own(const std::string& id = "") {
        const auto found = runner->own().find(id);
        return found == runner->own().end() ? nullptr : found->second.get();
    }

    // Members are destroyed from the bottom up, so the runner is declared last: it uses the
    // options, connections, document and state above it.
    QTemporaryDir folder;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    std::unique_ptr<QvnDocument> document;
    std::unique_ptr<BoardConnections> connections;
    OrvaneScadaRunner::Options options;
    // An hour past the clock's epoch, so a time point left at its default value already lies
    // further back than the retry pause.
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    int opened = 0;
    bool unreachable = false;
    std::unique_ptr<OrvaneScadaRunner> runner;
};

// The key is "id=file" for each usable station, joined by ";" and followed by "|sim" or "|plc". A
// changed key is what makes the runner rebuild its own sources, so these cases also settle which
// edits of the document cause a rebuild: a station's name is not in the key, its file is.
TEST_F(OrvaneScadaRunnerTest, TheSourceKeyNamesTheStationsInOrderAndTheMode) {
    // In the cases with stations, "b" listed before "a" comes out sorted by id, of two entries "a"
    // the later file y.jzt stays, and entries without a file, without an id or with a number as id
    // are dropped. Absent settings and text that is no JSON both give the PLC mode.
    const struct Case {
        std::string visualisation;
        std::string key;
    } cases[] = {
        {settingsText(false), "|plc"},
        {"{}", "|plc"},
        {settingsText(true, R"(,"stations":[{"id":"b","file":"/data/b.jzt"},)"
                            R"({"id":"a","name":"A","file":"a.jzt"}])"),
         "a=a.jzt;b=/data/b.jzt|sim"},
        {R"({"stations":[{"id":"a","file":"x.jzt"},{"id":"a","file":"y.jzt"}]})", "a=y.jzt|plc"},
        {R"({"stations":[{"id":"a"},{"file":"x.jzt"},{"id":1,"file":"x.jzt"}]})", "|plc"},
        {"není json", "|plc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visualisation);
        // Unsaved is enough, because the key is made from the text alone and no station file has
        // to exist.
        open(c.visualisation, false);
        // `second` of the settings pair is the simulation flag; `first` is autoStart.
        EXPECT_EQ(OrvaneScadaRunner::sourceKey(
                      OrvaneScadaRunner::stationEntries(*document),
                      OrvaneScadaServer::settings(document->project().orvaneDocument()).second),
                  c.key);
    }
}

TEST_F(OrvaneScadaRunnerTest, StationsNeedASavedFolderOrAnAbsolutePathAndALaterIdWins) {
    // The absolute path can be opened without a folder; the relative cerpadlo.jzt beside it exists
    // on disk too, but an unsaved document gives it nothing to be relative to.
    const std::string absolute = path("kotel.jzt").toStdString();
    open(settingsText(true, R"(,"stations":[{"id":"a","file":")" + absolute +
                                R"("},{"id":"r","file":"cerpadlo.jzt"}])"),
         false);
    make().tick();
    EXPECT_EQ(host().stations().size(), 1u) << "an unsaved document has no folder";
    ASSERT_TRUE(host().stations().contains("a"));
    // The host serves the very object the runner owns, not a second source for the same station.
    EXPECT_EQ(host().stations().at("a")->source(), own("a")->source);
    EXPECT_EQ(host().source(), own()->source);

    // With a folder, relative names resolve. Both entries "k" name existing files, so only the
    // rule that the later one wins decides between them, while chybi.jzt was never written.
    write("druhy.jzt", stationProject(moduleXml(2, "IntVar", pinGroup("OUT", {""}))));
    open(settingsText(true, R"(,"stations":[{"id":"k","name":"Prvni","file":"kotel.jzt"},)"
                            R"({"id":"k","name":"Druhy","file":"druhy.jzt"},)"
                            R"({"id":"x","file":"chybi.jzt"}])"));
    make().tick();
    ASSERT_EQ(host().stations().size(), 1u) << "a missing file is left out";
    EXPECT_EQ(host().stations().at("k")->name(), "Druhy");
    // The two are the main project under the empty id and the single "k"; neither the first "k"
    // nor the missing "x" leaves anything behind.
    EXPECT_EQ(runner->own().size(), 2u) << "one own source per id";
}

TEST_F(OrvaneScadaRunnerTest, AnOwnSimulationKeepsPaceAndDropsALongBacklog) {
    open(settingsText(true));
    // The first tick builds the source at the current `now`, from which the steps below are
    // counted.
    make().tick();
    ASSERT_NE(own(), nullptr);
    ASSERT_NE(own()->sim, nullptr);
    EXPECT_TRUE(runner->isStepping());

    // stepSimulations() goes by the elapsed time of the test's clock: 1000 ms in cycles of 10 ms
    // are 100 steps.
    now += std::chrono::seconds(1);
    runner->stepSimulations();
    EXPECT_EQ(own()->sim->sample(), 100) << "a 10 ms cycle makes 100 steps in a second";
    EXPECT_DOUBLE_EQ(own()->t, 1000);

    // Three seconds would be 300 steps, but one call runs 200 at most: 100 + 200 = 300 samples.
    // The time still moves on by the whole 3000 ms, from 1000 to 4000, so the other 100 steps are
    // dropped for good.
    now += std::chrono::seconds(3);
    runner->stepSimulations();
    EXPECT_EQ(own()->sim->sample(), 300) << "a lag catches up by 200 steps only";
    EXPECT_DOUBLE_EQ(own()->t, 4000) << "and then jumps to the elapsed time";
    // Shows that the backlog is really gone: 20 ms give exactly 2 more steps. Had the time stayed
    // behind at 3000, this call would have run the lost 100 as well.
    now += std::chrono::milliseconds(20);
    runner->stepSimulations();
    EXPECT_EQ(own()->sim->sample(), 302);
}

// Unhealthy own sources are rebuilt 30 s after the previous build and then every 30 s; a
// program with errors counts as unhealthy without opening a board at all.
TEST_F(OrvaneScadaRunnerTest, UnhealthyOwnSourcesAreRetriedEveryThirtySeconds) {
    // opensPerBuild is what one build adds to `opened`; 0 means the build stops at the program's
    // errors before it asks for a master.
    const struct Case {
        const char* what;
        bool unreachable;
        std::string extra;
        int opensPerBuild;
    } cases[] = {
        {"a board that cannot be reached", true, "", 1},
        {"a board that does not answer", false, "", 1},
        {"a program with errors", false, moduleXml(2, "Servo", pinGroup("IN", {""})), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unreachable = c.unreachable;
        // Reset before the runner of this case exists, so that its first build is counted from
        // zero.
        opened = 0;
        open(settingsText(false), true, stationProject(c.extra));
        make().tick();
        EXPECT_EQ(opened, c.opensPerBuild);
        // Only the silent board leaves a source on the host: its master was opened, though it
        // never answers. An unreachable board and a faulty program leave none.
        EXPECT_EQ(host().source() != nullptr, c.opensPerBuild > 0 && !c.unreachable);
        // The pause runs from the last build, and a tick that comes too early does not restart it.
        // With one open per build, the tick at 29 s still finds 1, at 30 s 2, at 59 s still 2 and
        // at 60 s 3.
        for (int build = 2; build <= 3; ++build) {
            now += OrvaneScadaRunner::retryPause - std::chrono::seconds(1);
            runner->tick();
            EXPECT_EQ(opened, (build - 1) * c.opensPerBuild) << "not before the pause";
            now += std::chrono::seconds(1);
            runner->tick();
            EXPECT_EQ(opened, build * c.opensPerBuild);
        }
        if (c.opensPerBuild == 0) {
            EXPECT_FALSE(host().source()) << "no source over a wrong memory map";
        }
    }
}

TEST_F(OrvaneScadaRunnerTest, HealthySourcesStayWhateverTheTimeAndASettingChangeRebuilds) {
    open(settingsText(true));
    make().tick();
    const std::shared_ptr<OrvaneSource> first = host().source();
    ASSERT_TRUE(first);
    // Far beyond the retry pause, so what keeps the source is its health and not the clock.
    now += std::chrono::hours(2);
    runner->tick();
    EXPECT_EQ(host().source(), first);
    EXPECT_EQ(runner->ownKey(), "|sim");

    // The copy has to be taken before the change, since it is the state an undo goes back to.
    XmlNodePtr before = document->project().root()->copy();
    // setSettings only computes a new text, with autoStart and simulation both off here; the
    // project changes when that text is set below. The result is empty when the document cannot
    // take settings.
    const std::optional<std::string> plc =
        OrvaneScadaServer::setSettings(document->project().orvaneDocument(), false, false);
    ASSERT_TRUE(plc);
    document->project().setOrvaneDocument(std::vector<std::uint8_t>(plc->begin(), plc->end()));
    document->registerUndo(std::move(before), QStringLiteral("Nastavení SCADA serveru"));
    // The clock has not moved since the last tick, so it is the key turning from "|sim" to "|plc"
    // that causes this rebuild.
    runner->tick();
    EXPECT_EQ(runner->ownKey(), "|plc");
    EXPECT_NE(host().source(), first);
    // The test's own shared pointer keeps the dropped source alive, so it can still be asked for
    // its state.
    EXPECT_EQ(first->connection().kind, OrvaneConnection::Kind::disconnected) << "stopped";
    EXPECT_FALSE(runner->isStepping());

    // The status window's reconnect rebuilds at once.
    const int opens = opened;
    runner->reconnect();
    EXPECT_EQ(opened, opens + 1);
}

TEST_F(OrvaneScadaRunnerTest, TheWindowsSourceWinsWhileTheWindowRunsOne) {
    open(settingsText(true));
    make().tick();
    const std::shared_ptr<OrvaneSource> ownSource = host().source();
    EXPECT_FALSE(runner->usingWindow());

    // Runs the simulation of the project window itself, which the runner notices at its next tick.
    state.sim().start(document->project());
    runner->tick();
    EXPECT_TRUE(runner->usingWindow());
    // While the window feeds the host, the runner keeps no sources of its own and forgets their
    // key. With the key unset, the first tick after the window stops builds them again even though
    // the document did not change.
    EXPECT_TRUE(runner->own().empty());
    EXPECT_FALSE(runner->ownKey());
    const std::shared_ptr<OrvaneSource> windowSource = host().source();
    ASSERT_TRUE(windowSource);
    EXPECT_NE(windowSource, ownSource);
    EXPECT_EQ(windowSource->connection().kind, OrvaneConnection::Kind::simulation);
    // A new source at each tick would cut the viewers off from a run that goes on, so the pointer
    // has to stay the same.
    runner->tick();
    EXPECT_EQ(host().source(), windowSource) << "the same run keeps its source";

    state.sim().stop();
    runner->tick();
    EXPECT_FALSE(runner->usingWindow());
    ASSERT_NE(own(), nullptr) << "the own sources come back at the next tick";
    EXPECT_EQ(host().source(), own()->source);
}

// The own board connection goes through the remembered serial port and shares the line that
// another window watches on, so that the two masters never mix their frames.
TEST_F(OrvaneScadaRunnerTest, AnOwnBoardSharesTheSerialLineWithAWatchingWindow) {
    testing_support::PseudoTerminalBoard board({{510, 1024}, {511, 512}, {512, 512}});
    // The port must be remembered before the runner and the other window open their connections,
    // as both look it up in this settings store.
    ASSERT_FALSE(settings.store.set(WatchController::serialPortKey, board.path()));
    options.openMaster = nullptr;
    open(settingsText(false));
    // The compiled program tells where output 0 of block 1 lives, so the test follows the
    // compiler's memory layout instead of fixing an offset. `watched` below is an equal project
    // and therefore reads the same place.
    const CompiledProgram program = compileProject(document->project());
    // The low byte comes first: 0x2A, 0x00 is 2 * 16 + 10 = 42 as a 16-bit integer.
    const std::uint8_t answer[] = {0x2A, 0x00};
    board.memory().write(510, static_cast<std::uint32_t>(program.outputs.at(1).at(0).index), 0,
                         answer);

    // Another project window watches the same board on the same port.
    QvnProject watched = stationProject();
    WatchController other(settings.store);
    other.start(watched);
    ASSERT_TRUE(other.session()) << other.status().toStdString();

    make().tick();
    ASSERT_NE(own(), nullptr);
    const OrvaneBinding value(1, 0);
    // Both sides have to get the value while they share the line, so one condition waits for both.
    // It also makes sure that the other window's optional value is there before it is dereferenced
    // below.
    ASSERT_TRUE(eventually([&] {
        return own()->source->connection().kind == OrvaneConnection::Kind::plc &&
               own()->source->value(value) == 42.0 && other.liveValues()->outputValue(1, 0);
    }));
    EXPECT_EQ(other.liveValues()->outputValue(1, 0)->value, SimValue(std::int16_t{42}));
    const std::shared_ptr<OrvaneSource> healthy = host().source();
    now += std::chrono::hours(1);
    runner->tick();
    EXPECT_EQ(host().source(), healthy) << "a connected board is left alone";
    other.stop();
}

TEST_F(OrvaneScadaRunnerTest, RecipesReplaceTheListOrRemoveItAsOneUndoStep) {
    open(R"({"pages":[],"recipes":[{"name":"stary"}]})");
    make().start();
    // Reads the document afresh at each call, so the same lambda serves before and after saves and
    // undos.
    const auto text = [&] { return std::string(*document->project().orvaneText()); };
    // A client's save reaches the document through the server the runner started.
    const nlohmann::json save{
        {"t", "recipes"},
        {"recipes", nlohmann::json::array({{{"name", "novy"}, {"values", {{"1.0", 5}}}}})}};
    ASSERT_TRUE(runner->server()->handle("klient", save, true, 1'800'000'000.0));
    EXPECT_EQ(text(), R"({"pages":[],"recipes":[{"name":"novy","values":{"1.0":5}}]})");
    // Goes to the runner directly, past the server, with a list that holds no recipe.
    runner->saveRecipes(nlohmann::json::array());
    EXPECT_EQ(text(), R"({"pages":[]})") << "an empty list removes the key";
    QUndoStack& undo = *document->undoStack();
    // One step for the client's save and one for the removal. Undoing the second brings back the
    // recipes of the first and not the original "stary".
    ASSERT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.text(1), QStringLiteral("Recepty ze SCADA klienta"));
    undo.undo();
    EXPECT_EQ(text(), R"({"pages":[],"recipes":[{"name":"novy","values":{"1.0":5}}]})");

    // A document that is no object stays as it is; the undo step comes all the same.
    const std::string broken = "[1,2]";
    document->project().setOrvaneDocument(std::vector<std::uint8_t>(broken.begin(), broken.end()));
    runner->saveRecipes(nlohmann::json::array({{{"name", "x"}}}));
    EXPECT_EQ(text(), broken);
    // The step undone above is dropped when a new one is pushed, so the test asks for the last
    // step instead of a fixed index.
    EXPECT_EQ(undo.text(undo.count() - 1), QStringLiteral("Recepty ze SCADA klienta"));
}

TEST_F(OrvaneScadaRunnerTest, TheRunnerServesTheLanAndEndsWithItsWindow) {
    open(settingsText(true));
    // Unlike make(), the static open() registers the runner under its document and starts it, so
    // it is found by running() and has to be ended by stop(). The local name hides the fixture's
    // counter.
    OrvaneScadaRunner& opened = OrvaneScadaRunner::open(*document, state, *connections, options);
    EXPECT_EQ(OrvaneScadaRunner::running(*document), &opened);
    ASSERT_NE(opened.lan(), nullptr);
    EXPECT_NE(opened.lan()->port(), 0);
    EXPECT_EQ(opened.lan()->hub().scada(), opened.server());
    EXPECT_FALSE(opened.lanError());
    EXPECT_EQ(opened.revision(), 1) << "one tick at once";
    ASSERT_NE(opened.window(), nullptr);
    EXPECT_EQ(opened.window()->windowTitle(), QString::fromUtf8("SCADA server – linka"));
    // A second open for the same document gives back the running one instead of starting another.
    EXPECT_EQ(&OrvaneScadaRunner::open(*document, state, *connections, options), &opened);

    // The window shares on its own: the runner's server takes the LAN over, and the runner's
    // stop ends that server; a LAN server serving something else is left alone.
    OrvaneScadaRunner::stop(*document);
    EXPECT_EQ(OrvaneScadaRunner::running(*document), nullptr);
    EXPECT_EQ(OrvaneLanServer::running(*document), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The QPointer turns null when the server is deleted, which lets the test see the replacement
    // without owning the server.
    QPointer<OrvaneLanServer> shared =
        &OrvaneLanServer::start(*document, state, *connections, QStringLiteral("127.0.0.1"));
    OrvaneScadaRunner& second = OrvaneScadaRunner::open(*document, state, *connections, options);
    EXPECT_TRUE(shared.isNull()) << "the window's own LAN server was replaced";
    EXPECT_EQ(OrvaneLanServer::running(*document)->hub().scada(), second.server());
    const std::shared_ptr<OrvaneSource> runnersSource = second.server()->host()->source();
    ASSERT_TRUE(runnersSource);
    // A LAN server of the window's own would set the host's source from the window at its tick.
    // Here it must not, or it would overwrite what the runner feeds in.
    second.lan()->tick();
    EXPECT_EQ(second.server()->host()->source(), runnersSource)
        << "the LAN server leaves the runner's host to the runner";
    OrvaneScadaRunner::stop(*document);
    EXPECT_EQ(OrvaneLanServer::running(*document), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // This runner is built but never started, so the LAN server is not its own and its stop() has
    // to leave it running.
    OrvaneLanServer::start(*document, state, *connections, QStringLiteral("127.0.0.1"));
    make().stop();
    EXPECT_NE(OrvaneLanServer::running(*document), nullptr);
    OrvaneLanServer::stop(*document);

    // Closing the project window ends the runner at its next tick, window and all.
    auto window = std::make_unique<test::ControlledEditorState>();
    OrvaneScadaRunner& last = OrvaneScadaRunner::open(*document, *window, *connections, options);
    QPointer<QWidget> status = last.window();
    window.reset();
    // The runner ends itself inside this tick, so `last` is not used afterwards; the checks go
    // through the static lookups and the QPointer.
    last.tick();
    EXPECT_EQ(OrvaneScadaRunner::running(*document), nullptr);
    EXPECT_EQ(OrvaneLanServer::running(*document), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
}

// `c` identifies the viewer and is the same in all requests, so the server takes them for one
// viewer. `n` is the number of the last message it has; 0 means that it has none yet.
std::string pollRequest(std::int64_t after) {
    return "GET /poll?c=" + std::string(32, 'b') + "&n=" + std::to_string(after) +
           " HTTP/1.1\r\n\r\n";
}

TEST_F(OrvaneScadaRunnerTest, TheRunnerTakesTheWindowsSharingOverOnItsPort) {
    open(settingsText(true));
    const std::uint16_t port =
        OrvaneLanServer::start(*document, state, *connections, QStringLiteral("127.0.0.1")).port();
    ASSERT_NE(port, 0);
    // A viewer of the sharing has its load and acknowledges it.
    const std::string first = testing_support::askLan(port, pollRequest(0));
    EXPECT_NE(first.find(R"("t":"load")"), std::string::npos);
    // The answer carries the number of its latest message. Polling with that number acknowledges
    // it, and the same number coming back means nothing new was waiting.
    const std::int64_t seq = testing_support::answeredSeq(first);
    EXPECT_GT(seq, 0);
    EXPECT_EQ(testing_support::answeredSeq(testing_support::askLan(port, pollRequest(seq))), seq);

    OrvaneScadaRunner& opened = OrvaneScadaRunner::open(*document, state, *connections, options);
    ASSERT_NE(opened.lan(), nullptr);
    EXPECT_EQ(opened.lan()->hub().scada(), opened.server());
    EXPECT_EQ(opened.lan()->port(), port) << "the viewers keep their address";
    EXPECT_FALSE(opened.lanNotice());
    // The viewer's next poll reaches the runner's server, whose load its acknowledgement of
    // the old server's messages does not drop; the numbers go on from there.
    const std::string answer = testing_support::askLan(port, pollRequest(seq));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
    EXPECT_NE(answer.find(R"("t":"load")"), std::string::npos) << answer;
    const std::int64_t next = testing_support::answeredSeq(answer);
    EXPECT_GT(next, seq);
    EXPECT_EQ(testing_support::answeredSeq(testing_support::askLan(port, pollRequest(next))), next)
        << "acknowledged, nothing more";
}

/// A listener of the test's own on a loopback port, which nobody talks to.
class HeldPort {
public:
    // Does not throw: a failed socket, bind or listen just leaves held() false, as when another
    // process has the port. Port and address go in network byte order.
    explicit HeldPort(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_held = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(m_fd, 1) == 0;
    }
    ~HeldPort() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

TEST_F(OrvaneScadaRunnerTest, ATakenPortMovesTheViewersAndTheWindowSaysWhere) {
    open(settingsText(true));
    // The window shares on the loopback of the other protocol, so that the test can hold the
    // same port number on 127.0.0.1, where the runner's server then wants it. Tests running
    // beside this one may hold that number on 127.0.0.1 already: then the window shares again.
    std::uint16_t port = 0;
    std::optional<HeldPort> taken;
    // Each round shares on a port the system picks and then tries to hold that number on
    // 127.0.0.1. The loop runs at least once, so `taken` is filled when it ends, and after 50
    // rounds without luck the assertion below fails.
    for (int attempt = 0; attempt < 50 && !(taken && taken->held()); ++attempt) {
        // Ends the sharing of the round before, so that the next start can get another port
        // number.
        OrvaneLanServer::stop(*document);
        try {
            port = OrvaneLanServer::start(*document, state, *connections, QStringLiteral("::1"))
                       .port();
        } catch (const std::exception&) {
            GTEST_SKIP() << "no IPv6 loopback here";
        }
        // emplace destroys the previous HeldPort first, which closes its socket.
        taken.emplace(port);
    }
    ASSERT_TRUE(taken->held());

    OrvaneScadaRunner& opened = OrvaneScadaRunner::open(*document, state, *connections, options);
    ASSERT_NE(opened.lan(), nullptr);
    const std::uint16_t moved = opened.lan()->port();
    EXPECT_NE(moved, 0);
    EXPECT_NE(moved, port);
    // A moved port is a notice and not an error: lanError() is kept for a server that does not
    // listen at all.
    EXPECT_FALSE(opened.lanError()) << "the server runs, on another port";
    ASSERT_TRUE(opened.lanNotice());
    // The notice names both ends of the move, the old port the viewers still have and the new
    // address they need.
    EXPECT_TRUE(opened.lanNotice()->contains(QStringLiteral("port %1").arg(port)));
    EXPECT_TRUE(opened.lanNotice()->contains(opened.lan()->urls().front()));
    const auto* shown = opened.window()->findChild<QLabel*>(QStringLiteral("lanNotice"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), *opened.lanNotice());
    // isVisibleTo asks whether the label would show along with the window, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(shown->isVisibleTo(opened.window()));
    EXPECT_TRUE(testing_support::askLan(moved, pollRequest(0)).starts_with("HTTP/1.1 200 OK"));
}

TEST_F(OrvaneScadaRunnerTest, ALanServerThatCannotListenLeavesTheServerRunningWithoutViewers) {
    options.lanAddress = QStringLiteral("192.0.2.1"); // no address of this computer
    open(settingsText(true));
    make().start();
    ASSERT_TRUE(runner->lanError());
    EXPECT_TRUE(
        runner->lanError()->startsWith(QString::fromUtf8("Server v místní síti se nespustil: ")))
        << runner->lanError()->toStdString();
    // Longer than the fixed prefix, so the reason for the failure follows it.
    EXPECT_GT(runner->lanError()->size(),
              QString::fromUtf8("Server v místní síti se nespustil: ").size());
    EXPECT_EQ(runner->lan(), nullptr);
    EXPECT_EQ(OrvaneLanServer::running(*document), nullptr);
    // The failed LAN part does not stop the rest: the first tick has run, the next ones are due
    // and the host has its source.
    EXPECT_TRUE(runner->isTicking());
    EXPECT_EQ(runner->revision(), 1);
    EXPECT_TRUE(host().source()) << "the SCADA server is fed all the same";
}

TEST_F(OrvaneScadaRunnerTest, ALoginLaunchStartsOnceWhateverTheSetting) {
    open(settingsText(false));
    // The path is spelled with "./", so it differs as text from the document's own path and is
    // only found by comparing the files they name. The settings say autoStart false, which leaves
    // the login launch as the sole reason to start.
    OrvaneScadaRunner::pendingLoginProject() = QDir(folder.path()).filePath("./linka.jzt");
    EXPECT_TRUE(OrvaneScadaRunner::autoStart(*document, state, *connections));
    EXPECT_FALSE(OrvaneScadaRunner::pendingLoginProject()) << "the launch is used up";
    // autoStart only answers whether a start is coming; the runner appears later, once events are
    // processed. It takes no options, so the test's clocks and masters are not in use here.
    ASSERT_TRUE(eventually([&] { return OrvaneScadaRunner::running(*document) != nullptr; }));
    OrvaneScadaRunner::stop(*document);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A second opening with autoStart off starts nothing; one with autoStart on does.
    EXPECT_FALSE(OrvaneScadaRunner::autoStart(*document, state, *connections));
    OrvaneScadaRunner::pendingLoginProject() = path("jiny.jzt");
    EXPECT_FALSE(OrvaneScadaRunner::autoStart(*document, state, *connections));
    EXPECT_TRUE(OrvaneScadaRunner::pendingLoginProject()) << "another project's launch waits";
    // The pending project is shared by the whole process, so a value left here would reach later
    // tests.
    OrvaneScadaRunner::pendingLoginProject().reset();
    open(R"({"scada":{"autoStart":true}})");
    EXPECT_TRUE(OrvaneScadaRunner::autoStart(*document, state, *connections));
    ASSERT_TRUE(eventually([&] { return OrvaneScadaRunner::running(*document) != nullptr; }));
}

} // namespace
} // namespace tarvik
