/*
 * Tests driving a LOGO! from a program simulated on the computer: inputs are read from the device
 * into the simulation, and the simulated outputs are written back to it. The fixture builds a
 * small project, redirects connections to a local test server and gives the controller a clock
 * that moves only when a test moves it. Some tests go through the server's memory from end to end.
 * Others stop the server and pass hand-made states to the controller, which makes timing and odd
 * values exact. The last test covers the line format of the self-check report.
 */
#include "connection/LogoDriveController.h"

#include "ConnectionTestSupport.h"
#include "comm/CommProfile.h"
#include "comm/LogoTestServer.h"
#include "connection/LogoDriveSelfCheck.h"
#include "core/comm/LogoProjectFixture.h"
#include "simulation/SimulationController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sstream>

namespace tarvik {
namespace {

using connection_test::eventually;
using State = LogoMonitor::State;
using namespace std::chrono_literals;

/// A LOGO! program: I1 switches Q1 through a wire, the other blocks only show their signals.
class LogoDriveTest : public ::testing::Test {
protected:
    LogoDriveTest() {
        inputs = logo.add("8xDI", "Vstupy");
        analog = logo.add("8xAI", "Analog");
        outputs = logo.add("8xDO", "Vystupy");
        // This is the only wire, so Q1 is the one output that can react to an input, and it does
        // so through I1 alone.
        logo.wire(inputs, logo.pin(inputs, "DI0", true), outputs, logo.pin(outputs, "DO0", false));
        CommProfile unit = CommProfile::logo8("127.0.0.1");
        unit.write(logo.project);
        server.setSlave(true);
        // Connections go to the test server's own port whatever host is asked for, while the
        // factory records the request for the tests to inspect.
        factory.redirectTo(server.port());
    }
    // Ends the drive while the simulation, the factory and the server still exist.
    ~LogoDriveTest() override { drive.stop(); }

    // Empty while no simulator exists, so a test can poll with it right after the start.
    std::optional<PinState> simulated(const QvnModule& module, const char* label) {
        const std::shared_ptr<Simulator>& simulator = simulation.simulator();
        return simulator ? simulator->outputValue(module.id(), logo.pin(module, label, true))
                         : std::nullopt;
    }
    // Reads the output byte from the server's memory, which shows what was really written and not
    // what the controller believes it sent.
    bool qByte(std::uint8_t expected) {
        return eventually(
            [&] { return server.read(1064, 1) == std::vector<std::uint8_t>{expected}; });
    }
    // Builds the state of a working connection: q is what the device reports, one entry per
    // output, and sent is what was written, one bit per output with Q1 lowest. So {1, 0, 1, 0}
    // agrees with 0x05.
    static State connectedState(std::vector<int> q, std::uint8_t sent) {
        State state;
        state.connected = true;
        state.controlling = true;
        state.values["Q"] = std::move(q);
        state.outputsSent = sent;
        return state;
    }

    testing_support::LogoProject logo;
    QvnModule inputs;
    QvnModule analog;
    QvnModule outputs;
    LogoTestServer server{0, {0x0102}, 240};
    connection_test::TemporarySettings settings;
    connection_test::RecordingFactory factory;
    // Read through the lambda given to the controller on each call, so adding to it makes time
    // pass without waiting.
    std::chrono::steady_clock::time_point now{std::chrono::hours(10)};
    SimulationController simulation;
    // Must stay below settings, factory and now: members are built in order of declaration, and
    // this one uses the first two at once.
    LogoDriveController drive{settings.store, factory.factory(), [this] { return now; }};
};

TEST_F(LogoDriveTest, InputsReachTheProgramAndItsOutputsSwitchTheLogo) {
    for (int i = 0; i < 8; ++i) {
        server.setBit(1024, i, i % 2 == 0); // I1, I3, I5, I7
    }
    // Analog inputs are words, two bytes apart: AI1 is at 1032 and AI4 at 1032 + 3 * 2 = 1038. The
    // negative value shows that the sign survives.
    server.setWord(1032, 734); // AI1
    server.setWord(1038, -5);  // AI4
    drive.start(logo.project, simulation);
    EXPECT_TRUE(drive.active());
    EXPECT_EQ(simulation.status(), SimulationController::Status::running);
    ASSERT_EQ(factory.requests().size(), 1u);
    EXPECT_EQ(factory.requests()[0].host, "127.0.0.1") << "a LOGO! emulated here on port 102";
    EXPECT_EQ(factory.requests()[0].interval, 100ms);
    EXPECT_EQ(drive.statusText(), QStringLiteral("Řízení LOGO! 127.0.0.1: připojuji…"));

    // Values arrive only after the connection is up and the simulation has run, so the test waits
    // for one of them before reading the rest directly.
    ASSERT_TRUE(eventually([&] {
        const std::optional<PinState> ai4 = simulated(analog, "AI3");
        return ai4 && ai4->value.number() == -5;
    }));
    EXPECT_EQ(simulated(analog, "AI0")->value.number(), 734);
    for (int i = 0; i < 8; ++i) {
        const std::string label = "DI" + std::to_string(i);
        EXPECT_EQ(simulated(inputs, label.c_str())->value.isTrue(), i % 2 == 0) << label;
    }
    EXPECT_TRUE(drive.monitor());
    ASSERT_TRUE(qByte(0x01)) << "DO0 follows I1 and switches Q1";
    EXPECT_EQ(drive.statusText(),
              QStringLiteral("Řízení LOGO! 127.0.0.1 – program běží v Tarviku, LOGO! dává "
                             "vstupy a spíná výstupy"));
    // Switching I1 off has to travel the whole way: server, simulation, wire, output and back to
    // the server.
    server.setBit(1024, 0, false);
    EXPECT_TRUE(qByte(0x00));

    // A second start changes nothing.
    drive.start(logo.project, simulation);
    EXPECT_EQ(factory.requests().size(), 1u);

    // Pausing keeps the drive; stopping the simulation ends it with the outputs off.
    server.setBit(1024, 0, true);
    ASSERT_TRUE(qByte(0x01));
    simulation.pause();
    // Longer than the 100 ms polling interval, so a drive that wrongly ended on pause would have
    // had time to do so.
    QTest::qWait(120);
    EXPECT_TRUE(drive.active());
    // The drive is not stopped directly; it has to notice that the simulation ended. I1 is still
    // on, so the outputs go off because of the stop and not because of the program.
    simulation.stop();
    ASSERT_TRUE(eventually([&] { return !drive.active(); }));
    EXPECT_EQ(drive.monitor(), nullptr);
    EXPECT_TRUE(qByte(0x00)) << "Q1–Q4 go off";
    EXPECT_TRUE(drive.statusText().startsWith(QStringLiteral("Řízení LOGO! 127.0.0.1")))
        << "the status still reads the last state";
}

TEST_F(LogoDriveTest, HostRuleKeepsOnlyAnEmulatedLogoOnThisComputer) {
    // The unit's own host is used unless it is empty, or is this computer on a port other than
    // 102. In those cases the stored host takes over, and without one the default address does.
    const struct {
        std::string host;
        int port;
        std::optional<std::string> stored;
        std::string driven;
    } cases[] = {
        {"127.0.0.1", 102, "10.1.1.1", "127.0.0.1"},    {"127.0.0.1", 59, "10.1.1.1", "10.1.1.1"},
        {"127.0.0.1", 59, std::nullopt, "192.168.0.3"}, {"", 102, std::nullopt, "192.168.0.3"},
        {"10.0.0.9", 59, "10.1.1.1", "10.0.0.9"},
    };
    for (const auto& c : cases) {
        CommProfile unit = CommProfile::logo8(c.host);
        unit.port = c.port;
        unit.write(logo.project);
        if (c.stored) {
            settings.store.set("LogoHost", *c.stored);
        } else {
            // The store is shared by all the cases, so a host left from an earlier one would hide
            // the default.
            settings.store.remove("LogoHost");
        }
        drive.start(logo.project, simulation);
        EXPECT_EQ(factory.requests().back().host, c.driven) << c.host << ":" << c.port;
        EXPECT_EQ(drive.host(), QString::fromStdString(c.driven));
        // Needed between cases, since a start while the drive is active makes no new request.
        // Stopping the drive also stops the simulation.
        drive.stop();
        EXPECT_EQ(simulation.status(), SimulationController::Status::stopped);
    }
    QSignalSpy activeSpy(&drive, &LogoDriveController::activeChanged);
    drive.stop();
    EXPECT_EQ(activeSpy.count(), 0) << "stopping while off changes nothing";
}

TEST_F(LogoDriveTest, WarnsWhenOutputsDoNotFollowOrAreRefused) {
    // With no server to read from, no live values can mix with the states passed in by hand below.
    server.stop();
    factory.setTiming({10s, 10s, 500});
    drive.start(logo.project, simulation);
    // The failed connection reports its own state first; waiting for it keeps it from arriving
    // later and replacing an applied one.
    ASSERT_TRUE(eventually([&] { return drive.state().error.has_value(); }));
    EXPECT_TRUE(drive.statusText().startsWith(QStringLiteral("Řízení LOGO! 127.0.0.1: ")));

    const QString slave = QStringLiteral(
        "výstupy Q1–Q4 nereagují – je LOGO! v režimu Slave a má jako IP mastera tento počítač?");
    drive.applyState(connectedState({1, 0, 1, 0}, 0x05));
    now += 10s;
    drive.applyState(connectedState({1, 0, 1, 0}, 0x05));
    EXPECT_EQ(drive.warning(), std::nullopt) << "equal for any time";

    // Q1 was sent as on but reads off, and the time of disagreement counts from this state. At
    // exactly 1500 ms there is no warning yet, at 1501 ms there is.
    drive.applyState(connectedState({0, 0, 0, 0}, 0x01));
    now += 1500ms;
    drive.applyState(connectedState({0, 0, 0, 0}, 0x01));
    EXPECT_EQ(drive.warning(), std::nullopt) << "1.5 s is not yet too long";
    now += 1ms;
    drive.applyState(connectedState({0, 0, 0, 0}, 0x01));
    EXPECT_EQ(drive.warning(), slave);
    EXPECT_EQ(drive.statusText(), QStringLiteral("Řízení LOGO! 127.0.0.1: \u26A0\uFE0E ") + slave);
    // Two entries cannot be compared with Q1–Q4, so such a state must neither clear the warning
    // nor count as agreement.
    drive.applyState(connectedState({0, 0}, 0x01));
    EXPECT_EQ(drive.warning(), slave) << "too few outputs tell nothing";
    drive.applyState(connectedState({1, 0, 0, 0, 0, 0}, 0x01));
    EXPECT_EQ(drive.warning(), std::nullopt);

    State refused = connectedState({0, 0, 0, 0}, 0x01);
    // A refused write warns at once: the clock is not moved here, unlike for outputs that fail to
    // follow.
    refused.writeError = "přístup odepřen";
    drive.applyState(refused);
    EXPECT_EQ(drive.warning(),
              QStringLiteral("LOGO! odmítá zápis výstupů (přístup odepřen) – je v režimu Slave? "
                             "(Network ▸ Set M/S Mode ▸ Slave)"));
    drive.applyState(connectedState({1, 0, 0, 0}, 0x01));
    EXPECT_EQ(drive.warning(), std::nullopt) << "matching outputs clear the refusal";
}

TEST_F(LogoDriveTest, AnalogValuesBeyondSixteenBitsAreClamped) {
    server.stop();
    factory.setTiming({10s, 10s, 500});
    drive.start(logo.project, simulation);
    ASSERT_TRUE(eventually([&] { return drive.state().error.has_value(); }));
    State state = connectedState({0, 0, 0, 0}, 0);
    // The simulated analog inputs hold signed 16-bit values, so 40000 becomes 32767 and -40000
    // becomes -32768 instead of wrapping round to the opposite sign.
    state.values["AI"] = {40000, -40000, 12};
    // Only three entries are given, so DI3 has no value to take and must stay off, just as AI3
    // stays at 0.
    state.values["I"] = {1, 0, 1};
    drive.applyState(state);
    ASSERT_TRUE(eventually([&] {
        const std::optional<PinState> ai1 = simulated(analog, "AI0");
        return ai1 && ai1->value.number() == 32767;
    }));
    EXPECT_EQ(simulated(analog, "AI1")->value.number(), -32768);
    EXPECT_EQ(simulated(analog, "AI2")->value.number(), 12);
    EXPECT_EQ(simulated(analog, "AI3")->value.number(), 0) << "a missing entry writes nothing";
    EXPECT_TRUE(simulated(inputs, "DI2")->value.isTrue());
    EXPECT_FALSE(simulated(inputs, "DI3")->value.isTrue());
}

// The function returns the result it was given, so a caller can combine checks. "OK" is padded to
// the width of "FAIL" so that the names line up.
TEST(LogoDriveSelfCheckTest, WritesOneLinePerCheck) {
    std::ostringstream out;
    EXPECT_TRUE(reportDriveCheck(out, "vstupy", true));
    EXPECT_FALSE(reportDriveCheck(out, "výstupy", false));
    EXPECT_EQ(out.str(), "OK   vstupy\nFAIL výstupy\n");
}

} // namespace
} // namespace tarvik
