/*
 * Runs a LogoMonitorController against a LOGO! server on this computer and checks its stored
 * settings, status text and state. The recording factory keeps the requests made by the
 * controller, so a test can compare the stored address with the one sent. Tests that connect set
 * host and port first, call toggle to start, wait with eventually for a state to arrive, and call
 * toggle again to stop. The settings store outlives the controllers built on it, and the tests of
 * the stored watch list rely on that.
 */
#include "connection/LogoMonitorController.h"

#include "ConnectionTestSupport.h"
#include "comm/LogoTestServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

class LogoMonitorControllerTest : public testing::Test {
protected:
    // Builds the controller on the first call and returns the same one afterwards, so a test can
    // put values into the store before a controller exists.
    LogoMonitorController& controller() {
        if (!m_controller) {
            m_controller =
                std::make_unique<LogoMonitorController>(m_settings.store, m_factory.factory());
        }
        return *m_controller;
    }
    bool connected() {
        return eventually([this] { return controller().state().connected; });
    }

    connection_test::TemporarySettings m_settings;
    connection_test::RecordingFactory m_factory;
    // The connected status text shows two of these arguments again: 0x0102 as TSAP 01.02 and 240
    // as the PDU size.
    LogoTestServer m_server{0, {0x0102}, 240};
    // Declared last, so it is destroyed first, while the server, the factory and the settings
    // still exist.
    std::unique_ptr<LogoMonitorController> m_controller;
};

TEST_F(LogoMonitorControllerTest, StartsFromNothingStored) {
    EXPECT_EQ(controller().host(), QStringLiteral("192.168.0.3"));
    EXPECT_EQ(controller().port(), 102);
    EXPECT_TRUE(controller().watch().empty());
    EXPECT_FALSE(controller().running());
    EXPECT_EQ(controller().statusText(), QStringLiteral("Odpojeno"));
    // Reading the default address does not write it: the key is still absent after host() has
    // returned 192.168.0.3.
    EXPECT_FALSE(m_settings.store.value("LogoHost"));
}

TEST_F(LogoMonitorControllerTest, StoresTheHostAsTypedAndConnectsWithoutBlanks) {
    // A stored empty text differs from a missing key; only the missing key gives the default
    // address.
    m_settings.store.set("LogoHost", std::string(""));
    EXPECT_EQ(controller().host(), QString()) << "a stored empty text stays empty";

    controller().setHost(QStringLiteral(" \t127.0.0.1 "));
    controller().setPort(m_server.port());
    EXPECT_EQ(m_settings.store.stringValue("LogoHost"), " \t127.0.0.1 ");
    controller().toggle();
    EXPECT_TRUE(controller().running());
    // Of the two blanks after "k", one belongs to the message and one to the typed host. The
    // request checked below carries the address without them.
    EXPECT_EQ(controller().statusText(), QStringLiteral("Připojuji k  \t127.0.0.1 …"));
    ASSERT_TRUE(connected());
    ASSERT_EQ(m_factory.requests().size(), 1u);
    const LogoMonitorRequest request = m_factory.requests()[0];
    EXPECT_EQ(request.host, "127.0.0.1");
    EXPECT_EQ(request.interval, std::chrono::milliseconds(250));
    EXPECT_EQ(request.tsaps, LogoMonitor::defaultTsaps());
    EXPECT_EQ(request.map.areas.size(), LogoMap::logo8().areas.size());

    ASSERT_TRUE(eventually([this] { return controller().state().reads >= 2; }));
    // The read time and the read count differ from run to run, so the pattern takes any digits
    // there. The rest is fixed, including the blanks typed around the host.
    static const QRegularExpression connectedForm(
        QStringLiteral("^Připojeno k  \t127\\.0\\.0\\.1  · TSAP 01\\.00 / 01\\.02 · PDU 240 B "
                       "· čtení \\d+ ms · \\d+×$"));
    EXPECT_TRUE(connectedForm.match(controller().statusText()).hasMatch())
        << controller().statusText().toStdString();
}

TEST_F(LogoMonitorControllerTest, DropsTheLateStatesOfAStoppedMonitor) {
    m_server.setBit(1024, 0, true);
    controller().setHost(QStringLiteral("127.0.0.1"));
    controller().setPort(m_server.port());
    controller().toggle();
    ASSERT_TRUE(connected());
    controller().toggle();
    // A copy taken right after stopping, to compare the read count with after the wait.
    const LogoMonitor::State after = controller().state();
    EXPECT_FALSE(after.connected);
    EXPECT_EQ(after.values.at("I")[0], 1) << "the values stay, only the connection is gone";
    // Keeps the event loop running longer than the 250 ms poll interval, so a state still on its
    // way would arrive and show up in the read count.
    QTest::qWait(400);
    EXPECT_EQ(controller().state().reads, after.reads);
    EXPECT_FALSE(controller().state().connected);
    EXPECT_EQ(controller().statusText(), QStringLiteral("Odpojeno"));

    // A new connection starts from an empty state, not from the old values.
    controller().toggle();
    EXPECT_TRUE(controller().state().values.empty());
    EXPECT_EQ(controller().statusText(), QStringLiteral("Připojuji k 127.0.0.1…"));
    EXPECT_EQ(m_factory.requests().size(), 2u);
    controller().toggle();
}

TEST_F(LogoMonitorControllerTest, ShowsTheMonitorsErrorWhileFailing) {
    controller().setHost(QStringLiteral("127.0.0.1"));
    // Taken while the server still listens. Once it has stopped, the attempt to connect to this
    // port ends in an error.
    const std::uint16_t closed = m_server.port();
    m_server.stop();
    controller().setPort(closed);
    controller().toggle();
    ASSERT_TRUE(eventually([this] { return controller().state().error.has_value(); }));
    // An error does not end the run; running() stays true until the next toggle.
    EXPECT_TRUE(controller().running());
    EXPECT_EQ(controller().statusText(),
              QStringLiteral("Nepřipojeno – Tarvik to zkouší znovu, Odpojit pokusy zastaví.\n") +
                  QString::fromStdString(*controller().state().error))
        << "the button still reads Odpojit: the first line says why";
    controller().toggle();
    EXPECT_EQ(controller().statusText(), QStringLiteral("Odpojeno"));
}

TEST_F(LogoMonitorControllerTest, WatchListReachesTheMonitorAndOutlivesTheController) {
    // A negative number shows that a word is read as signed: the same 16 bits read as unsigned
    // would give 64302.
    m_server.setWord(12, -1234);
    controller().setHost(QStringLiteral("127.0.0.1"));
    controller().setPort(m_server.port());
    controller().toggle();
    ASSERT_TRUE(connected());
    const LogoWatchItem item = LogoWatchItem::make("čas", 12, 0, LogoWatchItem::Format::Word);
    // Set while the monitor is already connected, so the new list has to reach a running monitor.
    controller().setWatch({item});
    ASSERT_TRUE(eventually([&] { return controller().state().watch.contains(item.id); }));
    EXPECT_EQ(controller().state().watch.at(item.id), "-1234");
    controller().toggle();

    // A second controller on the same store gets the item from the settings alone.
    LogoMonitorController again(m_settings.store, m_factory.factory());
    ASSERT_EQ(again.watch().size(), 1u);
    EXPECT_EQ(again.watch()[0], item);
}

TEST_F(LogoMonitorControllerTest, StoredWatchListWithAnIncompleteEntryLoadsEmpty) {
    // One bad entry empties the whole list. The second row holds a complete entry and one without
    // a bit, and 0 items are expected, not 1. The third row fails on its format name, the last one
    // because it is not JSON.
    const struct {
        const char* stored;
        std::size_t items;
    } cases[] = {
        {R"([{"id":"a","name":"x","address":3,"bit":1,"format":"bit"}])", 1},
        {R"([{"id":"a","name":"x","address":3,"bit":1,"format":"bit"},)"
         R"({"id":"b","name":"y","address":4,"format":"byte"}])",
         0},
        {R"([{"id":"a","name":"x","address":3,"bit":1,"format":"half"}])", 0},
        {"not json", 0},
    };
    for (const auto& c : cases) {
        m_settings.store.set("LogoWatch", std::string(c.stored));
        LogoMonitorController loaded(m_settings.store, m_factory.factory());
        EXPECT_EQ(loaded.watch().size(), c.items) << c.stored;
        EXPECT_EQ(m_settings.store.stringValue("LogoWatch"), c.stored) << "loading writes nothing";
    }
}

} // namespace
} // namespace tarvik
