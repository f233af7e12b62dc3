#include "comm/LogoTestServer.h"

#include "comm/CommError.h"
#include "comm/S7Client.h"
#include "comm/S7Error.h"
#include "comm/S7Frame.h"
#include "comm/TcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
const S7Client::Tsap pair{0x0100, 0x0200};

std::string s7Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const S7Error& error) {
        return error.message();
    }
    return "(no S7Error)";
}

Bytes receivePacket(TcpSocket& socket) {
    Bytes packet = socket.receive(4);
    const Bytes rest = socket.receive(static_cast<std::size_t>(((packet[2] << 8) | packet[3]) - 4));
    packet.insert(packet.end(), rest.begin(), rest.end());
    return packet;
}

// A raw connection that has passed the connection request.
std::unique_ptr<TcpSocket> rawConnection(const LogoTestServer& server) {
    auto socket = std::make_unique<TcpSocket>("127.0.0.1", server.port(), 2000);
    socket->send(S7Frame::connectRequest(pair.local, pair.remote));
    const Bytes confirm = receivePacket(*socket);
    EXPECT_EQ(confirm.size(), 22u);
    EXPECT_EQ(confirm[5], 0xD0);
    return socket;
}

template <typename Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class LogoServer : public testing::Test {
protected:
    std::unique_ptr<S7Client> client() {
        return std::make_unique<S7Client>("127.0.0.1", m_server.port(), pair, 2000, 480);
    }
    LogoTestServer m_server{0, {0x0200}, 240};
};

TEST_F(LogoServer, UnknownTsapIsClosedWithoutAnswer) {
    EXPECT_EQ(s7Message([&] {
                  S7Client("127.0.0.1", m_server.port(), {0x0100, 0x0300}, 2000, 480);
              }),
              "Síťová chyba: protistrana ukončila spojení");
}

TEST_F(LogoServer, AreasAreAliasesOfTheVM) {
    m_server.write(1024, Bytes{0xA5});
    m_server.write(1464, Bytes{1, 2, 3, 4, 5, 6});
    const auto plc = client();
    EXPECT_EQ(plc->pduLength(), 240);
    const std::vector<Bytes> bytes =
        plc->read({{S7Area::Inputs, 0, 0, 1}, S7ReadItem::vm(1024, 1), S7ReadItem::vm(1464, 6)});
    EXPECT_EQ(bytes, (std::vector<Bytes>{{0xA5}, {0xA5}, {1, 2, 3, 4, 5, 6}}));

    const struct {
        S7ReadItem item;
        const char* message;
    } refused[] = {
        {{S7Area::Db, 2, 0, 1}, "VM 0–0: oblast neexistuje"},
        {S7ReadItem::vm(1465, 10), "VM 1465–1474: adresa mimo rozsah"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(s7Message([&] { plc->read({c.item}); }), c.message);
    }
    m_server.setRefusedAreas({S7Area::Inputs});
    EXPECT_EQ(s7Message([&] {
                  plc->read({{S7Area::Inputs, 0, 0, 1}});
              }),
              "oblast 0x81 od 0: oblast neexistuje");
    EXPECT_EQ(plc->readVM(1024, 1), Bytes{0xA5});
}

TEST_F(LogoServer, WritesFollowTheLogosRules) {
    const auto plc = client();
    const struct {
        bool slave;
        S7Area area;
        int start;
        Bytes data;
        const char* message; // empty: written
    } cases[] = {
        {false, S7Area::Outputs, 0, {1}, "oblast 0x82 od 0: přístup odepřen"},
        {true, S7Area::Outputs, 0, {0x0F}, ""},
        {true, S7Area::Outputs, 2, {1, 1}, "oblast 0x82 od 2: přístup odepřen"},
        {false, S7Area::Db, 850, {1, 2}, "VM 850–851: adresa mimo rozsah"},
        {false, S7Area::Db, 849, {1, 2}, ""},
        {false, S7Area::Db, 1064, {1}, "VM 1064–1064: adresa mimo rozsah"},
        {true, S7Area::Db, 1065, {3}, ""},
        {false, S7Area::Inputs, 0, {1}, "oblast 0x81 od 0: oblast neexistuje"},
    };
    int written = m_server.writes();
    for (const auto& c : cases) {
        m_server.setSlave(c.slave);
        const std::string message =
            s7Message([&] { plc->write(c.area, c.area == S7Area::Db ? 1 : 0, c.start, c.data); });
        if (*c.message == '\0') {
            EXPECT_EQ(message, "(no S7Error)");
            const int base = c.area == S7Area::Outputs ? 1064 : 0;
            EXPECT_EQ(m_server.read(base + c.start, static_cast<int>(c.data.size())), c.data);
            EXPECT_EQ(m_server.writes(), ++written);
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST_F(LogoServer, SlaveModeServesOneMasterAndDropsOutputsWhenItLeaves) {
    m_server.setSlave(true);
    auto first = client();
    first->write(S7Area::Outputs, 0, 0, {0x07});
    EXPECT_EQ(m_server.read(1064, 1), Bytes{0x07});
    EXPECT_THROW(client(), S7Error) << "a second master is sent away";
    EXPECT_EQ(first->readVM(1064, 1), Bytes{0x07}) << "while the first one is served";
    first.reset();
    EXPECT_TRUE(eventually([&] { return m_server.clientCount() == 0; }));
    EXPECT_EQ(m_server.read(1064, 3), (Bytes{0, 0, 0}));
}

TEST_F(LogoServer, SetupGrantsTheSmallerPduAndLongRequestsAreRefused) {
    for (const auto& [asked, granted] : {std::pair{960, 240}, std::pair{120, 120}}) {
        auto socket = rawConnection(m_server);
        socket->send(S7Frame::setupRequest(asked, 2));
        EXPECT_EQ(S7Frame::negotiatedPdu(receivePacket(*socket)), granted);
    }
    auto socket = rawConnection(m_server);
    // 20 items make a read-var PDU of 252 bytes, more than the 240 the server takes.
    socket->send(S7Frame::readRequest(std::vector<S7ReadItem>(20, S7ReadItem::vm(0, 1)), 3));
    const Bytes refused = receivePacket(*socket);
    ASSERT_EQ(refused.size(), 19u) << "the acknowledgement header alone";
    EXPECT_EQ(refused[8], 0x03);
    EXPECT_EQ(refused[17], 0x85);
    EXPECT_EQ(refused[18], 0x00);

    m_server.write(0, Bytes{1, 2, 3, 4, 5});
    socket->send(S7Frame::readRequest({S7ReadItem::vm(0, 3), S7ReadItem::vm(3, 2)}, 4));
    const Bytes reply = receivePacket(*socket);
    const Bytes data(reply.begin() + 21, reply.end());
    EXPECT_EQ(data, (Bytes{0xFF, 0x04, 0x00, 0x18, 1, 2, 3, 0x00, 0xFF, 0x04, 0x00, 0x10, 4, 5}))
        << "one fill byte after the odd first result, none after the last";
}

TEST(LogoTestServerTest, StopEndsConnectionsAndReleasesThePort) {
    std::uint16_t port = 0;
    {
        LogoTestServer server(0, {0x0200}, 240);
        port = server.port();
        S7Client plc("127.0.0.1", port, pair, 2000, 480);
        server.stop();
        server.stop();
        EXPECT_THROW(plc.readVM(0, 1), CommError);
    }
    EXPECT_THROW(S7Client("127.0.0.1", port, pair, 2000, 480), CommError);
}

} // namespace
} // namespace tarvik
