#include "simulator/FakePlc.h"

#include "comm/CommError.h"
#include "comm/PlcUploader.h"
#include "comm/QbnRequests.h"
#include "comm/QbnUdpMaster.h"
#include "core/compiler/RecordFixture.h"
#include "core/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using QbNet::Frame;
using testing_support::eventually;
using State = FakePlc::State;

constexpr std::uint32_t password = 0x5EC12E7;
constexpr std::uint8_t boardAddress = 1;
constexpr std::uint8_t masterAddress = 31;

const PlcProfiles& boardProfiles() {
    static const PlcProfiles profiles = PlcProfiles::fromBytes(
        "[Braxo-P]\nThreads=2\nThread1Interval=10\nThread2Interval=10\n", "test.ini");
    return profiles;
}

Bytes word(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

/// The board on a port of its own choosing, and our UDP master talking to it over loopback.
class FakePlcTest : public ::testing::Test {
protected:
    FakePlcTest()
        : board(std::make_unique<FakePlc>(0, password, boardAddress, "Braxo-P", "127.0.0.1",
                                          &boardProfiles())),
          master(masterWaiting(1000)) {
        board->setOnChange([this] { ++changes; });
    }

    /// A master on the board's port. The fixture's waits well above what a loaded machine
    /// (sanitizer builds, tests side by side) takes to answer over loopback; a check that
    /// expects no answer uses a short wait, which it sits out in full with every retry.
    std::shared_ptr<QbnUdpMaster> masterWaiting(int timeoutMs) {
        return std::make_shared<QbnUdpMaster>("127.0.0.1", board->port(), 0, password, boardAddress,
                                              masterAddress, timeoutMs);
    }

    std::optional<std::uint16_t> control() {
        const auto bytes = master->readVM(0, QbnRequests::runControlAddress);
        if (!bytes || bytes->size() < 2) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
    }
    bool control(std::uint16_t value) {
        return master->writeVM(0, QbnRequests::runControlAddress, word(value));
    }
    /// Writes whole program lines of 16 bytes from line `first` on.
    void writeProgram(std::uint16_t first, Bytes bytes) {
        bytes.resize((bytes.size() + 15) / 16 * 16, 0);
        for (std::size_t line = 0; line < bytes.size() / 16; line += 8) {
            const std::size_t n = std::min<std::size_t>(8, bytes.size() / 16 - line);
            const Bytes chunk(bytes.begin() + static_cast<long>(16 * line),
                              bytes.begin() + static_cast<long>(16 * (line + n)));
            ASSERT_TRUE(master->writeMemory(525, static_cast<std::uint16_t>(first + line),
                                            static_cast<std::uint16_t>(n), 0, 8, 0, chunk));
        }
    }
    std::size_t moduleCount() {
        return board->withSimulator(
            [](Simulator* sim) { return sim != nullptr ? sim->modules().size() : 0u; });
    }

    std::atomic<int> changes{0};
    std::atomic<int> probed{0};
    std::unique_ptr<FakePlc> board;
    std::shared_ptr<QbnUdpMaster> master;
};

TEST_F(FakePlcTest, IdentifiesAndReportsItsRunStateThroughTheControlWord) {
    EXPECT_EQ(master->status(), 0x00);
    EXPECT_EQ(control(), 2) << "stopped before any upload";
    EXPECT_EQ(board->threadIntervals(), (std::vector<double>{10, 10}));

    // Counted while stopped: a running board reports a change after every step.
    const int before = changes;
    EXPECT_FALSE(control(7)) << "neither start nor stop is refused";
    EXPECT_EQ(board->state(), State::stopped);
    EXPECT_EQ(changes, before);

    ASSERT_TRUE(control(0));
    EXPECT_EQ(board->state(), State::running);
    EXPECT_EQ(control(), 0);
    EXPECT_EQ(moduleCount(), 0u) << "an empty program area runs nothing";
    EXPECT_EQ(board->lastError(), std::nullopt);
    EXPECT_FALSE(control(7));
    EXPECT_EQ(board->state(), State::running);

    ASSERT_TRUE(control(1));
    EXPECT_EQ(board->state(), State::stopped);
    EXPECT_EQ(control(), 2);
    EXPECT_EQ(moduleCount(), 0u);
    EXPECT_GT(changes, before) << "a stop is a change";
}

TEST_F(FakePlcTest, OtherBoardsRequestsAndReadsTooLargeForAFrameGetNoReply) {
    const struct {
        const char* name;
        Frame request;
    } cases[] = {
        {"identify for another board", QbnRequests::status(9, masterAddress)},
        {"a block read of 200 ints: 401 data bytes",
         QbnRequests::readBlock(boardAddress, masterAddress, {510, 0, 200, 0, 1, 0})},
        {"63 longs: 253 data bytes",
         QbnRequests::readBlock(boardAddress, masterAddress, {511, 0, 63, 0, 1, 1})},
        {"a huge count of a huge width",
         QbnRequests::readBlock(boardAddress, masterAddress, {525, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(board->handle(c.request), std::nullopt) << c.name;
    }
    // The largest read that fits: 125 longs is 501 bytes, 62 longs 249 bytes with the mark.
    const auto fits =
        board->handle(QbnRequests::readBlock(boardAddress, masterAddress, {511, 0, 62, 0, 1, 1}));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->data.size(), 249u);
    EXPECT_EQ(masterWaiting(150)->readMemory(510, 0, 200, 0, 1, 0), std::nullopt)
        << "the master times out";
}

TEST_F(FakePlcTest, MasterReadsAndWritesTheMemoryAreas) {
    ASSERT_TRUE(master->writeVM(0, 5, word(0x1234)));
    EXPECT_EQ(changes, 1) << "a write request is a change";
    EXPECT_EQ(board->memory()->read(VarRef::intWord(5)), SimValue(std::int16_t{0x1234}));
    EXPECT_EQ(master->readVM(0, 5), word(0x1234));
    ASSERT_TRUE(master->writeVM(1, 3, Bytes{1, 2, 3, 4}));
    EXPECT_EQ(board->memory()->read(VarRef::longSlot(3)), SimValue(std::int32_t{0x04030201}));
    EXPECT_EQ(master->readVM(1, 3), (Bytes{1, 2, 3, 4}));

    const Bytes floats{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};
    ASSERT_TRUE(master->writeMemory(512, 1, 2, 0, 1, 2, floats));
    EXPECT_EQ(board->memory()->read(VarRef::floatSlot(2)), SimValue(2.0f));
    EXPECT_EQ(master->readMemory(512, 1, 2, 0, 1, 2), floats);
    EXPECT_EQ(master->readMemory(510, 4095, 3, 0, 1, 0), (Bytes{0, 0, 0, 0, 0, 0}))
        << "elements beyond the area read as zero";
    EXPECT_FALSE(master->writeMemory(777, 0, 1, 0, 1, 0, word(1))) << "no such area";

    board->setBit(5, 0, true);
    EXPECT_EQ(master->readVM(0, 5), word(0x1235));
    EXPECT_EQ(board->uploads(), 0);
}

TEST_F(FakePlcTest, ProgramWritesCountBlocksInLinesWhateverWidthTheyName) {
    // Block 2, offset 3: the program area takes it at element 8 x 2 + 3 = 19 (byte 38), while
    // other areas keep the width the request names.
    const Bytes payload{0xDE, 0xAD, 0xBE, 0xEF};
    const struct {
        std::uint16_t area;
        std::uint16_t width;
        int element;
    } cases[] = {
        {525, 16, 19}, {525, 3, 19}, {525, 0, 19}, {525, 8, 19}, {510, 16, 35}, {510, 3, 9},
    };
    for (const auto& c : cases) {
        const int before = board->uploads();
        const auto reply = board->handle(QbnRequests::writeBlock(
            boardAddress, masterAddress, {c.area, 2, 1, 3, c.width, 0}, payload));
        ASSERT_TRUE(QbnRequests::acknowledged(reply)) << c.area << " width " << c.width;
        EXPECT_EQ(board->memory()->readArea(c.area, c.element, 2), payload)
            << c.area << " width " << c.width;
        EXPECT_EQ(board->uploads(), before) << "only a write at the program's start is an upload";
        board->memory()->writeArea(c.area, c.element, Bytes(4, 0));
    }
}

TEST_F(FakePlcTest, UploadedProgramRunsAndRestartsKeepRam) {
    const CompiledProgram program = testing::compiledProgram(testing::fixtureFile("records.xml"));
    ASSERT_TRUE(program.errors.empty());
    // Bytes left from an older, longer program follow the new one.
    writeProgram(static_cast<std::uint16_t>(program.image.size() / 16 + 4), Bytes(64, 0xA5));

    board->setProbe([this](Simulator& sim, double now) {
        probed += sim.threads().size() == 2 && now >= 0 ? 1 : 0;
    });
    const int before = board->uploads();
    PlcUploader(master).upload(program, {});
    EXPECT_EQ(board->state(), State::running);
    ASSERT_GT(program.image.size(), 8u * 16u) << "a program that takes several writes";
    EXPECT_EQ(board->uploads(), before + 1);
    EXPECT_TRUE(PlcUploader(master).verify(program, {}).empty());
    EXPECT_EQ(board->uploads(), before + 1) << "a verify reads only";
    EXPECT_EQ(moduleCount(), 15u);
    EXPECT_EQ(board->lastError(), std::nullopt);
    // And(1, not 0) is true once the program has stepped.
    const VarRef andOutput = program.outputs.at(1).at(0);
    EXPECT_TRUE(eventually([&] { return board->memory()->read(andOutput).isTrue(); }));
    EXPECT_TRUE(eventually([&] { return probed > 0; })) << "the board's probe hears the steps";

    board->memory()->write(VarRef::intWord(200), SimValue(std::int16_t{77}));
    ASSERT_TRUE(control(0));
    ASSERT_TRUE(control(0));
    EXPECT_EQ(moduleCount(), 15u);
    EXPECT_EQ(board->memory()->read(VarRef::intWord(200)), SimValue(std::int16_t{77}));
    EXPECT_TRUE(PlcUploader(master).verify(program, {}).empty());
}

TEST_F(FakePlcTest, ImagesThatOverrunTheirCountsOrHoldUnknownBlocksStillStart) {
    // Header: thread 1 at line 4, thread 2 at the very last line of the program area, thread 3
    // (which the two-thread board never runs) at line 6.
    Bytes header(64, 0);
    header[32] = 4;
    header[34] = 0xFF;
    header[35] = 0x0F;
    header[36] = 6;
    writeProgram(0, header);
    // Thread 1: a Copy of the constant 7 into int 101, then a block no catalog entry has.
    writeProgram(4, {0x59, 0x80, 0x01, 0x00, 0x07, 0xC0, 0x65, 0x10, 0xFE, 0x00});
    // Thread 2: a Copy claiming 65535 pairs in the last 16 bytes of the program area.
    writeProgram(4095, {0x59, 0x80, 0xFF, 0xFF, 0x01, 0x10, 0x02, 0x10, 0x03, 0x10, 0x04, 0x10,
                        0x05, 0x10, 0x06, 0x10});
    // Thread 3: a Copy of the constant 5 into int 100.
    writeProgram(6, {0x59, 0x80, 0x01, 0x00, 0x05, 0xC0, 0x64, 0x10});
    ASSERT_TRUE(control(0));
    EXPECT_EQ(board->state(), State::running);
    EXPECT_EQ(board->lastError(), "Neznámý blok 0xFE ve vlákně 1 (offset 0x48)");
    const std::vector<std::size_t> inputs = board->withSimulator([](Simulator* sim) {
        std::vector<std::size_t> counts;
        for (const auto& module : sim->modules()) {
            counts.push_back(module->inputs.size());
        }
        return counts;
    });
    // Thread 2 holds the enable and the three pairs the words left hold.
    EXPECT_EQ(inputs, (std::vector<std::size_t>{2, 4, 2}));
    EXPECT_TRUE(eventually([&] {
        return board->memory()->read(VarRef::intWord(101)) == SimValue(std::int16_t{7});
    })) << "the block before the unknown one runs";
    EXPECT_EQ(board->memory()->read(VarRef::intWord(100)), SimValue(std::int16_t{0}))
        << "a thread beyond the board's threads is decoded but never run";
}

TEST_F(FakePlcTest, StoppedBoardAnswersNothing) {
    ASSERT_EQ(master->status(), 0x00);
    board->stop();
    const int after = changes;
    EXPECT_EQ(board->handle(QbnRequests::status(boardAddress, masterAddress)), std::nullopt);
    EXPECT_EQ(masterWaiting(150)->status(), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(changes, after);
}

TEST(FakePlcPortTest, SecondBoardOnATakenPortFails) {
    FakePlc first(0, password, boardAddress, "Braxo-P");
    EXPECT_THROW({ FakePlc second(first.port(), password, boardAddress, "Braxo-P"); }, CommError);
}

} // namespace
} // namespace tarvik
