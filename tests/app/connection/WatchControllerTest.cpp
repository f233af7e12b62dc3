// The compiler's headers name a member `emit`: they come before any Qt header.
#include "core/compiler/RecordFixture.h"

#include "connection/WatchController.h"

#include "ConnectionTestSupport.h"
#include "comm/LogoTestServer.h"
#include "core/comm/LogoProjectFixture.h"
#include "core/comm/PseudoTerminalBoard.h"
#include "project/XmlNode.h"
#include "shell/ProgramCompile.h"
#include "simulator/FakePlc.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace tarvik {
namespace {

using connection_test::eventually;
using testing::moduleXml;
using testing::pinGroup;

/// The real master of a watch, which the test can silence and whose end it sees.
class SwitchableMaster : public QbnMaster {
public:
    // The flags are shared with the fixture, which still reads gone after this object has been
    // destroyed. Being atomic, they may be set and read from different threads.
    SwitchableMaster(std::unique_ptr<QbnMaster> inner, std::shared_ptr<std::atomic<bool>> silent,
                     std::shared_ptr<std::atomic<bool>> gone)
        : m_inner(std::move(inner)), m_silent(std::move(silent)), m_gone(std::move(gone)) {}
    // The body runs before the members are destroyed, so the flag turns true just ahead of the
    // inner master's own destruction.
    ~SwitchableMaster() override { *m_gone = true; }

    std::uint8_t plcAddress() const override { return m_inner->plcAddress(); }
    std::uint8_t ownAddress() const override { return m_inner->ownAddress(); }
    // Silence looks like a missing answer but returns at once, without waiting for the timeout.
    // The flag is read only on entry, so an exchange already handed to the inner master finishes
    // normally.
    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int retries) override {
        if (*m_silent) {
            return std::nullopt;
        }
        return m_inner->exchange(request, retries);
    }

private:
    std::unique_ptr<QbnMaster> m_inner;
    std::shared_ptr<std::atomic<bool>> m_silent;
    std::shared_ptr<std::atomic<bool>> m_gone;
};

/// A project with an IntVar (1) and a BoolVar (2) whose unit is the board on loopback UDP.
class BoardWatchTest : public ::testing::Test {
protected:
    // The profile and the unit are written before compileProject(), so program describes the same
    // project that the tests pass to start(). The body can use board.port() because the members
    // are constructed before it runs.
    BoardWatchTest() {
        const std::string value = pinGroup("OUT", {""});
        project = testing::fixtureProject(
            testing::projectXml(moduleXml(1, "IntVar", value) + moduleXml(2, "BoolVar", value)));
        project.root()->setAttribute("Braxo-P", "PROFILE");
        CommProfile::virtualBoard(board.port(), defaultBoardPassword).write(project);
        program = compileProject(project);
        // A recognisable name that plays no part in a UDP connection; a test looks for it in the
        // unit handed to the opener.
        settings.store.set(WatchController::serialPortKey, std::string("/dev/ttyNONE"));
    }

    // Records the unit and timeout of each call, so units.size() tells how many masters were
    // opened. The flag gone is reset first, because an earlier master may have left it true.
    WatchController::MasterOpener opener() {
        return [this](const CommProfile& unit, int timeoutMs) -> std::unique_ptr<QbnMaster> {
            units.push_back(unit);
            timeouts.push_back(timeoutMs);
            *gone = false;
            return std::make_unique<SwitchableMaster>(unit.makeMaster(std::nullopt, timeoutMs),
                                                      silent, gone);
        };
    }
    // Empty both when nothing is watched and when the pin has no value yet, so tests can poll it
    // right after start().
    std::optional<PinState> shown(std::int64_t module) {
        const LiveValues* values = watch.liveValues();
        return values ? values->outputValue(module, 0) : std::nullopt;
    }
    // Goes straight into the board's memory at the place the compiler gave the module's first
    // output, without passing through the watch. read() uses the same place to see what a toggle
    // really wrote.
    void write(std::int64_t module, SimValue value) {
        board.memory()->write(program.outputs.at(module).at(0), value);
    }
    SimValue read(std::int64_t module) {
        return board.memory()->read(program.outputs.at(module).at(0));
    }

    FakePlc board{0, defaultBoardPassword, 1, "Braxo-P"};
    QvnProject project{XmlNode::make("QVN_PROJ")};
    CompiledProgram program;
    connection_test::TemporarySettings settings;
    std::vector<CommProfile> units;
    std::vector<int> timeouts;
    std::shared_ptr<std::atomic<bool>> silent = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
    // Declared last and so destroyed first, while the vectors and flags its opener uses still
    // exist. The port list is empty, which leaves the store as the source of a serial port.
    WatchController watch{settings.store, opener(), [] { return std::vector<std::string>{}; }};
};

TEST_F(BoardWatchTest, ShowsTheBoardsValuesAndFollowsItsAnswers) {
    write(1, SimValue(std::int16_t{321}));
    watch.start(project);
    ASSERT_TRUE(watch.session());
    EXPECT_TRUE(watch.isWatching());
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(timeouts[0], 500);
    EXPECT_EQ(units[0].serialPort, "/dev/ttyNONE") << "the stored port replaces the project's";
    EXPECT_EQ(watch.status(), QStringLiteral("Sledování 127.0.0.1")) << "a UDP unit names its host";
    // Values arrive with a later poll, not with start(), so the test has to wait for them.
    ASSERT_TRUE(
        eventually([&] { return shown(1) && shown(1)->value == SimValue(std::int16_t{321}); }));

    const std::int64_t before = watch.frame();
    ASSERT_TRUE(eventually([&] { return watch.frame() >= before + 2; })) << "every poll counts";

    // Starting again while watching changes nothing, not even the status.
    QSignalSpy statusSpy(&watch, &WatchController::statusChanged);
    // Created after the first start(), so it counts only what the second one emits.
    QSignalSpy sessionSpy(&watch, &WatchController::sessionChanged);
    const std::shared_ptr<WatchSession> session = watch.session();
    watch.start(project);
    EXPECT_EQ(watch.session(), session);
    EXPECT_EQ(units.size(), 1u);
    EXPECT_EQ(sessionSpy.count(), 0);

    *silent = true;
    ASSERT_TRUE(
        eventually([&] { return watch.status() == QStringLiteral("PLC neodpovídá (127.0.0.1)"); }));
    // The frame number is a count of polls, not of successful reads: it must go on rising while
    // the master is silent.
    const std::int64_t silentFrame = watch.frame();
    ASSERT_TRUE(eventually([&] { return watch.frame() > silentFrame; }))
        << "the frame counts failed polls too";
    EXPECT_EQ(shown(1)->value, SimValue(std::int16_t{321})) << "values read stay";
    *silent = false;
    ASSERT_TRUE(
        eventually([&] { return watch.status() == QStringLiteral("Sledování 127.0.0.1"); }));

    // Stopping drops the live values at once but leaves the last status text in place.
    watch.stop();
    EXPECT_FALSE(watch.isWatching());
    EXPECT_EQ(watch.liveValues(), nullptr);
    EXPECT_EQ(watch.status(), QStringLiteral("Sledování 127.0.0.1")) << "the status stays";
}

TEST_F(BoardWatchTest, ToggleWritesTheOppositeOfABoolVarOnly) {
    watch.start(project);
    // The type passed in decides whether anything is written. Module 1 is an integer: as "IntVar"
    // it keeps its 1, while as "BoolVar" its 0 becomes the integer 1, not a boolean.
    const struct {
        std::int64_t module;
        std::string type;
        SimValue before;
        SimValue after;
    } cases[] = {
        {2, "BoolVar", SimValue(true), SimValue(false)},
        {2, "BoolVar", SimValue(false), SimValue(true)},
        {1, "IntVar", SimValue(std::int16_t{1}), SimValue(std::int16_t{1})},
        {1, "BoolVar", SimValue(std::int16_t{0}), SimValue(std::int16_t{1})},
    };
    for (const auto& c : cases) {
        // Waiting until the watch shows the new value keeps a toggle from starting from the value
        // of the previous case.
        write(c.module, c.before);
        ASSERT_TRUE(
            eventually([&] { return shown(c.module) && shown(c.module)->value == c.before; }));
        watch.toggleBoolVar(c.module, c.type);
        // Where no change is expected, the check below would pass immediately; the pause gives an
        // unwanted write time to reach the board.
        if (c.after == c.before) {
            QTest::qWait(300);
        }
        EXPECT_TRUE(eventually([&] { return read(c.module) == c.after; })) << c.type;
    }
}

TEST_F(BoardWatchTest, PortIsReleasedOnlyAfterTheMasterIsGone) {
    int released = 0;
    // With no watch to wind down, the callback runs inside releasePort() itself.
    watch.releasePort([&] { ++released; });
    EXPECT_EQ(released, 1) << "nothing watched: at once";

    watch.start(project);
    // A counted frame proves that the master has been opened and polling is under way before the
    // port is asked back.
    ASSERT_TRUE(eventually([&] { return watch.frame() >= 1; }));
    *silent = true; // a poll in progress waits for its answers
    QTest::qWait(50);
    // gone is checked inside the callback because that is the moment the caller may take the port.
    // While a watch is winding down the callback comes later, so released is still 1 right after
    // the call.
    watch.releasePort([&] {
        EXPECT_TRUE(*gone);
        ++released;
    });
    EXPECT_FALSE(watch.isWatching()) << "the watch stops at once";
    EXPECT_EQ(released, 1);
    ASSERT_TRUE(eventually([&] { return released == 2; }));
    EXPECT_TRUE(*gone);
}

TEST_F(BoardWatchTest, StopWhenIdleOnlyBumpsTheFrame) {
    QSignalSpy statusSpy(&watch, &WatchController::statusChanged);
    QSignalSpy sessionSpy(&watch, &WatchController::sessionChanged);
    QSignalSpy logoSpy(&watch, &WatchController::logoChanged);
    // A stop counts as a frame even when idle, taking the number from 0 to 1, but no signal is
    // emitted because nothing else changed.
    watch.stop();
    EXPECT_EQ(watch.frame(), 1);
    EXPECT_EQ(statusSpy.count() + sessionSpy.count() + logoSpy.count(), 0);
}

TEST(WatchOpenTest, NoPortAnywhereLeavesTheWatchIdleWithTheError) {
    connection_test::TemporarySettings settings;
    // With no opener, no ports listed and none stored, start() has nothing to open and must report
    // that through the status.
    WatchController watch(settings.store, {}, [] { return std::vector<std::string>{}; });
    QvnProject project = testing::fixtureProject(testing::projectXml(""));
    project.root()->setAttribute("Braxo-P", "PROFILE");
    CommProfile().write(project); // a serial unit
    watch.start(project);
    EXPECT_FALSE(watch.isWatching()) << watch.status().toStdString();
    EXPECT_TRUE(watch.status().startsWith(QStringLiteral("Port "))) << watch.status().toStdString();
}

TEST(WatchSerialTest, WatchesABoardOnTheFirstSerialPort) {
    testing_support::PseudoTerminalBoard board({{510, 1024}, {511, 512}, {512, 512}});
    connection_test::TemporarySettings settings;
    // No opener is passed, so the controller has to make its own master and really talk to the
    // pseudo terminal. The port comes from the list, as neither the store nor the project names
    // one.
    WatchController watch(settings.store, {},
                          [&] { return std::vector<std::string>{board.path()}; });
    const std::string value = pinGroup("OUT", {""});
    QvnProject project =
        testing::fixtureProject(testing::projectXml(moduleXml(1, "IntVar", value)));
    project.root()->setAttribute("Braxo-P", "PROFILE");
    CommProfile unit;
    unit.plcAddress = 5;
    unit.write(project);
    const CompiledProgram program = compileProject(project);
    const VarRef variable = program.outputs.at(1).at(0);
    // The bytes below are placed by the variable's index among the integers, which would be wrong
    // for another kind.
    ASSERT_EQ(variable.kind, VarRef::Kind::integer);
    // Low byte first: 0x2A, 0x00 is the 16-bit value 42 expected below.
    const std::uint8_t answer[] = {0x2A, 0x00};
    board.memory().write(510, static_cast<std::uint32_t>(variable.index), 0, answer);

    watch.start(project);
    ASSERT_TRUE(watch.session()) << watch.status().toStdString();
    EXPECT_EQ(watch.status(), QStringLiteral("Sledování ") + QString::fromStdString(board.path()));
    ASSERT_TRUE(eventually([&] {
        const std::optional<PinState> shown = watch.liveValues()->outputValue(1, 0);
        return shown && shown->value == SimValue(std::int16_t{42});
    }));
    watch.stop();
}

/// A LOGO! project whose first input block shows I1.
class LogoWatchTest : public ::testing::Test {
protected:
    // The watch still asks for port 102, as a test below checks; the factory leads the connection
    // to the test server's port instead.
    LogoWatchTest() {
        inputs = logo.add("8xDI", "vstupy");
        factory.redirectTo(server.port());
    }
    // Created on first use and then kept, so the frame count and the status carry over from one
    // start to the next within a test. The opener and the port list are null: a LOGO! watch has to
    // manage with the monitor factory alone.
    WatchController& watch() {
        if (!m_watch) {
            m_watch = std::make_unique<WatchController>(settings.store, nullptr, nullptr,
                                                        factory.factory());
        }
        return *m_watch;
    }
    void unitHost(const std::string& host) {
        CommProfile unit = CommProfile::logo8(host);
        unit.write(logo.project);
    }

    testing_support::LogoProject logo;
    QvnModule inputs;
    LogoTestServer server{0, {0x0102}, 240};
    connection_test::TemporarySettings settings;
    connection_test::RecordingFactory factory;
    std::unique_ptr<WatchController> m_watch;
};

TEST_F(LogoWatchTest, HostComesFromTheUnitUnlessItIsThisComputer) {
    const struct {
        std::string unit;
        std::optional<std::string> stored;
        std::string watched;
    } cases[] = {
        {"", std::nullopt, "192.168.0.3"},     {"127.0.0.1", std::nullopt, "192.168.0.3"},
        {"127.0.0.1", "10.1.2.3", "10.1.2.3"}, {"", "10.1.2.3", "10.1.2.3"},
        {"10.0.0.9", "10.1.2.3", "10.0.0.9"},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            settings.store.set("LogoHost", *c.stored);
        } else {
            // The store lives through the whole loop, so a host from another case has to be
            // removed explicitly.
            settings.store.remove("LogoHost");
        }
        unitHost(c.unit);
        watch().start(logo.project);
        ASSERT_FALSE(factory.requests().empty());
        const LogoMonitorRequest request = factory.requests().back();
        EXPECT_EQ(request.host, c.watched) << c.unit;
        EXPECT_EQ(request.port, 102);
        EXPECT_EQ(request.interval, std::chrono::milliseconds(250));
        // This status is set by start() itself, before the LOGO! has answered.
        EXPECT_EQ(watch().status(), QString::fromStdString("Připojuji k LOGO! " + c.watched + "…"));
        // Needed before the next case, since starting while already watching would not be expected
        // to make a new request.
        watch().stop();
    }
}

TEST_F(LogoWatchTest, ShowsTheLogosInputsAndDropsAStoppedMonitorsStates) {
    // This bit has to turn up below as a true value on pin DI0.
    server.setBit(1024, 0, true);
    unitHost("127.0.0.1");
    // The unit's loopback host alone would be passed over in favour of the default address; only
    // the stored one makes the watch name 127.0.0.1.
    settings.store.set("LogoHost", std::string("127.0.0.1"));
    watch().start(logo.project);
    EXPECT_TRUE(watch().logo());
    // A LOGO! is watched through logo(); session() stays null, so code handling a running watch
    // must expect either.
    EXPECT_EQ(watch().session(), nullptr);
    const int i1 = logo.pin(inputs, "DI0", true);
    ASSERT_TRUE(eventually([&] {
        const std::optional<PinState> shown = watch().liveValues()->outputValue(inputs.id(), i1);
        return shown && shown->value.isTrue();
    }));
    ASSERT_TRUE(eventually([&] {
        return watch().status() == QStringLiteral("Sledování LOGO! 127.0.0.1 – vstupy a výstupy");
    }));
    watch().toggleBoolVar(inputs.id(), "BoolVar"); // a LOGO! is never written

    watch().stop();
    // Taken after the stop, which counts as a frame itself. The watch that follows is stopped
    // straight away, so its monitor may still have states on the way.
    const std::int64_t stopped = watch().frame();
    watch().start(logo.project);
    const QString connecting = watch().status();
    EXPECT_EQ(connecting, QStringLiteral("Připojuji k LOGO! 127.0.0.1…"));
    watch().stop();
    // Longer than the 250 ms interval, so a late state would have time to arrive and show up as an
    // extra frame or a changed status.
    QTest::qWait(400);
    EXPECT_EQ(watch().frame(), stopped + 1) << "only the second stop counts";
    EXPECT_EQ(watch().status(), connecting);
}

TEST_F(LogoWatchTest, ShowsTheFirstLineOfTheMonitorsError) {
    // Stopped before the watch starts, so the connection fails from the beginning.
    server.stop();
    unitHost("127.0.0.1");
    watch().start(logo.project);
    ASSERT_TRUE(eventually([&] { return watch().status().startsWith(QStringLiteral("LOGO! ")); }));
    EXPECT_TRUE(watch().status().startsWith(QStringLiteral("LOGO! 192.168.0.3: ")))
        << watch().status().toStdString();
    EXPECT_FALSE(watch().status().contains(QLatin1Char('\n')));
    // Unlike a missing serial port, which leaves the watch idle, a failed LOGO! connection does
    // not end it.
    EXPECT_TRUE(watch().isWatching()) << "the monitor keeps trying";
}

} // namespace
} // namespace tarvik
