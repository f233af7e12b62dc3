/*
 * Tests the S7 client over real TCP connections on loopback. One group talks to a LOGO test server
 * with its own memory, the other to scripted peers whose replies are assembled byte by byte. With
 * either peer the client sends a connection request, negotiates the PDU length and then issues
 * jobs, each carrying a reference that the reply must repeat. Refusals by the PLC are expected as
 * S7Error, transport failures and a closed client as CommError.
 */
#include "comm/S7Client.h"

#include "LoopbackServer.h"
#include "comm/CommError.h"
#include "comm/LogoMap.h"
#include "comm/LogoTestServer.h"
#include "comm/S7Error.h"
#include "comm/S7Frame.h"

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <functional>
#include <mutex>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Tsap = S7Client::Tsap;
using testing_support::LoopbackServer;
using Clock = std::chrono::steady_clock;

// The order matters: the LOGO server accepts the remote TSAP 0x0200 alone, so the first pair has
// to fail before the second succeeds. Tests that need a refused pair take index 0.
const std::vector<Tsap> twoPairs{{0x0100, 0x0102}, {0x0100, 0x0200}};

std::optional<Bytes> readPacket(int fd) {
    std::optional<Bytes> header = testing_support::readExactly(fd, 4);
    if (!header) {
        return std::nullopt;
    }
    // Bytes 2 and 3 of the TPKT header hold the big-endian length of the whole packet, header
    // included. A setup request with 00 19 is 25 bytes long, so 21 remain to be read.
    const std::size_t length = static_cast<std::size_t>(((*header)[2] << 8) | (*header)[3]);
    std::optional<Bytes> rest = testing_support::readExactly(fd, length - 4);
    if (!rest) {
        return std::nullopt;
    }
    header->insert(header->end(), rest->begin(), rest->end());
    return header;
}

// The reference follows 4 bytes of TPKT, 3 of COTP and the first 4 of the S7 header, hence offset
// 11. The packet must be an S7 job, not the connection request.
std::uint16_t refOf(const Bytes& packet) {
    return static_cast<std::uint16_t>((packet[11] << 8) | packet[12]);
}

// An acknowledgement with data, as a PLC sends it.
Bytes ackData(std::uint16_t ref, const Bytes& params, const Bytes& data) {
    Bytes payload{0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00};
    // These are three big-endian words: reference, parameter length, data length. Reference 3 with
    // 2 parameter and 6 data bytes gives 00 03 00 02 00 06.
    for (const std::size_t word : {std::size_t{ref}, params.size(), data.size()}) {
        payload.push_back(static_cast<std::uint8_t>(word >> 8));
        payload.push_back(static_cast<std::uint8_t>(word));
    }
    // Error class and error code, both zero for success.
    payload.push_back(0);
    payload.push_back(0);
    payload.insert(payload.end(), params.begin(), params.end());
    payload.insert(payload.end(), data.begin(), data.end());
    return S7Frame::tpkt(payload);
}

Bytes setupReply(std::uint16_t ref, int granted) {
    // The granted length sits in the last two parameter bytes, high byte first: 480 becomes 01 E0.
    return ackData(ref,
                   {0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, static_cast<std::uint8_t>(granted >> 8),
                    static_cast<std::uint8_t>(granted)},
                   {});
}

// A read reply of one item carrying `bytes`.
Bytes readReply(std::uint16_t ref, const Bytes& bytes) {
    // Return code 0xFF means success, and type 0x04 states the length in bits, so 2 bytes are
    // announced as 16 (00 10).
    Bytes data{0xFF, 0x04, static_cast<std::uint8_t>((bytes.size() * 8) >> 8),
               static_cast<std::uint8_t>(bytes.size() * 8)};
    data.insert(data.end(), bytes.begin(), bytes.end());
    return ackData(ref, {0x04, 0x01}, data);
}

// A PLC that confirms the connection, grants `pdu` and then hands each read request to `onRead`
// (which sends nothing when it returns none).
LoopbackServer::Handler scriptedPlc(int pdu,
                                    std::function<std::optional<Bytes>(const Bytes&)> onRead) {
    // The handler is run by the server long after this function has returned, so it captures the
    // PDU length and the callback by copy.
    return [=](int fd) {
        if (!readPacket(fd)) {
            return;
        }
        testing_support::writeAll(fd, S7Frame::tpkt(Bytes{0x11, 0xD0, 0, 1, 0, 1, 0}));
        const std::optional<Bytes> setup = readPacket(fd);
        if (!setup) {
            return;
        }
        testing_support::writeAll(fd, setupReply(refOf(*setup), pdu));
        // The loop ends when the client closes its side and readPacket() returns nothing. Tests
        // declare the server before the client, so the client is destroyed first and the handler
        // can finish.
        while (const std::optional<Bytes> request = readPacket(fd)) {
            if (const std::optional<Bytes> reply = onRead(*request)) {
                testing_support::writeAll(fd, *reply);
            }
        }
    };
}

// Returns a text that matches no expected message when nothing is thrown, so a missing error fails
// the comparison. Exceptions that are not an S7Error pass through.
std::string s7Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const S7Error& error) {
        return error.message();
    }
    return "(no S7Error)";
}

class S7ClientAgainstLogo : public testing::Test {
protected:
    // Port 0 lets the system choose. The server grants a PDU of 240, which is small enough to make
    // the client split the memory map.
    LogoTestServer m_server{0, {0x0200}, 240};
};

TEST_F(S7ClientAgainstLogo, ProbesPairsThenReadsAndWritesTheMemoryMap) {
    m_server.setWord(1032, -200);   // AI1
    m_server.setBit(1024, 9, true); // I10
    const std::unique_ptr<S7Client> client =
        S7Client::connect("127.0.0.1", m_server.port(), twoPairs, 2000);
    EXPECT_EQ(client->tsap(), (Tsap{0x0100, 0x0200}));
    EXPECT_EQ(client->tsap().description(), "01.00 / 02.00");
    EXPECT_EQ(client->pduLength(), 240);

    std::vector<S7ReadItem> items;
    // The results come back in the order of the items, so the indexes used below rely on the map
    // listing "I" first and "AI" second.
    for (const LogoArea& area : LogoMap::logo8().areas) {
        items.push_back(area.readItem());
    }
    // Counted after connecting, so the handshake does not add to the difference.
    const int before = m_server.requests();
    const std::vector<Bytes> bytes = client->read(items);
    EXPECT_GT(m_server.requests() - before, 1) << "the map needs more than one PDU of 240";
    ASSERT_EQ(bytes.size(), items.size());
    // Comparing with the server's own memory also checks that areas read in several pieces are
    // joined in the right order.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(bytes[i], m_server.read(items[i].start, items[i].length)) << items[i].start;
    }
    EXPECT_EQ(LogoMap::logo8().area("AI")->values(bytes[1])[0], -200);
    EXPECT_EQ(LogoMap::logo8().area("I")->values(bytes[0])[9], 1);

    const Bytes user{1, 2, 3};
    client->write(S7Area::Db, 1, 100, user);
    EXPECT_EQ(m_server.read(100, 3), user);
    EXPECT_EQ(client->readVM(100, 3), user);

    const int sent = m_server.requests();
    // With a PDU of 240 a write of 211 bytes goes through and 212 is refused before anything is
    // sent. Address 210 is the last byte of the accepted write.
    client->write(S7Area::Db, 1, 0, Bytes(211, 7));
    EXPECT_EQ(m_server.read(210, 1), Bytes{7});
    EXPECT_EQ(s7Message([&] { client->write(S7Area::Db, 1, 0, Bytes(212, 7)); }),
              "zápis 212 B se nevejde do PDU");
    EXPECT_TRUE(client->read({}).empty());
    EXPECT_EQ(m_server.requests(), sent + 1) << "neither the long write nor the empty read sent";

    // Refusals of single items leave the connection usable.
    EXPECT_EQ(s7Message([&] { client->write(S7Area::Outputs, 0, 0, {1}); }),
              "oblast 0x82 od 0: přístup odepřen");
    // The message gives the last address read, 1465 + 10 - 1 = 1474.
    EXPECT_EQ(s7Message([&] { client->readVM(1465, 10); }), "VM 1465–1474: adresa mimo rozsah");
    EXPECT_EQ(client->readVM(1024, 1), m_server.read(1024, 1));
}

TEST_F(S7ClientAgainstLogo, EveryPairRefusedListsEachPair) {
    // A server that drops the connection refuses just this pair, so the failure becomes one line
    // of the list. With no pairs at all the heading stands alone.
    const std::string message =
        s7Message([&] { S7Client::connect("127.0.0.1", m_server.port(), {twoPairs[0]}, 2000); });
    EXPECT_EQ(message, "Žádná kombinace TSAP neprošla:\nTSAP 01.00 / 01.02: Síťová chyba: "
                       "protistrana ukončila spojení");
    EXPECT_EQ(s7Message([&] { S7Client::connect("127.0.0.1", m_server.port(), {}, 2000); }),
              "Žádná kombinace TSAP neprošla:\n");
}

TEST(S7ClientTest, DisconnectRequestRefusesThePair) {
    // The peer answers the connection request with 0x80, a disconnect request, and then keeps the
    // socket open until the client closes. Closing at once could turn the refusal into a network
    // error.
    LoopbackServer plc([](int fd) {
        if (readPacket(fd)) {
            testing_support::writeAll(fd, S7Frame::tpkt(Bytes{0x06, 0x80, 0, 1, 0, 1, 0}));
        }
        testing_support::awaitClose(fd);
    });
    EXPECT_EQ(s7Message([&] { S7Client("127.0.0.1", plc.port(), twoPairs[1], 2000, 480); }),
              "PLC odmítlo spojení s TSAP 01.00 / 02.00");
}

TEST(S7ClientTest, RefusedTcpEndsProbingAtOnce) {
    std::uint16_t port = 0;
    {
        // The server is started just to obtain a port number and is gone at the end of the block,
        // so nothing listens there any more.
        LoopbackServer closed([](int) {});
        port = closed.port();
    }
    try {
        // The error is a CommError and not the list of failed pairs: when TCP itself is refused,
        // another TSAP cannot help.
        S7Client::connect("127.0.0.1", port, twoPairs, 2000);
        FAIL() << "nothing listens";
    } catch (const CommError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Síťová chyba: 127.0.0.1:" + std::to_string(port) + " odmítl spojení");
    }
}

TEST(S7ClientTest, NegotiatedPduIsTheSmallerButAtLeast64) {
    // The client asks for 480. A grant of 960 is limited to those 480, and a grant of 32 is raised
    // to 64.
    const struct {
        int granted;
        int pdu;
    } cases[] = {{240, 240}, {960, 480}, {32, 64}};
    for (const auto& c : cases) {
        LoopbackServer plc(scriptedPlc(c.granted, [](const Bytes&) { return std::nullopt; }));
        EXPECT_EQ(S7Client("127.0.0.1", plc.port(), twoPairs[1], 2000, 480).pduLength(), c.pdu);
    }
}

TEST(S7ClientTest, ReferencesRunOnAndPiecesAreJoinedOrCut) {
    // The handler fills refs on the server's thread while the test reads it, hence the lock. Both
    // are declared before the server because the handler holds them by reference.
    std::mutex lock;
    std::vector<std::uint16_t> refs;
    LoopbackServer plc(scriptedPlc(480, [&](const Bytes& request) -> std::optional<Bytes> {
        {
            const std::lock_guard<std::mutex> guard(lock);
            refs.push_back(refOf(request));
        }
        // Offsets 23 and 24 are the item's byte count: 17 bytes of headers, 2 of function and item
        // count, then 4 of item prefix. The address at 28 to 30 is in bits, so start 5 arrives as
        // 40 and is divided by 8.
        const int length = (request[23] << 8) | request[24];
        // Start 5 is answered one byte short, everything else one byte long.
        const int start = ((request[28] << 16) | (request[29] << 8) | request[30]) / 8;
        const int answered = start == 5 ? length - 1 : length + 1;
        return readReply(refOf(request), Bytes(static_cast<std::size_t>(answered), 9));
    }));
    S7Client client("127.0.0.1", plc.port(), twoPairs[1], 2000, 480);
    EXPECT_EQ(client.readVM(0, 4), Bytes(4, 9)) << "the longer piece is cut to the item";
    // Four bytes were asked for and three came back. The gap is reported instead of being filled.
    EXPECT_EQ(s7Message([&] { client.readVM(5, 4); }), "odpověď neobsahuje všechna data");
    const std::lock_guard<std::mutex> guard(lock);
    // The read that failed still used up a reference, so numbers are not reused after an error.
    EXPECT_EQ(refs, (std::vector<std::uint16_t>{3, 4})) << "setup carried 2";
}

TEST(S7ClientTest, ReplyToAnotherRequestClosesTheClient) {
    LoopbackServer plc(scriptedPlc(480, [](const Bytes& request) -> std::optional<Bytes> {
        // The reply is well formed except for its reference, which is one too high.
        return readReply(static_cast<std::uint16_t>(refOf(request) + 1), Bytes(2, 1));
    }));
    S7Client client("127.0.0.1", plc.port(), twoPairs[1], 2000, 480);
    EXPECT_EQ(s7Message([&] { client.readVM(0, 2); }), "odpověď na jiný požadavek");
    // The second read fails with CommError, not with the mismatch again. After a reply that
    // belongs elsewhere, requests and replies on the stream can no longer be paired.
    EXPECT_THROW(client.readVM(0, 2), CommError) << "the client closed itself";
}

TEST(S7ClientTest, SilentPlcTimesOutAndALateReplyNeverAnswersTheNextRequest) {
    // The PLC replies only once the test lets it, after the client has given up.
    struct Late {
        std::promise<void> promise;
        // A shared future, because the handler waits on it for each request it gets.
        std::shared_future<void> released = promise.get_future().share();
        std::once_flag once;
        void release() {
            // release() is called by the test and again by the guard at the end; a second
            // set_value() would throw, so call_once lets just the first one through.
            std::call_once(once, [this] { promise.set_value(); });
        }
    };
    const auto late = std::make_shared<Late>();
    LoopbackServer plc(scriptedPlc(480, [late](const Bytes& request) -> std::optional<Bytes> {
        late->released.wait();
        return readReply(refOf(request), Bytes(2, 1));
    }));
    // However the test ends, the PLC's thread is let go before the server waits for it.
    const std::shared_ptr<void> releaseAtEnd(nullptr, [late](void*) { late->release(); });
    S7Client client("127.0.0.1", plc.port(), twoPairs[1], 300, 480);
    const auto start = Clock::now();
    try {
        client.readVM(0, 2);
        FAIL() << "the PLC is too slow";
    } catch (const CommError& error) {
        EXPECT_STREQ(error.what(), "Síťová chyba: odpověď nepřišla včas");
    }
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    // Now the old reply can be sent. The next read must fail instead of taking those two bytes as
    // its own answer.
    late->release();
    EXPECT_THROW(client.readVM(0, 2), CommError);
}

} // namespace
} // namespace tarvik
