/*
 * Runs the UDP master against a real slave on loopback, then against peers the tests control. In
 * the fixture a request travels from the master through the slave, which checks the password, to
 * the handler lambda and on to the responder, which answers from the in-memory board; the reply
 * returns the same way. The handler counts what reaches it, so a test can tell a request that was
 * dropped from one that was handled. The remaining tests replace the board with plain sockets or a
 * scripted transport to feed the master replies a proper slave would not send.
 */
#include "comm/QbnUdpMaster.h"
#include "comm/QbnUdpSlave.h"

#include "InMemoryBoard.h"
#include "comm/CommError.h"
#include "comm/QbNetDatagram.h"
#include "comm/QbnRequests.h"
#include "comm/QbnSlaveResponder.h"
#include "comm/SocketAddress.h"
#include "comm/UdpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using QbNet::Frame;
using Clock = std::chrono::steady_clock;
using testing_support::InMemoryBoard;

constexpr std::uint32_t password = 0x1234ABCD;

// A virtual board on loopback: the UDP slave in front of an in-memory board at address 1.
class LoopbackBoard : public testing::Test {
protected:
    // The slave is built on port 0, so the system picks a free port and parallel runs do not
    // collide; master() asks the slave for the number. Its handler runs while the test thread is
    // blocked inside exchange(), hence on another thread, which is why the counter is atomic.
    void SetUp() override {
        m_memory.addArea(510, 64);
        m_slave = std::make_unique<QbnUdpSlave>(0, password, [this](const Frame& request) {
            ++m_handled;
            return m_responder.answer(request);
        });
    }

    // The board is station 1 and the master station 31, the same numbers the requests and expected
    // frames in the tests use. SetUp() must have run, because the port comes from the live slave.
    QbnUdpMaster master(std::uint32_t withPassword, int timeoutMs = 300) {
        return QbnUdpMaster("127.0.0.1", m_slave->port(), 0, withPassword, 1, 31, timeoutMs);
    }

    // The order of these members matters: m_slave comes last and is therefore destroyed first,
    // while the responder, the memory and the counter used by its handler still exist.
    InMemoryBoard m_memory;
    QbnSlaveResponder m_responder{1, m_memory};
    std::atomic<int> m_handled{0};
    std::unique_ptr<QbnUdpSlave> m_slave;
};

TEST_F(LoopbackBoard, MasterLearnsTheSessionThenReadsWritesStopsAndStarts) {
    QbnUdpMaster board = master(password);
    EXPECT_EQ(board.session(), 0u);
    // The first datagram only learns the session, the resent one gets the answer, and that
    // costs no attempt.
    EXPECT_EQ(board.exchange(QbnRequests::status(1, 31), 0), Frame::shortFrame(31, 1, 0x20));
    // The master starts with session 0 and takes over the slave's number. The slave's range begins
    // at 1, so 0 can stand for a session not yet learned.
    EXPECT_EQ(board.session(), m_slave->session());
    EXPECT_GE(m_slave->session(), 1u);
    EXPECT_LE(m_slave->session(), 0x7FFFFFFFu);

    const Bytes values{1, 0, 2, 0, 3, 0};
    ASSERT_TRUE(board.writeMemory(510, 4, 3, 0, 1, 0, values));
    EXPECT_EQ(board.readMemory(510, 4, 3, 0, 1, 0), values);
    EXPECT_EQ(board.readVM(10, 0), std::nullopt) << "the board has no VM area 10";

    // The run-control word is a command when written and a state when read: writing 1 stops the
    // board, yet the same address then reads back as 2. Writing 0 starts it again.
    ASSERT_TRUE(board.writeVM(0, QbnRequests::runControlAddress, Bytes{0x01, 0x00}));
    EXPECT_EQ(board.readVM(0, QbnRequests::runControlAddress), (Bytes{0x02, 0x00}));
    EXPECT_EQ(board.status(), InMemoryBoard::stoppedState);
    ASSERT_TRUE(board.writeVM(0, QbnRequests::runControlAddress, Bytes{0x00, 0x00}));
    EXPECT_EQ(board.status(), InMemoryBoard::runningState);
    EXPECT_FALSE(board.writeVM(0, QbnRequests::runControlAddress, Bytes{0x07, 0x00}))
        << "the run-control word takes 0 and 1 only";
}

TEST_F(LoopbackBoard, WrongPasswordIsNeverAnswered) {
    // Flipping the lowest bit gives 0x1234ABCC, a password that differs as little as possible.
    QbnUdpMaster stranger = master(password ^ 1);
    const auto start = Clock::now();
    // The 0 allows no repeated attempt, so one time-out of 300 ms decides the result and the lower
    // bound below can be exact. The upper bound is loose so that a busy machine does not fail the
    // test.
    EXPECT_EQ(stranger.exchange(QbnRequests::status(1, 31), 0), std::nullopt);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(stranger.session(), m_slave->session()) << "the session itself is public";
    EXPECT_EQ(m_handled, 0) << "nothing unauthenticated reaches the board";
    EXPECT_GE(waited, std::chrono::milliseconds(300)) << "the one attempt times out";
    EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST_F(LoopbackBoard, RequestForAnotherBoardLeavesTheMasterToTimeOut) {
    QbnUdpMaster board = master(password, 200);
    // This first exchange learns the session. What follows then measures the wait for station 9
    // alone, which the responder for station 1 leaves unanswered.
    ASSERT_TRUE(board.status());
    const auto start = Clock::now();
    EXPECT_EQ(board.exchange(QbnRequests::status(9, 31), 0), std::nullopt);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST_F(LoopbackBoard, SecondSlaveOnThePortFailsAndAStoppedSlaveAnswersNoMore) {
    try {
        // The handler is irrelevant here, since the constructor has to throw while binding the
        // port.
        QbnUdpSlave second(m_slave->port(), password, [](const Frame&) { return std::nullopt; });
        FAIL() << "the port is taken";
    } catch (const CommError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Síťová chyba: port " + std::to_string(m_slave->port()) +
                      " je obsazený jiným programem – zvol jiný, od 1024 výš");
    }
    QbnUdpMaster board = master(password, 200);
    // A successful status before the stop shows that the later silence comes from stop() and not
    // from a master that did not work to begin with.
    ASSERT_TRUE(board.status());
    m_slave->stop();
    EXPECT_FALSE(m_slave->isRunning());
    EXPECT_EQ(board.exchange(QbnRequests::status(1, 31), 0), std::nullopt);
}

TEST_F(LoopbackBoard, SlaveListensOnThisComputerOnly) {
    // Had the slave bound every local address, another loopback address could not take the
    // same port.
    EXPECT_NO_THROW(UdpSocket(m_slave->port(), 100, "127.0.0.2"));
}

TEST(QbnUdpMasterTest, RepliesFromAnyOtherAddressAreIgnored) {
    // The board stays silent; an impostor on another port answers with a well-formed reply.
    UdpSocket silentBoard(0, 100, "127.0.0.1");
    UdpSocket impostor(0, 100, "127.0.0.1");
    // The local port has to be read before the socket is moved into the master, because the
    // impostor needs it as its destination.
    auto socket = std::make_unique<UdpSocket>(0, 300, "127.0.0.1");
    const sockaddr_in masterAddress = *resolveAddress("127.0.0.1", socket->localPort());
    QbnUdpMaster board(std::move(socket), *resolveAddress("127.0.0.1", silentBoard.localPort()),
                       password, 1, 31, 41);
    // Five datagrams 20 ms apart spread over roughly 80 ms, well inside the master's 300 ms wait,
    // so they arrive while it is listening. Each carries seq 42, one above the 41 the master is
    // built with.
    std::thread rogue([&] {
        for (int i = 0; i < 5; ++i) {
            impostor.sendTo(masterAddress,
                            QbNet::Datagram::encode(42, 0, 0, password,
                                                    QbNet::encode(Frame::shortFrame(31, 1, 7))));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(board.exchange(QbnRequests::status(1, 31), 0), std::nullopt);
    // The thread uses locals by reference and must be joined before they go away; destroying a
    // joinable std::thread would end the program. The check above is an EXPECT, so a failure still
    // gets here.
    rogue.join();
}

// A transport whose peer sends prepared datagrams after each request.
class ScriptedTransport : public DatagramTransport {
public:
    using Answer = std::function<std::vector<Bytes>(const QbNet::Datagram& request)>;
    ScriptedTransport(sockaddr_in peer, Answer answer)
        : m_peer(peer), m_answer(std::move(answer)) {}

    // Decoding the request gives the script its seq, so a reply can be made to match it or to miss
    // it on purpose. The replies wait in the queue until receive() fetches them.
    bool sendTo(const sockaddr_in&, const std::vector<std::uint8_t>& bytes) override {
        ++sent;
        for (Bytes& reply : m_answer(*QbNet::Datagram::decode(bytes, password))) {
            m_pending.push_back(std::move(reply));
        }
        return true;
    }
    // An empty queue counts as a time-out at once, so tests with this transport spend no time
    // waiting.
    std::optional<ReceivedDatagram> receive() override {
        if (m_pending.empty()) {
            return std::nullopt;
        }
        ReceivedDatagram datagram{m_peer, std::move(m_pending.front())};
        m_pending.pop_front();
        return datagram;
    }
    std::chrono::milliseconds receiveTimeout() const override { return {}; }
    int sent = 0;

private:
    sockaddr_in m_peer;
    Answer m_answer;
    std::deque<Bytes> m_pending;
};

TEST(QbnUdpMasterTest, LateAnswersAreSkippedAndABadFrameEndsAtOnce) {
    // Nothing is sent to this address. It has to equal the sender that receive() reports, because
    // the master ignores replies from elsewhere.
    const sockaddr_in peer = *resolveAddress("127.0.0.1", 59);
    const Bytes good = QbNet::encode(Frame::shortFrame(31, 1, 0x09));
    Bytes bad = good;
    // The byte is changed before the datagram is built around it, so the datagram itself still
    // decodes and the damage shows up in the inner frame.
    bad[4] ^= 0x55;
    const struct {
        const char* what;
        bool badFrame;
        std::optional<Frame> result;
        int sent;
    } cases[] = {
        {"an older seq first, then the answer", false, Frame::shortFrame(31, 1, 0x09), 1},
        {"right seq, broken frame", true, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        auto transport =
            std::make_unique<ScriptedTransport>(peer, [&](const QbNet::Datagram& request) {
                return std::vector<Bytes>{
                    QbNet::Datagram::encode(request.seq - 1, 0, 7, password, good),
                    QbNet::Datagram::encode(request.seq, 0, 7, password, c.badFrame ? bad : good)};
            });
        // The reference is taken before the move. It stays valid because the master then owns the
        // transport and lives to the end of the loop body.
        ScriptedTransport& raw = *transport;
        QbnUdpMaster board(std::move(transport), peer, password, 1, 31, 0xFFFFFFFF);
        // Three further attempts are allowed, yet one send is expected in both cases: an older seq
        // is skipped without a resend, and a broken frame with the right seq ends the exchange
        // instead of using up the attempts.
        EXPECT_EQ(board.exchange(QbnRequests::status(1, 31), 3), c.result) << c.what;
        EXPECT_EQ(raw.sent, c.sent) << c.what;
    }
}

} // namespace
} // namespace tarvik
