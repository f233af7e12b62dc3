/*
 * Tests the master side of the protocol at three depths. ScriptedMaster replaces the whole
 * exchange, so the request methods can be checked for the frames they build and the replies they
 * accept. ScriptedLine replaces only the serial line, leaving the real QbnSerialMaster to find
 * replies among other bytes, resend and time out. The PtyBoard tests run that master over a
 * pseudo-terminal against a board thread, where memory contents, run state and the sharing of one
 * device can be observed.
 */
#include "comm/QbnMaster.h"

#include "InMemoryBoard.h"
#include "PseudoTerminalBoard.h"
#include "comm/QbnRequests.h"
#include "comm/QbnSerialMaster.h"
#include "comm/QbnSlaveResponder.h"
#include "comm/SerialPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using QbNet::Frame;
using Clock = std::chrono::steady_clock;

// A master whose board is a function: it records each request and answers with the reply.
class ScriptedMaster : public QbnMaster {
public:
    explicit ScriptedMaster(std::optional<Frame> reply) : m_reply(std::move(reply)) {}
    using QbnMaster::exchange;
    std::uint8_t plcAddress() const override { return 1; }
    std::uint8_t ownAddress() const override { return 31; }
    // The request methods tested below arrive here with their finished frame. The scripted reply
    // is returned unchanged however many retries are asked for, so a test sees how one reply is
    // judged.
    std::optional<Frame> exchange(const Frame& request, int retries) override {
        requests.push_back(request);
        lastRetries = retries;
        return m_reply;
    }
    std::vector<Frame> requests;
    // Stays -1 until the first exchange, a value no request would pass as its retry count.
    int lastRetries = -1;

private:
    std::optional<Frame> m_reply;
};

TEST(QbnRequestsTest, RequestsCarryTheirCodesDataAndRetries) {
    // No reply is needed, since only the frames sent are compared; the results of the calls are
    // ignored.
    ScriptedMaster master(std::nullopt);
    master.status();
    // The address travels low byte first: 960 is 0x03C0 and so becomes 0xC0, 0x03.
    master.readVM(0, 960);
    const Bytes value{0x01, 0x00};
    master.writeVM(0, 960, value);
    // The wire order differs from the argument order: the count of 2, third here, goes fourth on
    // the wire, after the offset. Area 525 is 0x020D and is sent as 0x0D, 0x02.
    master.readMemory(525, 8, 2, 0, 8, 0);
    const Bytes elements{1, 2, 3, 4};
    master.writeMemory(500, 120, 2, 0, 1, 0, elements);
    master.scanI2C();
    ASSERT_EQ(master.requests.size(), 6u);
    EXPECT_EQ(master.requests[0], Frame::shortFrame(1, 31, 0x49));
    EXPECT_EQ(master.requests[1], Frame::longFrame(1, 31, 0x4D, {0x01, 0x00, 0xC0, 0x03}));
    EXPECT_EQ(master.requests[2],
              Frame::longFrame(1, 31, 0x45, {0x02, 0x00, 0xC0, 0x03, 0x01, 0x00}));
    // Block words: area, start, offset, count, width.
    EXPECT_EQ(master.requests[3],
              Frame::longFrame(1, 31, 0x4D, {0x01, 0x20, 0x0D, 0x02, 8, 0, 0, 0, 2, 0, 8, 0}));
    EXPECT_EQ(master.requests[4],
              Frame::longFrame(1, 31, 0x45,
                               {0x02, 0x20, 0xF4, 0x01, 120, 0, 0, 0, 2, 0, 1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(master.requests[5], Frame::longFrame(1, 31, 0x4D, {0x30, 0x00}));
    EXPECT_EQ(master.lastRetries, 1) << "the I2C scan retries once";
}

TEST(QbnRequestsTest, RepliesCountOnlyInTheirOwnForm) {
    EXPECT_EQ(ScriptedMaster(Frame::shortFrame(31, 1, 0x07)).status(), 0x07);
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x07, {0x81})).status(), std::nullopt)
        << "a state reply is a short frame";

    // The leading 0x81 marks a read reply and is stripped from the result. Any other first byte,
    // no data at all or a short frame gives nullopt, so a caller cannot mistake a refusal for
    // memory contents.
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x4D, {0x81, 2, 0})).readVM(0, 960),
              (Bytes{2, 0}));
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x4D, {0x80, 2, 0})).readVM(0, 960),
              std::nullopt);
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x4D, {})).readVM(0, 960), std::nullopt);
    EXPECT_EQ(ScriptedMaster(Frame::shortFrame(31, 1, 0x81)).readMemory(510, 0, 1, 0, 1, 0),
              std::nullopt);

    // A write counts as done only on a short frame with code 0x00, 0x20 or 0x30. The same code in
    // a long frame does not count, and neither does silence.
    const struct {
        std::optional<Frame> reply;
        bool acknowledged;
    } writes[] = {
        {Frame::shortFrame(31, 1, 0x00), true},
        {Frame::shortFrame(31, 1, 0x20), true},
        {Frame::shortFrame(31, 1, 0x30), true},
        {Frame::shortFrame(31, 1, 0x01), false},
        {Frame::shortFrame(31, 1, 0x40), false},
        {Frame::longFrame(31, 1, 0x00, {}), false},
        {std::nullopt, false},
    };
    for (const auto& c : writes) {
        ScriptedMaster master(c.reply);
        EXPECT_EQ(master.writeVM(0, 1, Bytes{0}), c.acknowledged);
        EXPECT_EQ(master.writeMemory(510, 0, 1, 0, 1, 0, Bytes{0, 0}), c.acknowledged);
    }
}

TEST(QbnRequestsTest, I2cScanDecodesTheBitMap) {
    // One mark byte is followed by 16 map bytes; an address sits in byte 1 + address / 8 at bit
    // address % 8. Address 60 is therefore byte 8, bit 4, or 0x10.
    Bytes data(17, 0);
    data[0] = 0xB0;
    data[1] = 0x01; // bit 0: address 0, never reported
    // An empty list means that the board answered and found nothing, unlike nullopt, which means
    // no usable answer.
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x4D, data)).scanI2C(), std::vector<int>{});
    data[9] = 0x01;  // address 64
    data[8] = 0x10;  // address 60
    data[16] = 0x80; // address 127, never reported
    // The result is in ascending order, whatever order the bits were set in.
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x4D, data)).scanI2C(),
              (std::vector<int>{60, 64}));
    data.pop_back();
    EXPECT_EQ(ScriptedMaster(Frame::longFrame(31, 1, 0x4D, data)).scanI2C(), std::nullopt)
        << "fewer than 17 data bytes";
}

// A serial line whose board answers each written request with the bytes of `answer`.
class ScriptedLine : public SerialLine {
public:
    using Answer = std::function<Bytes(const Bytes& written, int writeNo)>;
    explicit ScriptedLine(Answer answer) : m_answer(std::move(answer)) {}

    // An empty result means that nothing has arrived yet. The short sleep stands in for a line's
    // waiting time and keeps a master that polls until its deadline from spinning.
    std::vector<std::uint8_t> read(std::size_t maxBytes) override {
        if (m_input.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return {};
        }
        Bytes out;
        while (!m_input.empty() && out.size() < maxBytes) {
            out.push_back(m_input.front());
            m_input.pop_front();
        }
        return out;
    }
    // The answer is queued at once, so it is readable as soon as the write returns. The count goes
    // up first, which makes writeNo 1 for the first request.
    long write(const std::vector<std::uint8_t>& bytes) override {
        ++writes;
        const Bytes reply = m_answer(bytes, writes);
        m_input.insert(m_input.end(), reply.begin(), reply.end());
        return static_cast<long>(bytes.size());
    }
    // Drops whatever is queued, so a master that flushed after writing would lose its reply.
    void flush() override {
        ++flushes;
        m_input.clear();
    }
    int writes = 0;
    int flushes = 0;

private:
    Answer m_answer;
    std::deque<std::uint8_t> m_input;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const Frame stateReply = Frame::shortFrame(31, 1, 0x05);

TEST(QbnSerialMasterTest, SkipsEchoAndNoiseAndTakesTheReply) {
    // The echo is itself a well-formed frame, but addressed to 1 instead of 31, so a good checksum
    // alone must not make it the reply.
    auto line = std::make_unique<ScriptedLine>([](const Bytes& written, int) {
        // A half-duplex line: the request comes back, then noise, then the board's reply.
        return concat({written, {0x00, 0xFF, 0x16}, QbNet::encode(stateReply)});
    });
    // The reference is taken before the move; the line stays where it is on the heap and lives as
    // long as the master that now owns it.
    ScriptedLine& raw = *line;
    QbnSerialMaster master(std::move(line), 1, 31, 500);
    EXPECT_EQ(master.status(), 0x05);
    EXPECT_EQ(raw.writes, 1);
    EXPECT_EQ(raw.flushes, 1);
}

TEST(QbnSerialMasterTest, BadChecksumEndsTheAttemptAndTheNextResends) {
    auto line = std::make_unique<ScriptedLine>([](const Bytes&, int writeNo) {
        Bytes reply = QbNet::encode(stateReply);
        if (writeNo == 1) {
            // Byte 4 of a short frame is its checksum, here 0x25 turned into 0xDA. The start and
            // end bytes stay intact, so the checksum alone spoils the frame.
            reply[4] ^= 0xFF;
        }
        return reply;
    });
    ScriptedLine& raw = *line;
    QbnSerialMaster master(std::move(line), 1, 31, 500);
    EXPECT_EQ(master.exchange(QbnRequests::status(1, 31)), stateReply);
    EXPECT_EQ(raw.writes, 2);
    EXPECT_EQ(raw.flushes, 2) << "every attempt flushes before it writes";
}

TEST(QbnSerialMasterTest, SilentBoardGivesNoneAfterEachAttemptsTimeOut) {
    // Retries come on top of the first attempt, and each attempt has the full time-out: 2 retries
    // at 100 ms must take at least 300 ms.
    const struct {
        int retries;
        int attempts;
    } cases[] = {{0, 1}, {2, 3}};
    for (const auto& c : cases) {
        auto line = std::make_unique<ScriptedLine>([](const Bytes&, int) { return Bytes{}; });
        ScriptedLine& raw = *line;
        QbnSerialMaster master(std::move(line), 1, 31, 100);
        const auto start = Clock::now();
        EXPECT_EQ(master.exchange(QbnRequests::status(1, 31), c.retries), std::nullopt);
        const auto waited = Clock::now() - start;
        EXPECT_EQ(raw.writes, c.attempts);
        EXPECT_GE(waited, std::chrono::milliseconds(100 * c.attempts));
        // The generous upper limit only catches a hang; a tight one would fail on a busy machine.
        EXPECT_LT(waited, std::chrono::seconds(30));
    }
}

TEST(QbnSerialMasterTest, PartialReplyRunsIntoTheDeadline) {
    auto line = std::make_unique<ScriptedLine>([](const Bytes&, int) {
        Bytes reply = QbNet::encode(Frame::longFrame(31, 1, 0x4D, {0x81, 1, 2}));
        // The whole frame is 12 bytes. The six left include both start bytes and the length, so
        // the master sees a frame begin but never gets the rest.
        reply.resize(6);
        return reply;
    });
    QbnSerialMaster master(std::move(line), 1, 31, 80);
    const auto start = Clock::now();
    EXPECT_EQ(master.exchange(QbnRequests::readVM(1, 31, 0, 0), 0), std::nullopt);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

// A board on the master side of a pseudo-terminal pair, answering from an in-memory board.
class PtyBoard : public testing::Test {
protected:
    // Each test gets a fresh board. Area 525 holds 256 bytes, which is 16 lines of 8 words.
    testing_support::PseudoTerminalBoard m_board{{510, 64}, {525, 256}};
};

TEST_F(PtyBoard, SerialMasterIdentifiesReadsWritesStopsAndStarts) {
    QbnSerialMaster master(m_board.path(), 57600, true, 5, 31, 500);
    EXPECT_EQ(master.status(), testing_support::InMemoryBoard::runningState);

    const Bytes stop{0x01, 0x00};
    // The control word does not read back as written: 1 requests the stop, and 2 is read once the
    // board has stopped.
    ASSERT_TRUE(master.writeVM(0, QbnRequests::runControlAddress, stop));
    EXPECT_EQ(master.readVM(0, QbnRequests::runControlAddress), (Bytes{0x02, 0x00}));
    EXPECT_EQ(master.status(), testing_support::InMemoryBoard::stoppedState);

    // Two program lines of 8 words from line 1: elements 8 to 23 of area 525.
    Bytes lines(32);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = static_cast<std::uint8_t>(i + 1);
    }
    ASSERT_TRUE(master.writeMemory(525, 1, 2, 0, 8, 0, lines));
    EXPECT_EQ(master.readMemory(525, 1, 2, 0, 8, 0), lines);
    const Bytes area = m_board.memory().area(525);
    EXPECT_EQ(Bytes(area.begin() + 16, area.begin() + 48), lines);
    EXPECT_FALSE(master.writeMemory(525, 100, 2, 0, 8, 0, lines)) << "beyond the area: refused";
    EXPECT_EQ(master.readMemory(777, 0, 1, 0, 1, 0), std::nullopt) << "unknown area";

    const Bytes run{0x00, 0x00};
    ASSERT_TRUE(master.writeVM(0, QbnRequests::runControlAddress, run));
    EXPECT_EQ(master.readVM(0, QbnRequests::runControlAddress), (Bytes{0x00, 0x00}));
    // One change for the stop and one for the start; the reads and memory writes between them add
    // none.
    EXPECT_EQ(m_board.memory().runChanges(), 2);
}

// The window's watch and a visualisation station may both reach boards on one serial device:
// their masters must take turns on it instead of reading each other's answers.
TEST_F(PtyBoard, MastersOnOneDeviceTakeTurns) {
    QbnSerialMaster first(m_board.path(), 57600, true, 5, 31, 500);
    QbnSerialMaster second(m_board.path(), 57600, true, 5, 31, 500);
    // Both threads count into it, hence the atomic.
    std::atomic<int> wrong{0};
    const auto talk = [&](QbnSerialMaster& master, std::uint16_t line) {
        // One program line of 8 words of its own per master; no retries, so an answer the other
        // master took shows as a failed exchange.
        const QbnRequests::Block block{525, line, 1, 0, 8, 0};
        for (int round = 0; round < 15; ++round) {
            const Bytes words(16, static_cast<std::uint8_t>(line * 40 + round));
            const bool wrote = QbnRequests::acknowledged(
                master.exchange(QbnRequests::writeBlock(5, 31, block, words), 0));
            const std::optional<Bytes> read =
                QbnRequests::dataOf(master.exchange(QbnRequests::readBlock(5, 31, block), 0));
            // A missing read reply is an empty optional, which also compares unequal to the words.
            if (!wrote || read != words) {
                ++wrong;
            }
        }
    };
    std::thread other([&] { talk(second, 2); });
    talk(first, 1);
    // The join must come before the count is read and before `second`, which the thread still
    // uses, is destroyed.
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(PtyBoard, RequestToAnotherAddressTimesOut) {
    // The board answers for address 5 only, so a request to 6 gets no reply. The lower time limit
    // below shows that the master waited out its 150 ms instead of giving up early.
    QbnSerialMaster master(m_board.path(), 57600, true, 6, 31, 150);
    const auto start = Clock::now();
    EXPECT_EQ(master.exchange(QbnRequests::status(6, 31), 0), std::nullopt);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(30));
}

} // namespace
} // namespace tarvik
