/*
 * Runs a LogoMonitor against servers on the loopback address and judges it by the states it
 * reports. The monitor connects, polls and writes on its own thread, so a test never looks at it
 * directly after an action: Reports collects each state, and waitFor() blocks until one fits.
 * LogoTestServer plays the LOGO! and lets a test set memory and read back what the monitor wrote,
 * while LoopbackServer stands for partners that fail. Reports has to outlive the monitor whose
 * callback points to it, which is why it is declared first.
 */
#include "comm/LogoMonitor.h"

#include "LoopbackServer.h"
#include "comm/LogoTestServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using State = LogoMonitor::State;
using namespace std::chrono_literals;

// Both durations are far below the 3000 ms that waitFor() allows, which leaves room for a failed
// attempt and its retry within one wait.
const LogoMonitor::Timing quick{100ms, 100ms, 500};

// Collects the monitor's reports and waits for one that fits.
class Reports {
public:
    // The callback holds a bare pointer to this object and is called from the monitor's thread, so
    // the list is touched only under the lock.
    LogoMonitor::StateCallback callback() {
        return [this](const State& state) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_states.push_back(state);
            m_changed.notify_all();
        };
    }
    // Searches the stored reports first and then each new one, and gives nullopt when the limit
    // passes. A match moves m_seen just past it: if the third report fits, the next call starts
    // with the fourth. Reports skipped before a match are not looked at again, so waits have to
    // follow the order of events. A call that times out consumes nothing.
    std::optional<State> waitFor(const std::function<bool(const State&)>& fits,
                                 std::chrono::milliseconds limit = 3000ms) {
        std::unique_lock<std::mutex> guard(m_lock);
        std::optional<State> found;
        m_changed.wait_for(guard, limit, [&] {
            for (std::size_t i = m_seen; i < m_states.size(); ++i) {
                if (fits(m_states[i])) {
                    // Copied, because the vector may move its elements once the lock is released.
                    found = m_states[i];
                    m_seen = i + 1;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::size_t count() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_states.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<State> m_states;
    std::size_t m_seen = 0;
};

std::unique_ptr<LogoMonitor> monitorOf(std::uint16_t port) {
    return std::make_unique<LogoMonitor>("127.0.0.1", port, LogoMap::logo8(), 20ms,
                                         LogoMonitor::defaultTsaps(), quick);
}

TEST(LogoMonitorTest, PollsAreasAndWatchEntriesAndReportsAtTheEnd) {
    // The server accepts only the remote TSAP 0x0200, so the monitor has to go on from its first
    // pair to the next one.
    LogoTestServer server(0, {0x0200}, 240);
    server.setBit(1024, 0, true); // I1
    server.setWord(1032, -200);   // AI1
    server.setBit(1064, 1, true); // Q2
    server.setWord(12, 1234);
    const LogoWatchItem word = LogoWatchItem::make("slovo", 12, 0, LogoWatchItem::Format::Word);
    // A float takes four bytes, 1468 to 1471, but the VM ends at 1469. The entry must show its own
    // error text while the word beside it and the connection carry on.
    const LogoWatchItem outside =
        LogoWatchItem::make("mimo", 1468, 0, LogoWatchItem::Format::Float);

    Reports reports;
    auto monitor = monitorOf(server.port());
    monitor->setWatchItems({word, outside});
    monitor->start(reports.callback());
    monitor->start(reports.callback());
    // By the second read both watch entries and all ten areas have been reported at least once.
    const std::optional<State> state = reports.waitFor([](const State& s) { return s.reads >= 2; });
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->connected);
    EXPECT_EQ(state->tsap, (S7Client::Tsap{0x0100, 0x0200})) << "the first pair is refused";
    EXPECT_EQ(state->pdu, 240);
    EXPECT_EQ(state->values.size(), 10u);
    EXPECT_EQ(state->values.at("I")[0], 1);
    EXPECT_EQ(state->values.at("AI")[0], -200);
    EXPECT_EQ(state->values.at("Q")[1], 1);
    EXPECT_EQ(state->watch.at(word.id), "1234");
    EXPECT_EQ(state->watch.at(outside.id), "chyba: VM 1468–1471: adresa mimo rozsah");
    EXPECT_FALSE(state->error);
    EXPECT_TRUE(state->updated);
    EXPECT_EQ(server.clientCount(), 1) << "starting twice runs one poll thread";

    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
    // stop() ends with one more report that is no longer connected, so a display can go on showing
    // the last values.
    const std::optional<State> last = reports.waitFor([](const State& s) { return !s.connected; });
    ASSERT_TRUE(last);
    EXPECT_EQ(last->values.at("AI")[0], -200) << "the final report keeps the values";
    EXPECT_EQ(last->tsap, state->tsap);
}

TEST(LogoMonitorTest, DriveModeWritesTheOutputsAndDropsThemWhenDone) {
    LogoTestServer server(0, {0x0200}, 240);
    // The server lets a client write the outputs only in slave mode.
    server.setSlave(true);
    Reports reports;
    auto monitor = monitorOf(server.port());
    monitor->selectAreas({"Q", "I"});
    monitor->setControl(LogoMonitor::Control{});
    // Outputs count from 1: 1 sets bit 0 and 3 sets bit 2, together 0x05. 9 and 0 are outside the
    // eight of the mask and must leave no trace in it.
    for (const int output : {1, 3, 9, 0}) {
        monitor->setOutput(output, true);
    }
    monitor->start(reports.callback());
    const std::optional<State> driving =
        reports.waitFor([](const State& s) { return s.reads >= 2; });
    ASSERT_TRUE(driving);
    EXPECT_TRUE(driving->controlling);
    EXPECT_EQ(driving->outputsSent, 0x05);
    EXPECT_EQ(server.read(1064, 1), Bytes{0x05});
    EXPECT_EQ(driving->values.size(), 2u) << "only the selected areas are read";

    monitor->setControl(std::nullopt);
    ASSERT_TRUE(reports.waitFor([](const State& s) { return !s.controlling; }));
    // Taken after the report that control has ended, by which time the closing 0 has been written.
    const int writesAfterRelease = server.writes();
    EXPECT_EQ(server.read(1064, 1), Bytes{0x00});
    // Set from the server's side, which does not raise writes(). If the monitor kept sending 0,
    // the value would be gone after the next polls.
    server.write(1064, Bytes{0x07});
    // The next unread report gives the current count; three more reads from there are enough polls
    // for a repeated write to show.
    const int readsNow = reports.waitFor([](const State&) { return true; })->reads;
    ASSERT_TRUE(reports.waitFor([&](const State& s) { return s.reads >= readsNow + 3; }));
    EXPECT_EQ(server.writes(), writesAfterRelease) << "0 is written once";
    EXPECT_EQ(server.read(1064, 1), Bytes{0x07});

    // Control is taken a second time, now with the whole mask at once, and stop() is called while
    // still driving: the last report must show the outputs released.
    monitor->setControl(LogoMonitor::Control{});
    monitor->setOutputs(0x03);
    ASSERT_TRUE(reports.waitFor([](const State& s) { return s.outputsSent == 0x03; }));
    monitor->stop();
    const std::optional<State> last = reports.waitFor([](const State& s) { return !s.connected; });
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->controlling);
    EXPECT_EQ(last->outputsSent, 0);
    monitor.reset();
    EXPECT_EQ(server.read(1064, 1), Bytes{0x00});
}

TEST(LogoMonitorTest, ConnectFailuresAreDescribedAndRetried) {
    std::uint16_t refusing = 0;
    {
        // Opened only to learn a port number. When the scope ends nobody listens there, and a
        // connection is refused.
        testing_support::LoopbackServer closed([](int) {});
        refusing = closed.port();
    }
    // Accepts the connection, but its handler returns without answering, so the monitor sees it
    // end at once.
    testing_support::LoopbackServer hangsUp([](int) {});
    const struct {
        std::uint16_t port;
        const char* begins;
    } cases[] = {
        {refusing, "LOGO! odpovídá, ale přístup přes S7 (port 102) má zavřený."},
        {hangsUp.port(), "LOGO! spojení přijalo a hned ukončilo: v režimu Slave bere jen jedno"},
    };
    for (const auto& c : cases) {
        Reports reports;
        auto monitor = monitorOf(c.port);
        monitor->start(reports.callback());
        const auto failed = [&](const State& s) {
            // rfind() with position 0 looks only at the start, so this asks whether the text
            // begins with c.begins.
            return !s.connected && s.error && s.error->rfind(c.begins, 0) == 0;
        };
        ASSERT_TRUE(reports.waitFor(failed)) << c.begins;
        // The first match has been consumed, so this one is a later report and proves a second
        // attempt.
        ASSERT_TRUE(reports.waitFor(failed)) << "retried after the pause";
        monitor.reset();
    }
}

TEST(LogoMonitorTest, ReconnectsAfterACablePullWithThePairThatWorked) {
    Reports reports;
    std::uint16_t port = 0;
    std::unique_ptr<LogoMonitor> monitor;
    int readsBefore = 0;
    {
        // The end of this scope destroys the server and cuts the running connection; the port
        // number is kept so that a new server can take its place.
        LogoTestServer server(0, {0x0200}, 240);
        port = server.port();
        monitor = monitorOf(port);
        monitor->start(reports.callback());
        readsBefore = reports.waitFor([](const State& s) { return s.reads >= 2; })->reads;
    }
    const std::optional<State> down =
        reports.waitFor([](const State& s) { return !s.connected && s.error; });
    ASSERT_TRUE(down);
    // The new LOGO! would also take the first pair of the list, but only the one that worked
    // is tried again.
    LogoTestServer again(port, {0x0102, 0x0200}, 240);
    // The search continues behind the failure report, so a connected state from before the cut
    // cannot match.
    const std::optional<State> back = reports.waitFor([](const State& s) { return s.connected; });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tsap, (S7Client::Tsap{0x0100, 0x0200}));
    // The read count goes on across the reconnection instead of starting again at 0.
    EXPECT_GT(back->reads, readsBefore);
    monitor.reset();
}

TEST(LogoMonitorTest, DescribeTurnsSocketTextsIntoAdvice) {
    // A time-out keeps its text and gets advice added; an unknown text passes unchanged. A refused
    // or ended connection has its text replaced by a new one.
    EXPECT_EQ(LogoMonitor::describe("Síťová chyba: 10.0.0.2:102 neodpovídá"),
              "Síťová chyba: 10.0.0.2:102 neodpovídá – zkontroluj kabel a že je počítač ve "
              "stejné síti jako LOGO! (např. 192.168.0.x).");
    EXPECT_EQ(LogoMonitor::describe("jiná chyba"), "jiná chyba");
    const std::string refused = LogoMonitor::describe("x odmítl spojení");
    EXPECT_EQ(refused.rfind("LOGO! odpovídá, ale", 0), 0u);
    EXPECT_NE(refused.find("adresu tohoto počítače)"), std::string::npos) << refused;
    const std::string closed = LogoMonitor::describe("x ukončila spojení");
    EXPECT_NE(closed.find("jiný počítač)"), std::string::npos) << closed;
    // The program runs on a Linux computer: no advice names another kind of machine.
    for (const std::string& advice : {refused, closed}) {
        EXPECT_EQ(advice.find("Mac"), std::string::npos) << advice;
    }
}

} // namespace
} // namespace tarvik
