// The compiler's headers name a member `emit`: they come before any Qt header.
#include "core/compiler/RecordFixture.h"

#include "visualisation/OrvaneStations.h"

#include "AtomicFile.h"
#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "comm/CommError.h"
#include "connection/WatchController.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "simulator/Simulator.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using Clock = OrvaneStations::Clock;
using testing::moduleXml;
using testing::pinGroup;

/// A master whose board never answers.
class SilentMaster : public QbnMaster {
public:
    std::uint8_t plcAddress() const override { return 1; }
    std::uint8_t ownAddress() const override { return 31; }
    // An empty optional stands for a missing answer, so a poll fails without any exception.
    std::optional<QbNet::Frame> exchange(const QbNet::Frame&, int) override { return std::nullopt; }
};

/// A saved document whose visualisation lists station projects of the same folder, a window
/// state, a watch whose masters the test hands out, and a clock the test moves.
class OrvaneStationsTest : public ::testing::Test {
public:
    // Both station files exist before a test opens its document, since loading the list reads them
    // from the same folder.
    OrvaneStationsTest() {
        writeStation("kotel.jzt", "10.0.0.1");
        writeStation("cerpadlo.jzt", "10.0.0.2");
    }
    // This body runs before any member is destroyed, so the simulation ends while the document and
    // the stations are still there.
    ~OrvaneStationsTest() override { state.sim().stop(); }

    /// A station project with an integer variable, a cycle of 10 ms and a UDP unit on `host`.
    void writeStation(const QString& name, const std::string& host, const char* extra = "") {
        // The extra modules go behind the first one, so a test can change or break the program
        // without touching the unit or the cycle.
        QvnProject project = testing::fixtureProject(testing::projectXml(
            moduleXml(1, "IntVar", pinGroup("OUT", {""})) + std::string(extra)));
        project.root()->setAttribute("Braxo-P", "PROFILE");
        // The simulation tests count on these 10 ms: one second of the test's clock makes 100
        // samples.
        project.section("APP_OPTIONS")->setAttribute("10", "CYCLE_DELAY");
        CommProfile unit("Projekt");
        unit.kind = CommProfile::Kind::UdpMaster;
        unit.host = host;
        unit.write(project);
        write(name, project.data(QvnProject::FileFormat::tarvik));
    }
    void write(const QString& name, const std::string& bytes) {
        // The write returns something false on success. A fatal assertion in a helper leaves only
        // the helper, so the test itself would go on after a failure.
        ASSERT_FALSE(AtomicFile::write(path(name).toStdString(), bytes));
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    /// The document saved in the folder with this visualisation text.
    QvnDocument& open(const std::string& visualisation) {
        QvnProject project(QvnProject::newProjectRoot(std::nullopt));
        project.setOrvaneDocument(
            std::vector<std::uint8_t>(visualisation.begin(), visualisation.end()));
        write("dokument.jzt", project.data(QvnProject::FileFormat::tarvik));
        // Opening again replaces the document, while an existing `set` stays bound to the earlier
        // one. A test that opens twice has to reset `set` first.
        document.reset(QvnDocument::open(path("dokument.jzt")));
        return *document;
    }
    void setList(const std::string& visualisation) {
        // The copy must be taken before the change, because it is the state that undo returns to.
        XmlNodePtr before = document->project().root()->copy();
        document->project().setOrvaneDocument(
            std::vector<std::uint8_t>(visualisation.begin(), visualisation.end()));
        document->registerUndo(std::move(before), QStringLiteral("Změna"));
    }
    OrvaneStations& stations() {
        // Created on first use, because the document is null until a test opens one. The clock
        // lambda reads `now` at each call, so moving the field moves the time for a set that
        // already exists. Once the set exists, this no longer touches the document, which lets a
        // test call it after the document is gone.
        if (!set) {
            set = std::make_unique<OrvaneStations>(*document, state, watch, [this] { return now; });
        }
        return *set;
    }
    // Null covers two cases: the id is not among the current stations, or the station is there but
    // has no source.
    std::shared_ptr<OrvaneSource> source(const std::string& id) {
        const auto found = stations().current().find(id);
        return found == stations().current().end() ? nullptr : found->second->source();
    }

    WatchController::MasterOpener opener() {
        return [this](const CommProfile& unit, int) -> std::unique_ptr<QbnMaster> {
            // The host is recorded before the failure below, so `opened` counts attempts and not
            // successes. The retry test depends on that to show that nothing was tried.
            opened.push_back(unit.host);
            // An empty `unreachable` matches no station host, so by default each station gets a
            // silent master.
            if (unit.host == unreachable) {
                throw CommError::host(unit.host);
            }
            return std::make_unique<SilentMaster>();
        };
    }

    // The second station has no name on purpose, for the fallback to its id.
    static constexpr const char* twoStations =
        R"({"stations":[{"id":"kotel","name":"Kotel","file":"kotel.jzt"},)"
        R"({"id":"cerpadlo","file":"cerpadlo.jzt"}]})";

    QTemporaryDir folder;
    std::unique_ptr<QvnDocument> document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    std::vector<std::string> opened;
    std::string unreachable;
    // The opener writes to `opened` and reads `unreachable`, so both are declared before the watch
    // and outlive it.
    WatchController watch{settings.store, opener(), [] { return std::vector<std::string>{}; }};
    // The time moves only when a test adds to it, so pauses and catching up are checked without
    // waiting.
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    // Declared last and so destroyed first, while the document, state and watch it was built on
    // still exist.
    std::unique_ptr<OrvaneStations> set;
};

// A station's name and its source are separate matters: the list alone is enough to load stations,
// but without a simulation or a watch they get no source and nothing steps or polls.
TEST_F(OrvaneStationsTest, AnIdleWindowGivesStationsWithoutSources) {
    open("{}");
    EXPECT_TRUE(stations().refresh().empty());
    EXPECT_FALSE(stations().isStepping());
    EXPECT_EQ(stations().pollCount(), 0u);

    setList(twoStations);
    const OrvaneStations::Map& loaded = stations().refresh();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.at("kotel")->name(), "Kotel");
    EXPECT_EQ(loaded.at("cerpadlo")->name(), "cerpadlo") << "a station without a name shows its id";
    EXPECT_FALSE(source("kotel"));
    EXPECT_FALSE(stations().isStepping());
}

TEST_F(OrvaneStationsTest, RelativeFilesNeedASavedDocument) {
    const std::string absolute = path("kotel.jzt").toStdString();
    // One entry has an absolute path and the other a path relative to the document, so the two
    // loads below differ just by whether the document has a folder.
    const std::string list = R"({"stations":[{"id":"a","file":")" + absolute +
                             R"("},{"id":"r","file":"cerpadlo.jzt"}]})";
    open(list);
    EXPECT_EQ(stations().refresh().size(), 2u) << "the saved document's folder holds both";

    QvnDocument unsaved;
    XmlNodePtr before = unsaved.project().root()->copy();
    unsaved.project().setOrvaneDocument(std::vector<std::uint8_t>(list.begin(), list.end()));
    unsaved.registerUndo(std::move(before), QStringLiteral("Změna"));
    // An unsaved document has no folder to resolve "cerpadlo.jzt" against, so that entry is left
    // out while the absolute one loads: one station instead of two.
    OrvaneStations unsavedSet(unsaved, state, watch);
    const OrvaneStations::Map& loaded = unsavedSet.refresh();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded.contains("a"));
}

TEST_F(OrvaneStationsTest, OnlyAChangedListReloads) {
    open(twoStations);
    // Identity shows whether a station was reloaded. Holding the pointer also keeps the old object
    // alive, so a new station cannot turn up at the same address and pass for it.
    const std::shared_ptr<OrvaneStation> kotel = stations().refresh().at("kotel");
    // A changed project file on disk is not noticed while nothing else changes.
    writeStation("kotel.jzt", "10.0.0.9", moduleXml(2, "IntVar", pinGroup("OUT", {""})).c_str());
    EXPECT_EQ(stations().refresh().at("kotel"), kotel);
    // Another edit of the document that leaves the list as it was keeps the stations too.
    setList(std::string(twoStations).insert(1, R"("pages":[],)"));
    EXPECT_EQ(stations().refresh().at("kotel"), kotel);

    setList(R"({"stations":[{"id":"kotel","name":"Kotel 2","file":"kotel.jzt"},)"
            R"({"id":"cerpadlo","file":"cerpadlo.jzt"}]})");
    const OrvaneStations::Map& renamed = stations().refresh();
    EXPECT_NE(renamed.at("kotel"), kotel) << "a renamed station reloads";
    EXPECT_EQ(renamed.at("kotel")->name(), "Kotel 2");
}

TEST_F(OrvaneStationsTest, StationsSimulateWhileTheWindowDoes) {
    open(twoStations);
    stations().refresh();
    // Starting the simulation does not by itself give the stations sources; the next refresh
    // compares the window's state and creates them.
    state.sim().start(document->project());
    stations().refresh();
    const std::shared_ptr<OrvaneSource> kotel = source("kotel");
    ASSERT_TRUE(kotel);
    EXPECT_EQ(kotel->connection(), OrvaneConnection::simulation());
    EXPECT_TRUE(source("cerpadlo"));
    EXPECT_TRUE(stations().isStepping());

    state.sim().pause();
    stations().refresh();
    // The same pointer proves that the source was kept, not stopped and made anew.
    EXPECT_EQ(source("kotel"), kotel) << "a paused window keeps the stations running";

    state.sim().stop();
    stations().refresh();
    EXPECT_FALSE(source("kotel"));
    EXPECT_FALSE(source("cerpadlo"));
    EXPECT_FALSE(stations().isStepping());
    // The test still holds the source after the station let it go, so it can see that the source
    // was told to stop and was not merely dropped.
    EXPECT_EQ(kotel->connection().kind, OrvaneConnection::Kind::disconnected)
        << "the old source is stopped";
}

TEST_F(OrvaneStationsTest, SimulationsRunInSimulatedTimeAndCatchUp) {
    open(R"({"stations":[{"id":"kotel","file":"kotel.jzt"}]})");
    state.sim().start(document->project());
    stations().refresh();
    const Simulator* sim = stations().simulator("kotel");
    ASSERT_TRUE(sim);
    // One second divided by the 10 ms cycle gives 100 steps, which fits in a single call.
    now += std::chrono::seconds(1);
    stations().stepSimulations();
    EXPECT_EQ(sim->sample(), 100) << "a second of 10 ms cycles";

    // Ten seconds more are a thousand steps: 200 a call until the station has caught up.
    now += std::chrono::seconds(10);
    stations().stepSimulations();
    EXPECT_EQ(sim->sample(), 300);
    // After the first call 800 steps are still owed, which takes four calls of 200. The other six
    // find nothing due, so the count ends at 300 + 800 = 1100 and does not run ahead of the clock.
    for (int call = 0; call < 10; ++call) {
        stations().stepSimulations();
    }
    EXPECT_EQ(sim->sample(), 1100);
}

TEST_F(OrvaneStationsTest, WatchedStationsPollTheirOwnBoards) {
    open(twoStations);
    watch.start(document->project());
    ASSERT_TRUE(watch.session());
    // Starting the watch uses the same opener, so its record is cleared to leave just what the
    // refresh opens for the stations.
    opened.clear();
    stations().refresh();
    EXPECT_EQ(stations().pollCount(), 2u);
    // Sorted because the order in which the boards are opened is not part of what is checked.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    ASSERT_TRUE(source("kotel"));
    // The board never answers: before the session's first poll it waits for an answer, after
    // it the poll says so, whichever the session's thread has reached by now.
    const OrvaneConnection kotelConnection = source("kotel")->connection();
    EXPECT_THAT(kotelConnection,
                ::testing::AnyOf(OrvaneConnection::disconnected("Čekám na první odpověď PLC"),
                                 OrvaneConnection::disconnected("PLC neodpovídá")));

    watch.stop();
    stations().refresh();
    EXPECT_EQ(stations().pollCount(), 0u);
    EXPECT_FALSE(source("kotel"));
}

// A station that fails is tried again on its own after a pause; the others keep their sources
// instead of being restarted ten times a second.
TEST_F(OrvaneStationsTest, AFailingStationAloneIsRetriedAfterThePause) {
    // Each case breaks the second station at a different stage: opening the board, compiling the
    // program, or reading the file. All must end the same way, with no source for that station and
    // an untouched first one.
    const struct Case {
        const char* what;
        std::function<void(OrvaneStationsTest&)> breakIt;
        std::function<void(OrvaneStationsTest&)> mendIt;
    } cases[] = {
        {"a board that cannot be reached",
         [](OrvaneStationsTest& t) { t.unreachable = "10.0.0.2"; },
         [](OrvaneStationsTest& t) { t.unreachable.clear(); }},
        {"a program with errors",
         [](OrvaneStationsTest& t) {
             t.writeStation("cerpadlo.jzt", "10.0.0.2",
                            moduleXml(2, "Servo", pinGroup("IN", {""})).c_str());
         },
         [](OrvaneStationsTest& t) { t.writeStation("cerpadlo.jzt", "10.0.0.2"); }},
        {"a file that is no project",
         [](OrvaneStationsTest& t) { t.write("cerpadlo.jzt", "není projekt"); },
         [](OrvaneStationsTest& t) { t.writeStation("cerpadlo.jzt", "10.0.0.2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set of the previous round is bound to the document that `open` is about to replace,
        // so it goes first.
        set.reset();
        // The fault is in place before the first refresh, so the station fails on its first try
        // and the pause counts from there.
        c.breakIt(*this);
        open(twoStations);
        watch.start(document->project());
        stations().refresh();
        const std::shared_ptr<OrvaneSource> kotel = source("kotel");
        ASSERT_TRUE(kotel);
        EXPECT_FALSE(source("cerpadlo"));

        opened.clear();
        // One second short of the pause. The second added further down makes the elapsed time
        // exactly the pause, which is already enough for a new try.
        now += OrvaneStations::retryPause - std::chrono::seconds(1);
        stations().refresh();
        EXPECT_TRUE(opened.empty()) << "nothing is tried before the pause is over";

        c.mendIt(*this);
        now += std::chrono::seconds(1);
        stations().refresh();
        EXPECT_EQ(opened, std::vector<std::string>{"10.0.0.2"}) << "only the failed one";
        EXPECT_EQ(source("kotel"), kotel);
        EXPECT_TRUE(source("cerpadlo"));
        // The next round starts its own watch, so this one must not stay running.
        watch.stop();
        unreachable.clear();
    }
}

TEST_F(OrvaneStationsTest, AGoneDocumentStopsEverything) {
    open(twoStations);
    state.sim().start(document->project());
    stations().refresh();
    const std::shared_ptr<OrvaneSource> kotel = source("kotel");
    ASSERT_TRUE(kotel);
    // The set outlives its document here. The next step has to notice that and end the simulations
    // instead of using the document.
    document.reset();
    stations().stepSimulations();
    EXPECT_FALSE(stations().isStepping());
    EXPECT_EQ(kotel->connection().kind, OrvaneConnection::Kind::disconnected);
}

TEST_F(OrvaneStationsTest, TheRegistryKeepsOneSetPerDocument) {
    open(twoStations);
    // The same address from two calls means the second call found the registered set and did not
    // build another.
    const OrvaneStations::Map& first = OrvaneStations::stations(*document, state, watch);
    EXPECT_EQ(&OrvaneStations::stations(*document, state, watch), &first);
    EXPECT_TRUE(OrvaneStations::isRegistered(*document));
    OrvaneStations::stop(*document);
    EXPECT_FALSE(OrvaneStations::isRegistered(*document));
    OrvaneStations::stop(*document); // nothing left to stop
}

TEST_F(OrvaneStationsTest, AddingAStationIsOneUndoStep) {
    open("{}");
    // The subfolder has to exist before the station file is written into it.
    std::filesystem::create_directory(path("kotle").toStdString());
    writeStation("kotle/k1.jzt", "10.0.0.1");
    OrvaneStations::addStationFile(*document, path("kotle/k1.jzt"));
    OrvaneStations::addStationFile(*document, path("kotel.jzt"));
    // The name is the file name without its extension, and the path is relative to the document's
    // folder, subfolder included. Starting from an empty visualisation the ids come out as s2 and
    // s3.
    EXPECT_EQ(OrvaneStationList::read(*document->project().orvaneText()),
              (std::map<std::string, OrvaneStationEntry>{{"s2", {"k1", "kotle/k1.jzt"}},
                                                         {"s3", {"kotel", "kotel.jzt"}}}));
    EXPECT_EQ(document->undoStack()->undoText(), QStringLiteral("Přidat stanici"));
    EXPECT_EQ(stations().refresh().size(), 2u) << "the next refresh loads them";

    // One undo takes back the second station alone, so each added file is a step of its own, and
    // the refresh that follows drops it from the loaded stations too.
    document->undoStack()->undo();
    EXPECT_EQ(OrvaneStationList::read(*document->project().orvaneText()).size(), 1u);
    EXPECT_EQ(stations().refresh().size(), 1u);
}

// A file in another folder cannot be named by a path inside the document's folder, so the full
// path is kept as given.
TEST_F(OrvaneStationsTest, AFileOutsideTheFolderIsStoredAbsolute) {
    QTemporaryDir elsewhere;
    open("{}");
    const QString outside = QDir(elsewhere.path()).filePath("jinde.jzt");
    OrvaneStations::addStationFile(*document, outside);
    EXPECT_EQ(OrvaneStationList::read(*document->project().orvaneText()).at("s2").file,
              outside.toStdString());
}

} // namespace
} // namespace tarvik
