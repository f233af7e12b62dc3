/*
 * Checks the LogoTestServer that other tests use in place of a LOGO!, first as a protocol partner
 * and then as a server under load. S7Client covers ordinary reads and writes; where the exact
 * bytes matter, a raw TcpSocket sends frames built by S7Frame and receivePacket() takes in one
 * whole reply. Tests set and read the VM directly through the server, which shows that a request
 * reached the right address. The last tests deal with threads: how many there are, what happens
 * when none is free or can be started, and how a stalled connection is ended.
 */
#include "comm/LogoTestServer.h"

#include "comm/CommError.h"
#include "comm/S7Client.h"
#include "comm/S7Error.h"
#include "comm/S7Frame.h"
#include "comm/TcpSocket.h"
#include "core/support/Eventually.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::eventually;
// Local TSAP first, remote second; the servers here accept the remote one, 0x0200.
const S7Client::Tsap pair{0x0100, 0x0200};

// Turns the expected failure into a text that can be compared. A call that succeeds gives the
// fixed text in brackets, so a missing error shows up as a mismatch; other exceptions pass through
// and fail the test.
std::string s7Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const S7Error& error) {
        return error.message();
    }
    return "(no S7Error)";
}

// Reads exactly one TPKT packet. Bytes 2 and 3 hold the total length, high byte first and with the
// four header bytes included: 0x0016 is 22, so 18 more are read. Reading more would take bytes of
// the next reply.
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
    // After the four TPKT bytes and one length byte comes the COTP type; 0xD0 is the connection
    // confirm.
    EXPECT_EQ(confirm[5], 0xD0);
    return socket;
}

class LogoServer : public testing::Test {
protected:
    // Each call opens a new connection. It asks for a PDU of 480, more than the server's 240, so
    // the server's limit is what counts.
    std::unique_ptr<S7Client> client() {
        return std::make_unique<S7Client>("127.0.0.1", m_server.port(), pair, 2000, 480);
    }
    // Port 0 lets the system choose a free one; m_server.port() tells which.
    LogoTestServer m_server{0, {0x0200}, 240};
};

TEST_F(LogoServer, UnknownTsapIsClosedWithoutAnswer) {
    EXPECT_EQ(s7Message([&] {
                  S7Client("127.0.0.1", m_server.port(), {0x0100, 0x0300}, 2000, 480);
              }),
              "Síťová chyba: protistrana ukončila spojení");
}

TEST_F(LogoServer, AreasAreAliasesOfTheVM) {
    // Input byte 0 is VM 1024, so one write must show through both addresses. 1464 to 1469 are the
    // last six bytes of the VM.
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
    // Refusing the input area closes only that way in: the same byte stays readable as VM 1024.
    m_server.setRefusedAreas({S7Area::Inputs});
    EXPECT_EQ(s7Message([&] {
                  plc->read({{S7Area::Inputs, 0, 0, 1}});
              }),
              "oblast 0x81 od 0: oblast neexistuje");
    EXPECT_EQ(plc->readVM(1024, 1), Bytes{0xA5});
}

TEST_F(LogoServer, WritesFollowTheLogosRules) {
    const auto plc = client();
    // The writable VM ends at 850: two bytes from 849 fit, two from 850 do not. The output bytes
    // from 1064 can be written only in slave mode, through their own area or as VM, and outputs 2
    // and 3 together run past the area's three bytes.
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
    // Goes up only in the branch for accepted writes, so a refused write that was counted after
    // all would upset the next accepted row.
    int written = m_server.writes();
    for (const auto& c : cases) {
        m_server.setSlave(c.slave);
        // The VM is data block 1; the other areas have no block number and send 0.
        const std::string message =
            s7Message([&] { plc->write(c.area, c.area == S7Area::Db ? 1 : 0, c.start, c.data); });
        if (*c.message == '\0') {
            EXPECT_EQ(message, "(no S7Error)");
            // Output byte 0 is VM 1064, so the server's memory is read back from there.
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
    // The server learns of the closed connection on its own thread, so the count has to be waited
    // for.
    EXPECT_TRUE(eventually([&] { return m_server.clientCount() == 0; }));
    // Read without waiting: the outputs must have been cleared by the time the client count
    // reaches 0.
    EXPECT_EQ(m_server.read(1064, 3), (Bytes{0, 0, 0}));
}

TEST_F(LogoServer, SetupGrantsTheSmallerPduAndLongRequestsAreRefused) {
    // The smaller number wins in both directions: 960 is cut to the server's 240, and 120 stays
    // 120.
    for (const auto& [asked, granted] : {std::pair{960, 240}, std::pair{120, 120}}) {
        auto socket = rawConnection(m_server);
        socket->send(S7Frame::setupRequest(asked, 2));
        EXPECT_EQ(S7Frame::negotiatedPdu(receivePacket(*socket)), granted);
    }
    // No setup is sent on this connection, yet the server's limit holds.
    auto socket = rawConnection(m_server);
    // 20 items make a read-var PDU of 252 bytes, more than the 240 the server takes.
    socket->send(S7Frame::readRequest(std::vector<S7ReadItem>(20, S7ReadItem::vm(0, 1)), 3));
    const Bytes refused = receivePacket(*socket);
    ASSERT_EQ(refused.size(), 19u) << "the acknowledgement header alone";
    // Seven bytes of TPKT and COTP come before the S7 header. Its second byte, at 8, is the
    // message type 3 (acknowledgement with data), and its last two, at 17 and 18, are the error
    // class and code.
    EXPECT_EQ(refused[8], 0x03);
    EXPECT_EQ(refused[17], 0x85);
    EXPECT_EQ(refused[18], 0x00);

    m_server.write(0, Bytes{1, 2, 3, 4, 5});
    socket->send(S7Frame::readRequest({S7ReadItem::vm(0, 3), S7ReadItem::vm(3, 2)}, 4));
    const Bytes reply = receivePacket(*socket);
    // The results start at 21: 4 bytes TPKT, 3 COTP, 12 header and 2 parameters.
    const Bytes data(reply.begin() + 21, reply.end());
    // The lengths are in bits: 0x0018 = 24 bits are 3 bytes, 0x0010 = 16 bits are 2.
    EXPECT_EQ(data, (Bytes{0xFF, 0x04, 0x00, 0x18, 1, 2, 3, 0x00, 0xFF, 0x04, 0x00, 0x10, 4, 5}))
        << "one fill byte after the odd first result, none after the last";
}

/// One requested item with its own transport size; `count` counts elements of that size.
Bytes itemSpec(std::uint8_t transportSize, std::uint16_t count, std::uint8_t area, std::uint16_t db,
               int bitAddress) {
    // 0x0A counts the ten bytes after it. The address is a 24-bit number of bits, high byte first:
    // bit 3 of VM 1030 is 1030 × 8 + 3 = 8243, sent as 0x00 0x20 0x33.
    return {0x12,
            0x0A,
            0x10,
            transportSize,
            static_cast<std::uint8_t>(count >> 8),
            static_cast<std::uint8_t>(count & 0xFF),
            static_cast<std::uint8_t>(db >> 8),
            static_cast<std::uint8_t>(db & 0xFF),
            area,
            static_cast<std::uint8_t>(bitAddress >> 16),
            static_cast<std::uint8_t>((bitAddress >> 8) & 0xFF),
            static_cast<std::uint8_t>(bitAddress & 0xFF)};
}

// Puts the function code and the item count before an item's specification: {0x04, 1} reads one
// item, {0x05, 1} writes one.
Bytes withHead(Bytes head, const Bytes& rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

/// The data part of a read or write acknowledgement (after its header and two parameters).
Bytes dataOf(const Bytes& reply) {
    return {reply.begin() + 21, reply.end()};
}

constexpr std::uint8_t bit = 0x01, byte = 0x02, word = 0x04, dword = 0x06;

TEST_F(LogoServer, ItemsCountElementsOfTheirTransportSizeAndBitsAreOneBit) {
    m_server.write(0, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    // VM 1030 is input byte 6 (1024 + 6), and 0x04 sets its bit 2. One row asks for that bit
    // through the input area, another for the clear bit 3 beside it through the VM.
    m_server.write(1030, Bytes{0x04});
    const struct {
        const char* name;
        Bytes spec;
        Bytes result;
    } cases[] = {
        {"3 bytes", itemSpec(byte, 3, 0x84, 1, 0), {0xFF, 0x04, 0x00, 0x18, 1, 2, 3}},
        {"2 words are 4 bytes",
         itemSpec(word, 2, 0x84, 1, 0),
         {0xFF, 0x04, 0x00, 0x20, 1, 2, 3, 4}},
        {"a double word from byte 2",
         itemSpec(dword, 1, 0x84, 1, 16),
         {0xFF, 0x04, 0x00, 0x20, 3, 4, 5, 6}},
        {"a set bit: bit 2 of input byte 6",
         itemSpec(bit, 1, 0x81, 0, 6 * 8 + 2),
         {0xFF, 0x03, 0x00, 0x01, 0x01}},
        {"a clear bit of the same byte",
         itemSpec(bit, 1, 0x84, 1, 1030 * 8 + 3),
         {0xFF, 0x03, 0x00, 0x01, 0x00}},
        {"2 words past the end of the VM",
         itemSpec(word, 2, 0x84, 1, 1467 * 8),
         {0x05, 0x00, 0x00, 0x00}},
    };
    auto socket = rawConnection(m_server);
    for (const auto& c : cases) {
        socket->send(S7Frame::job(7, withHead({0x04, 1}, c.spec), {}));
        // An address out of range does not fail the whole job: the last row still gets a normal
        // acknowledgement, with code 0x05 and no data in the item's place.
        EXPECT_EQ(dataOf(receivePacket(*socket)), c.result) << c.name;
    }

    // Needed by the last row, which writes to an output.
    m_server.setSlave(true);
    m_server.write(5, Bytes{0xF0});
    m_server.write(1064, Bytes{0x00});
    const struct {
        Bytes spec;
        std::uint8_t value;
        int address;
        std::uint8_t after;
    } bitWrites[] = {
        {itemSpec(bit, 1, 0x84, 1, 5 * 8), 1, 5, 0xF1},
        {itemSpec(bit, 1, 0x84, 1, 5 * 8 + 4), 0, 5, 0xE1},
        {itemSpec(bit, 1, 0x82, 0, 6), 1, 1064, 0x40},
    };
    // The rows build on each other: 0xF0 with bit 0 set becomes 0xF1, and clearing bit 4 of that
    // gives 0xE1. Output bit 6 alone is 0x40.
    for (const auto& c : bitWrites) {
        // For a bit the length is counted in bits, so it is 1 although a whole byte carries the
        // value.
        const Bytes value{0x00, 0x03, 0x00, 0x01, c.value};
        socket->send(S7Frame::job(8, withHead({0x05, 1}, c.spec), value));
        // A write is answered with a return code alone, without length or data.
        EXPECT_EQ(dataOf(receivePacket(*socket)), Bytes{0xFF});
        EXPECT_EQ(m_server.read(c.address, 1), Bytes{c.after}) << "only the one bit changes";
    }
}

TEST_F(LogoServer, RepliesNeverExceedTheNegotiatedPdu) {
    auto socket = rawConnection(m_server);
    socket->send(S7Frame::setupRequest(120, 1));
    ASSERT_EQ(S7Frame::negotiatedPdu(receivePacket(*socket)), 120);
    // A reply is 12 header bytes, 2 parameter bytes, 4 item header bytes and the data.
    const struct {
        Bytes spec;
        bool answered;
    } cases[] = {
        {itemSpec(byte, 102, 0x84, 1, 0), true},
        {itemSpec(byte, 103, 0x84, 1, 0), false},
        {itemSpec(word, 51, 0x84, 1, 0), true},
        {itemSpec(word, 52, 0x84, 1, 0), false},
    };
    // 18 bytes around the data leave 120 - 18 = 102. That is 102 bytes or 51 words; one element
    // more has to be refused as a whole, not cut short.
    for (const auto& c : cases) {
        socket->send(S7Frame::job(2, withHead({0x04, 1}, c.spec), {}));
        const Bytes reply = receivePacket(*socket);
        // pduOffset leaves out the TPKT and COTP bytes, which do not count towards the negotiated
        // size.
        ASSERT_LE(reply.size() - S7Frame::pduOffset, 120u);
        if (c.answered) {
            EXPECT_EQ(reply.size() - S7Frame::pduOffset, 120u);
            EXPECT_EQ(reply[21], 0xFF);
        } else {
            ASSERT_EQ(reply.size(), 19u) << "the acknowledgement header alone";
            EXPECT_EQ(reply[17], 0x85);
            EXPECT_EQ(reply[18], 0x00);
        }
    }
}

TEST_F(LogoServer, UserdataRequestsGetAUserdataShapedRefusal) {
    auto socket = rawConnection(m_server);
    // Read the clock: userdata, function group 7, subfunction 1, sequence number 0.
    const Bytes clockRead{0x02, 0xF0, 0x80, 0x32, 0x07, 0x00, 0x00, 0x00, 0x05,
                          0x00, 0x08, 0x00, 0x04, 0x00, 0x01, 0x12, 0x04, 0x11,
                          0x47, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00};
    socket->send(S7Frame::tpkt(clockRead));
    // 0x21 is the full length: 7 + 10 + 12 + 4 = 33 bytes. The request's number 0x0005 comes back
    // unchanged, and group byte 0x47 returns as 0x87: the same group 7, marked as a response.
    const Bytes expected{0x03, 0x00, 0x00, 0x21, 0x02, 0xF0, 0x80,
                         // userdata header: no error bytes; 12 parameter and 4 data bytes
                         0x32, 0x07, 0x00, 0x00, 0x00, 0x05, 0x00, 0x0C, 0x00, 0x04,
                         // a response of group 7, subfunction 1, error "not supported"
                         0x00, 0x01, 0x12, 0x08, 0x12, 0x87, 0x01, 0x00, 0x00, 0x00, 0x81, 0x04,
                         // the data item: object does not exist, nothing in it
                         0x0A, 0x00, 0x00, 0x00};
    EXPECT_EQ(receivePacket(*socket), expected);

    socket->send(S7Frame::readRequest({S7ReadItem::vm(0, 1)}, 6));
    EXPECT_EQ(dataOf(receivePacket(*socket)), (Bytes{0xFF, 0x04, 0x00, 0x08, 0x00}))
        << "the connection goes on serving jobs";
}

TEST(LogoTestServerTest, StopEndsConnectionsAndReleasesThePort) {
    std::uint16_t port = 0;
    {
        LogoTestServer server(0, {0x0200}, 240);
        port = server.port();
        S7Client plc("127.0.0.1", port, pair, 2000, 480);
        server.stop();
        // A second stop() must do no harm, and the destructor follows on a server that is already
        // stopped.
        server.stop();
        EXPECT_THROW(plc.readVM(0, 1), CommError);
    }
    // The server is gone and its port is closed, so this fails while connecting, not while
    // reading.
    EXPECT_THROW(S7Client("127.0.0.1", port, pair, 2000, 480), CommError);
}

/// Long enough that only a server that never answers runs into it.
constexpr int patientMs = 60000;

// Like rawConnection(), but with the long time-out. Waiting for the 22-byte confirmation matters
// to the callers: once it has arrived, a server thread is taken up by this connection.
std::unique_ptr<TcpSocket> confirmedConnection(const LogoTestServer& server) {
    auto socket = std::make_unique<TcpSocket>("127.0.0.1", server.port(), patientMs);
    socket->send(S7Frame::connectRequest(pair.local, pair.remote));
    EXPECT_EQ(receivePacket(*socket).size(), 22u);
    return socket;
}

// The counterpart of s7Message() for raw sockets, whose failures are CommErrors.
std::string commMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const CommError& error) {
        return error.what();
    }
    return "(no CommError)";
}

TEST(LogoTestServerTest, ManyShortConnectionsRunOnABoundedSetOfThreads) {
    LogoTestServer server(0, {0x0200}, 240);
    // More connections than a process may have threads, from four clients at a time.
    constexpr int clients = 4;
    // Four clients make 40000 connections in all, one after the other within each client.
    constexpr int connectionsEach = 10000;
    // One slot for each client thread, so they can write without a lock; the slots are read only
    // after the join.
    std::vector<int> mostThreads(clients, 0);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            for (int i = 0; i < connectionsEach && !failed; ++i) {
                try {
                    const auto socket = confirmedConnection(server);
                    // Closed with a reset, so that the client's ports do not wait in TIME_WAIT.
                    const linger reset{1, 0};
                    setsockopt(socket->fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                } catch (const CommError&) {
                    // An exception leaving a std::thread would end the whole program. The flag
                    // carries the failure out instead, and also stops the other clients early.
                    failed = true;
                }
                mostThreads[c] = std::max(mostThreads[c], server.threadCount());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(failed) << "every connection was served";
    // Not one per connection: a connection's thread serves the next ones once it has ended.
    EXPECT_LE(*std::max_element(mostThreads.begin(), mostThreads.end()),
              LogoTestServer::maxConnections);
    S7Client plc("127.0.0.1", server.port(), pair, patientMs, 480);
    server.write(0, Bytes{0x5A});
    EXPECT_EQ(plc.readVM(0, 1), Bytes{0x5A}) << "the server still answers";
}

TEST(LogoTestServerTest, AConnectionBeyondTheThreadsWaitsForAFreeOne) {
    LogoTestServer server(0, {0x0200}, 240);
    std::vector<std::unique_ptr<TcpSocket>> held;
    // Every thread the server may have is now held by a confirmed, idle connection.
    for (int i = 0; i < LogoTestServer::maxConnections; ++i) {
        held.push_back(confirmedConnection(server));
    }
    // Connecting still succeeds, because the system completes the TCP handshake for a listening
    // socket by itself. Only the missing confirmation shows that the server is busy.
    TcpSocket waiting("127.0.0.1", server.port(), patientMs);
    waiting.send(S7Frame::connectRequest(pair.local, pair.remote));
    pollfd answer{waiting.fd(), POLLIN, 0};
    // poll() returns 0 when its 100 ms pass without data, so nothing is read from the socket yet.
    EXPECT_EQ(::poll(&answer, 1, 100), 0) << "no answer while every thread is busy";
    // Closing one held connection frees its thread, which then has to take up the waiting request
    // without a new attempt by the client.
    held.front().reset();
    EXPECT_EQ(receivePacket(waiting).size(), 22u) << "served once a thread is free";
    EXPECT_LE(server.threadCount(), LogoTestServer::maxConnections);
}

/// Runs a server whose first connection finds no room for a thread's stack (the address
/// space is limited to what the process holds, and a little more); true when that connection
/// is closed unanswered and the next one, with the limit lifted, is served.
bool refusedWithoutAThreadThenServed() {
    LogoTestServer server(0, {0x0200}, 240);
    std::size_t pages = 0;
    // The first number in statm is the process's whole address space, in pages.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit before{};
    getrlimit(RLIMIT_AS, &before);
    // Adds 4 MiB (4 × 2^20 bytes) to what is in use: enough for small allocations, but not for the
    // 8 MiB stack that is usual on Linux. The hard limit stays as it was, so that the soft one can
    // be raised again.
    const rlimit tight{pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (4u << 20),
                       before.rlim_max};
    if (setrlimit(RLIMIT_AS, &tight) != 0) {
        return false;
    }
    std::string refused;
    {
        TcpSocket socket("127.0.0.1", server.port(), patientMs);
        socket.send(S7Frame::connectRequest(pair.local, pair.remote));
        refused = commMessage([&] { socket.receive(1); });
    }
    // Lifted before the next connection, whose thread needs its stack.
    setrlimit(RLIMIT_AS, &before);
    const auto served = confirmedConnection(server);
    // A count of 1 means that only the served connection has a thread and the refused one left
    // nothing behind in the count.
    return refused == "Síťová chyba: protistrana ukončila spojení" && server.threadCount() == 1;
}

TEST(LogoTestServerTest, AConnectionWithoutAThreadIsRefusedAndTheServerGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address space to limit";
#endif
    // A limit on the address space would hold up the other tests: a child process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result travels as the exit code: 0 for true, which is the only one accepted.
    EXPECT_EXIT(std::exit(refusedWithoutAThreadThenServed() ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

TEST(LogoTestServerTest, AStalledFrameIsClosedAfterItsTimeOutWhileOthersAreServed) {
    // The last argument is how long a frame that has begun may take to arrive in full.
    LogoTestServer server(0, {0x0200}, 240, std::chrono::milliseconds(100));
    // Idle between frames, and for longer than any stalled connection below.
    const auto idle = confirmedConnection(server);
    // Both ways to stop midway: two of the four header bytes, and a header that announces 0x0016 =
    // 22 bytes of which only six are sent.
    const struct {
        const char* name;
        Bytes sent;
    } stalls[] = {
        {"half a header", {0x03, 0x00}},
        {"a header and part of its frame", {0x03, 0x00, 0x00, 0x16, 0x11, 0xE0}},
    };
    for (const auto& c : stalls) {
        TcpSocket stalled("127.0.0.1", server.port(), patientMs);
        stalled.send(c.sent);
        S7Client plc("127.0.0.1", server.port(), pair, patientMs, 480);
        EXPECT_EQ(plc.readVM(0, 1), Bytes{0x00}) << "served beside " << c.name;
        // The client itself would wait for 60 seconds, so this text can only come from the server
        // closing the connection.
        EXPECT_EQ(commMessage([&] { stalled.receive(1); }),
                  "Síťová chyba: protistrana ukončila spojení")
            << c.name;
    }
    // This connection has sat through the time-outs of both stalled ones. The limit runs only
    // within a frame, so it must still be open and answer.
    idle->send(S7Frame::setupRequest(240, 1));
    EXPECT_EQ(S7Frame::negotiatedPdu(receivePacket(*idle)), 240)
        << "a connection between frames is never closed for waiting";
}

} // namespace
} // namespace tarvik
