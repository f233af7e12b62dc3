/*
 * Tests WatchSession end to end over loopback UDP: the session polls through a QbnUdpMaster, a
 * QbnUdpSlave receives the requests, and a responder answers them from an in-memory board. The
 * fixture sits between slave and responder, where it logs block requests and can leave reads
 * unanswered. Tests put raw little-endian bytes into the board and read typed values from the
 * session, or write typed values and inspect the bytes. The request log shows how a refresh is cut
 * into blocks and whether a write was sent at all.
 */
#include "comm/WatchSession.h"

#include "InMemoryBoard.h"
#include "comm/CommSettings.h"
#include "comm/QbnRequests.h"
#include "comm/QbnSlaveResponder.h"
#include "comm/QbnUdpMaster.h"
#include "comm/QbnUdpSlave.h"
#include "comm/UdpSocket.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <mutex>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using QbNet::Frame;
using std::chrono::milliseconds;
using testing_support::InMemoryBoard;
using Blocks = std::vector<QbnRequests::Block>;

// Slave and master are both given this value.
constexpr std::uint32_t password = 0x0BADCAFE;
// Integer words, longs and floats of the board behind the slave.
constexpr std::size_t boardInts = 512;
// Valid indexes end one below these sizes, so boardInts and boardSlots themselves name the first
// word and slot past the end. The failing writes at the end use exactly those.
constexpr std::size_t boardSlots = 128;

// A watched board on loopback: our UDP slave in front of an in-memory board at address 1. Block
// reads of `silentFrom` and the areas above it go unanswered; every block request is logged.
class WatchedBoard : public testing::Test {
protected:
    void SetUp() override {
        // Area sizes are in bytes: 512 words of 2 bytes make 1024, and 128 slots of 4 bytes make
        // 512.
        m_memory.addArea(510, 2 * boardInts);
        m_memory.addArea(511, 4 * boardSlots);
        m_memory.addArea(512, 4 * boardSlots);
        // The handler runs while the test's own thread is blocked in poll or write, so what both
        // sides touch is guarded: the log by m_lock, the silence limit by being atomic.
        m_slave = std::make_unique<QbnUdpSlave>(0, password, [this](const Frame& request) {
            const std::optional<QbnRequests::Block> block =
                request.kind == Frame::Kind::Long ? QbnRequests::parseBlock(request.data)
                                                  : std::nullopt;
            // Only Long frames that parse as a block request are logged; everything else goes
            // straight to the responder.
            if (block) {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_blocks.emplace_back(request.fc, *block);
            }
            // Only reads are silenced. A write to the same area still reaches the board, and the
            // silenced read is already in the log.
            if (block && request.fc == QbnRequests::readCode && block->area >= m_silentFrom) {
                return std::optional<Frame>();
            }
            return m_responder.answer(request);
        });
    }

    WatchSession session(const CompiledProgram& program) {
        // Each session gets its own master, aimed at the port the slave was given by the system.
        return WatchSession(
            m_project, program,
            std::make_shared<QbnUdpMaster>("127.0.0.1", m_slave->port(), 0, password, 1, 31, 100));
    }
    // The block requests of one function code since the last call.
    Blocks take(std::uint8_t fc) {
        // The handler may be adding entries at this moment, so the copy and the clearing happen
        // under one lock.
        const std::lock_guard<std::mutex> guard(m_lock);
        Blocks found;
        for (const auto& [code, block] : m_blocks) {
            if (code == fc) {
                found.push_back(block);
            }
        }
        // Clears the whole log, not just the entries returned, so asking for reads also drops
        // logged writes. Tests call this before a step to start from an empty log.
        m_blocks.clear();
        return found;
    }

    QvnProject m_project{QvnProject::newProjectRoot(std::nullopt)};
    InMemoryBoard m_memory;
    QbnSlaveResponder m_responder{1, m_memory};
    // 0x10000 lies above the areas 510 to 512 used here, so nothing is silenced until a test
    // lowers it.
    std::atomic<int> m_silentFrom{0x10000};
    std::mutex m_lock;
    std::vector<std::pair<std::uint8_t, QbnRequests::Block>> m_blocks;
    // Declared last and therefore destroyed first, so the slave is gone before the responder, log
    // and lock its handler uses.
    std::unique_ptr<QbnUdpSlave> m_slave;
};

// Low byte first, also for negative values: -7 is 0xFFF9 and gives F9 FF.
Bytes le16(int value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

// Low byte first: 100000 is 0x000186A0 and gives A0 86 01 00.
Bytes le32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// The caller keeps from + count within bytes; nothing is checked here.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Block 10 output 0 is int word 2, block 11 outputs 1 and 2 are bit 5 of word 3 and long 1,
// block 12 output 0 is float 0.
CompiledProgram watchedProgram() {
    CompiledProgram program;
    // Four words, 0 to 3, just cover the highest one used below, word 3.
    program.intWords = 4;
    program.outputs[10][0] = VarRef::intWord(2);
    program.outputs[11][1] = VarRef::bitOf(3, 5);
    program.outputs[11][2] = VarRef::longSlot(1);
    program.outputs[12][0] = VarRef::floatSlot(0);
    // The same places as the outputs above. How many longs and floats a refresh reads follows from
    // the highest slot listed here, as the block test below shows.
    program.variables = {{"a.Q", VarRef::intWord(2)},
                         {"b.B", VarRef::bitOf(3, 5)},
                         {"b.L", VarRef::longSlot(1)},
                         {"c.F", VarRef::floatSlot(0)}};
    return program;
}

TEST_F(WatchedBoard, BoardValuesReachTheViewsThroughTheirWires) {
    // Pin 0 of block 21 has two wires, and pin 1 of block 20 has one in each section. Block 22 has
    // an unreadable input pin and no output pin at all.
    m_project = QvnProject::read(
        "<QVN_PROJ><CONNECTIONS><IN_CONNECTIONS>"
        "<CONNECTION IN_MODULE_ID=\"20\" IN_PIN_ID=\"1\" OUT_MODULE_ID=\"10\" OUT_PIN_ID=\"0\"/>"
        "<CONNECTION IN_MODULE_ID=\"21\" IN_PIN_ID=\"0\" OUT_MODULE_ID=\"10\" OUT_PIN_ID=\"0\"/>"
        "<CONNECTION IN_MODULE_ID=\"21\" IN_PIN_ID=\"0\" OUT_MODULE_ID=\"11\" OUT_PIN_ID=\"1\"/>"
        "<CONNECTION IN_MODULE_ID=\"22\" IN_PIN_ID=\"x\" OUT_MODULE_ID=\"12\"/>"
        "</IN_CONNECTIONS><PARAM_CONNECTIONS>"
        "<CONNECTION IN_MODULE_ID=\"20\" IN_PIN_ID=\"1\" OUT_MODULE_ID=\"11\" OUT_PIN_ID=\"2\"/>"
        "</PARAM_CONNECTIONS></CONNECTIONS></QVN_PROJ>");
    // The third argument is 0, 1 or 2 for the integer, long and float areas, the same value that
    // ends each expected block in the refresh test.
    ASSERT_TRUE(m_memory.write(510, 2, 0, le16(-7)));
    ASSERT_TRUE(m_memory.write(510, 3, 0, le16(1 << 5)));
    ASSERT_TRUE(m_memory.write(511, 1, 1, le32(100000)));
    ASSERT_TRUE(m_memory.write(512, 0, 2, le32(std::bit_cast<std::uint32_t>(2.5f))));

    WatchSession watch = session(watchedProgram());
    // Reads through the LiveValues interface, which is how a view would see the session.
    const LiveValues& live = watch;
    // Before any poll a wired variable already has a zero of its own type, while an output without
    // a variable gives nullopt further down.
    EXPECT_EQ(live.outputValue(10, 0), (PinState{std::int16_t{0}, 0})) << "before the first read";
    EXPECT_FALSE(watch.lastSuccess());

    ASSERT_TRUE(watch.poll());
    EXPECT_EQ(watch.reads(), 1);
    EXPECT_EQ(watch.lastError(), std::nullopt);
    EXPECT_TRUE(watch.lastSuccess());

    EXPECT_EQ(live.outputValue(10, 0), (PinState{std::int16_t{-7}, 0}));
    EXPECT_EQ(live.outputValue(11, 1), (PinState{true, 0}));
    EXPECT_EQ(live.outputValue(11, 2), (PinState{std::int32_t{100000}, 0}));
    EXPECT_EQ(live.outputValue(12, 0), (PinState{2.5f, 0}));
    EXPECT_EQ(live.outputValue(10, 1), std::nullopt) << "an output without a variable";
    EXPECT_EQ(live.outputValue(99, 0), std::nullopt);

    EXPECT_EQ(live.inputValue(20, 1, false), (PinState{std::int16_t{-7}, 0}));
    EXPECT_EQ(live.inputValue(20, 1, true), (PinState{std::int32_t{100000}, 0}))
        << "a parameter pin has wires of its own";
    EXPECT_EQ(live.inputValue(20, 0, false), std::nullopt) << "an unwired input";
    EXPECT_EQ(live.inputValue(21, 0, false), (PinState{true, 0})) << "the later wire counts";
    EXPECT_EQ(live.inputValue(22, 0, false), (PinState{2.5f, 0}))
        << "missing and unreadable pin numbers count as 0";
    EXPECT_EQ(live.displays(), nullptr);
}

TEST_F(WatchedBoard, RefreshReadsEachAreaInBoundedBlocks) {
    const struct {
        const char* what;
        int intWords;
        std::vector<VarRef> variables;
        // A block carries at most 240 bytes: 120 words or 60 four-byte slots. So 300 words become
        // 120 + 120 + 60, and 61 floats become 60 + 1. The highest slot sets the count, whatever
        // the order of the list: long 9 means 10 longs from slot 0. A program without words still
        // reads one, so a poll has to reach the board in every case.
        Blocks reads;
    } cases[] = {
        {"300 words and 10 longs",
         300,
         {VarRef::longSlot(9), VarRef::longSlot(3), VarRef::intWord(299)},
         {{510, 0, 120, 0, 1, 0},
          {510, 120, 120, 0, 1, 0},
          {510, 240, 60, 0, 1, 0},
          {511, 0, 10, 0, 1, 1}}},
        {"no words at all", 0, {}, {{510, 0, 1, 0, 1, 0}}},
        {"61 floats",
         5,
         {VarRef::floatSlot(60)},
         {{510, 0, 5, 0, 1, 0}, {512, 0, 60, 0, 1, 2}, {512, 60, 1, 0, 1, 2}}},
    };
    for (const auto& c : cases) {
        CompiledProgram program;
        program.intWords = c.intWords;
        for (const VarRef& ref : c.variables) {
            program.variables.push_back({"v", ref});
        }
        WatchSession watch = session(program);
        // Drops whatever the previous case or opening the session has logged, so that the
        // comparison below sees this poll alone.
        take(QbnRequests::readCode);
        EXPECT_TRUE(watch.poll()) << c.what;
        EXPECT_EQ(take(QbnRequests::readCode), c.reads) << c.what;
    }
}

TEST_F(WatchedBoard, UnansweredRefreshKeepsWhatItStoredAndTriesAgain) {
    WatchSession watch = session(watchedProgram());
    ASSERT_TRUE(m_memory.write(511, 1, 1, le32(5)));
    ASSERT_TRUE(watch.poll());
    // Kept to show that a failed poll leaves the time of the last good one alone.
    const std::optional<WatchSession::TimePoint> firstSuccess = watch.lastSuccess();

    // The integers still answer, the longs no longer do.
    ASSERT_TRUE(m_memory.write(510, 2, 0, le16(42)));
    ASSERT_TRUE(m_memory.write(511, 1, 1, le32(6)));
    // Silences areas 511 and 512, so the refresh gets its integers and then stalls on the longs.
    m_silentFrom = 511;
    take(QbnRequests::readCode);
    EXPECT_FALSE(watch.poll());
    // Checks areas instead of an exact list, so repeated tries at area 511 do not matter.
    for (const QbnRequests::Block& read : take(QbnRequests::readCode)) {
        EXPECT_NE(read.area, 512) << "stops at the unanswered request";
    }
    EXPECT_EQ(watch.lastError(), "PLC neodpovídá");
    // Counts only refreshes that went through to the end.
    EXPECT_EQ(watch.reads(), 1);
    EXPECT_EQ(watch.lastSuccess(), firstSuccess);
    // Values are stored area by area, so after a failure new and old ones stand side by side: word
    // 2 already shows 42 while long 1 still shows 5 instead of 6.
    EXPECT_EQ(watch.outputValue(10, 0), (PinState{std::int16_t{42}, 0})) << "stored before";
    EXPECT_EQ(watch.outputValue(11, 2), (PinState{std::int32_t{5}, 0})) << "the last value";

    m_silentFrom = 0x10000;
    EXPECT_TRUE(watch.poll());
    EXPECT_EQ(watch.lastError(), std::nullopt);
    EXPECT_EQ(watch.reads(), 2);
    EXPECT_EQ(watch.outputValue(11, 2), (PinState{std::int32_t{6}, 0}));
}

TEST(WatchSessionTest, PeerThatNeverAnswersFailsAfterFourHalfSecondAttempts) {
    // Bound but never answering. The requests queue up in its receive buffer, where they can be
    // counted afterwards.
    UdpSocket silentPeer(0, 100, "127.0.0.1");
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    CommSettings settings(project);
    settings.host = "127.0.0.1";
    settings.port = silentPeer.localPort();
    settings.timeoutMs = 5000; // the watch uses its own short time-out
    EXPECT_EQ(WatchSession::masterFor(settings)->replyTimeout(),
              milliseconds(WatchSession::settingsTimeoutMs));

    // Even an empty program sends a request, so there is something to repeat and count.
    WatchSession watch(project, CompiledProgram{}, settings);
    EXPECT_FALSE(watch.poll());
    EXPECT_EQ(watch.lastError(), "PLC neodpovídá");
    EXPECT_EQ(watch.reads(), 0);
    // Every attempt has reached the peer before poll() gave up.
    int attempts = 0;
    // Ends once 100 ms pass without a datagram, the time-out given to silentPeer.
    while (silentPeer.receive()) {
        ++attempts;
    }
    EXPECT_EQ(attempts, 4);
}

TEST_F(WatchedBoard, WritesTakeTheVariablesType) {
    CompiledProgram program;
    program.outputs[1][0] = VarRef::intWord(4);
    program.outputs[1][1] = VarRef::longSlot(2);
    program.outputs[1][2] = VarRef::floatSlot(3);
    program.outputs[1][3] = VarRef::bitOf(6, 3);
    program.outputs[1][4] = VarRef::bitOf(6, 0);
    WatchSession watch = session(program);
    const struct {
        const char* what;
        int pin;
        SimValue value;
        std::uint16_t area;
        // A byte offset into the area, so index times element size: word 4 is at 8, long 2 at 8,
        // float 3 at 12 and word 6 at 12. In the values, 70000 - 65536 leaves 4464, and -2.5
        // rounds to the even -2, which is 0xFFFFFFFE.
        std::size_t at;
        Bytes stored;
    } cases[] = {
        {"70000.0 keeps the low 16 bits", 0, SimValue(70000.0f), 510, 8, le16(4464)},
        {"2.5 rounds to even", 0, SimValue(2.5f), 510, 8, le16(2)},
        {"3.5 rounds to even", 0, SimValue(3.5f), 510, 8, le16(4)},
        {"NaN as 0", 0, SimValue(std::nanf("")), 510, 8, le16(0)},
        {"a long's low 16 bits", 0, SimValue(std::int32_t{70000}), 510, 8, le16(4464)},
        {"true as 1", 0, SimValue(true), 510, 8, le16(1)},
        {"an int sign-extends", 1, SimValue(std::int16_t{-2}), 511, 8, le32(0xFFFFFFFE)},
        {"a float rounds into a long", 1, SimValue(-2.5f), 511, 8, le32(0xFFFFFFFE)},
        {"true as 1.0", 2, SimValue(true), 512, 12, le32(std::bit_cast<std::uint32_t>(1.0f))},
        {"a long as a float", 2, SimValue(std::int32_t{-3}), 512, 12,
         le32(std::bit_cast<std::uint32_t>(-3.0f))},
        {"bit 3 set, the others kept", 3, SimValue(true), 510, 12, le16(0x8009)},
        {"bit 0 cleared, the others kept", 4, SimValue(std::int16_t{0}), 510, 12, le16(0x8008)},
    };
    // Start value for the two bit cases, which build on each other and must stay in this order:
    // 0x8001 with bit 3 set is 0x8009, and clearing bit 0 then gives 0x8008.
    ASSERT_TRUE(m_memory.write(510, 6, 0, le16(0x8001)));
    for (const auto& c : cases) {
        EXPECT_TRUE(watch.write(1, c.pin, c.value)) << c.what;
        EXPECT_EQ(slice(m_memory.area(c.area), c.at, c.stored.size()), c.stored) << c.what;
    }
}

TEST_F(WatchedBoard, WritesThatCannotReachTheirVariable) {
    CompiledProgram program;
    // A bit shares its word with 15 others, so the word is read before it is written. Word 512 is
    // the first past the end, its read fails, and no write follows.
    program.outputs[1][0] = VarRef::bitOf(static_cast<int>(boardInts), 2);
    program.outputs[1][1] = VarRef::longSlot(static_cast<int>(boardSlots));
    // 70000 does not fit the 16 bits of a word number, whose maximum is 65535, so the write fails
    // before anything is sent.
    program.outputs[1][2] = VarRef::intWord(70000);
    WatchSession watch = session(program);
    take(QbnRequests::writeCode);
    EXPECT_FALSE(watch.write(1, 0, SimValue(true))) << "the bit's word cannot be read";
    EXPECT_FALSE(watch.write(1, 9, SimValue(true))) << "no variable behind the output";
    EXPECT_FALSE(watch.write(2, 0, SimValue(true))) << "no such block";
    EXPECT_FALSE(watch.write(1, 2, SimValue(true))) << "beyond what a request can name";
    EXPECT_TRUE(take(QbnRequests::writeCode).empty()) << "none of these sends a write";

    EXPECT_FALSE(watch.write(1, 1, SimValue(true))) << "the board refuses the write";
    // The log was emptied just above, so this counts the long write alone: it is sent once and not
    // repeated after the refusal.
    EXPECT_EQ(take(QbnRequests::writeCode).size(), 1u);
}

} // namespace
} // namespace tarvik
