/*
 * Runs the uploader's upload and verify against virtual boards and checks the bytes stored, the
 * requests sent, the progress steps, the error texts and the time spent. In the UDP fixture a
 * request travels over loopback to a slave, then through an optional rule that may refuse, drop or
 * alter the answer, and on to a responder over in-memory areas. Masters and uploaders built by the
 * fixture share a fake clock, so waits can be checked to the millisecond. The rule and the request
 * log are used by both the slave's callback and the test, under one lock. The last test repeats
 * the work over a pseudo-terminal and adds a watch session.
 */
#include "comm/PlcUploader.h"

#include "ClockedSocket.h"
#include "InMemoryBoard.h"
#include "PseudoTerminalBoard.h"
#include "comm/CommProfile.h"
#include "comm/CommSettings.h"
#include "comm/PlcError.h"
#include "comm/QbnRequests.h"
#include "comm/QbnSerialMaster.h"
#include "comm/QbnSlaveResponder.h"
#include "comm/QbnUdpMaster.h"
#include "comm/QbnUdpSlave.h"
#include "comm/SocketAddress.h"
#include "comm/WatchSession.h"
#include "compiler/CompiledProgram.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using QbNet::Frame;
using std::chrono::milliseconds;
using testing_support::InMemoryBoard;
using Step = std::pair<std::string, double>;
using Steps = std::vector<Step>;

constexpr std::uint32_t password = defaultBoardPassword;

// Byte i of the image is i * 7 + 1 modulo 256, so byte 16 is 0x71. The pattern repeats only after
// 256 bytes, which makes a shifted or swapped line show up in a comparison.
CompiledProgram programOf(std::size_t imageBytes) {
    CompiledProgram program;
    for (std::size_t i = 0; i < imageBytes; ++i) {
        program.image.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    }
    // Little-endian elements: the ints 1, 2 and 3, the longs 4 and 0x01000005, and the float 1.0
    // (0x3F800000).
    program.romInt = {1, 0, 2, 0, 3, 0};
    program.romLong = {4, 0, 0, 0, 5, 0, 0, 1};
    program.romFloat = {0, 0, 0x80, 0x3F};
    return program;
}

// None for a frame that is not long as well as for data that does not parse as a block, so callers
// can pass any request.
std::optional<QbnRequests::Block> blockOf(const Frame& request) {
    return request.kind == Frame::Kind::Long ? QbnRequests::parseBlock(request.data) : std::nullopt;
}

bool isBlock(const Frame& request, std::uint8_t fc, std::uint16_t area) {
    const std::optional<QbnRequests::Block> block = blockOf(request);
    return request.fc == fc && block && block->area == area;
}

// The value written to the run-control word, none for any other request.
std::optional<int> controlWrite(const Frame& request) {
    const Bytes& d = request.data;
    // Block writes use the same function code, so they are ruled out first. The size check comes
    // before the indexing because the value ends at d[5]. The address is little-endian in d[2] and
    // d[3].
    if (request.fc != QbnRequests::writeCode || blockOf(request) || d.size() < 6 || d[1] != 0 ||
        (d[2] | d[3] << 8) != PlcUploader::controlAddress) {
        return std::nullopt;
    }
    // The value is little-endian too; in these tests 1 stops the program and 0 starts it.
    return d[4] | d[5] << 8;
}

// Texts exactly, fractions to rounding.
void expectStep(const Step& actual, const Step& expected) {
    EXPECT_EQ(actual.first, expected.first);
    EXPECT_NEAR(actual.second, expected.second, 1e-9) << expected.first;
}

void expectSteps(const Steps& actual, const Steps& expected) {
    // A fatal check, since the loop indexes both lists by the length of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        expectStep(actual[i], expected[i]);
    }
}

// The addresses are swapped because the answer goes back to the sender. Code 0x01 refuses; the
// acknowledgement used further down has 0x00.
Frame refusal(const Frame& request) {
    return Frame::shortFrame(request.sa, request.da, 0x01);
}

// Our virtual board on loopback: the UDP slave in front of an in-memory board at address 1.
// A test may put a rule between the slave and the board to make the board misbehave; every
// request that reaches the board side is logged.
class UploadBoard : public testing::Test {
protected:
    using Rule = std::function<std::optional<Frame>(const Frame&, QbnSlaveResponder&)>;

    void SetUp() override {
        // Area numbers with their sizes in bytes: 500 to 502 receive the int, long and float
        // constants, and 525 the program image.
        const std::pair<std::uint16_t, std::size_t> areas[] = {
            {500, 2048}, {501, 4096}, {502, 4096}, {510, 8192},
            {511, 4096}, {512, 4096}, {525, 8192}};
        for (const auto& [area, bytes] : areas) {
            m_memory.addArea(area, bytes);
        }
        // Port 0 lets the system pick a free one, which master() then asks the slave for. The rule
        // runs with m_lock held, so a rule must not call setRule(), requests() or clearRequests():
        // the mutex is not recursive and the call would deadlock.
        m_slave = std::make_unique<QbnUdpSlave>(0, password, [this](const Frame& request) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            // A rule gets the responder as well, so it can pass a request on, change the real
            // answer, or return none to stay silent.
            return m_rule ? m_rule(request, m_responder) : m_responder.answer(request);
        });
    }

    // Masters and uploaders keep time on the test's clock: a silent reply costs exactly the
    // master's time-out on it and a pause passes at once.
    std::shared_ptr<QbnMaster> master(std::uint32_t withPassword = password, int timeoutMs = 100) {
        return std::make_shared<QbnUdpMaster>(
            std::make_unique<testing_support::ClockedSocket>(timeoutMs, m_clock),
            *resolveAddress("127.0.0.1", m_slave->port()), withPassword, 1, 31, 1000);
    }
    PlcUploader uploader() { return PlcUploader(master(), m_clock); }
    // Time passed on the test's clock since `start`.
    milliseconds since(CommClock::TimePoint start) const {
        return std::chrono::duration_cast<milliseconds>(m_clock.now() - start);
    }
    // An empty rule restores the normal board.
    void setRule(Rule rule) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_rule = std::move(rule);
    }
    std::vector<Frame> requests() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    // Lets a test look at the writes of its next upload alone.
    void clearRequests() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_requests.clear();
    }
    // The (start, count, width, kind) of every block write to the area, in order.
    std::vector<std::tuple<int, int, int, int>> writesTo(std::uint16_t area) {
        std::vector<std::tuple<int, int, int, int>> found;
        for (const Frame& request : requests()) {
            if (isBlock(request, QbnRequests::writeCode, area)) {
                // isBlock() has just established that the request parses, so there is a value to
                // dereference.
                const QbnRequests::Block block = *blockOf(request);
                found.emplace_back(block.start, block.count, block.width, block.kind);
            }
        }
        return found;
    }

    testing_support::FakeCommClock m_clock;
    InMemoryBoard m_memory;
    // Refers to m_memory and so has to be declared after it.
    QbnSlaveResponder m_responder{1, m_memory};
    std::mutex m_lock;
    Rule m_rule;
    std::vector<Frame> m_requests;
    // Declared last so that it is destroyed first: its callback uses the lock, the log, the rule
    // and the responder above.
    std::unique_ptr<QbnUdpSlave> m_slave;
};

// The range must lie within the bytes; nothing is clipped.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST_F(UploadBoard, UploadsStartsAndVerifiesAnOddLengthImageToItsLastByte) {
    // Seventeen bytes are one more than a 16-byte line, so the last byte sits alone in a second
    // line that has to be padded.
    const CompiledProgram program = programOf(17);
    PlcUploader board = uploader();
    Steps steps;
    board.upload(program, [&](const std::string& text, double f) { steps.emplace_back(text, f); });
    expectSteps(steps, {{"Spojení s PLC", 0},
                        {"Zastavení programu", 0.05},
                        {"Konstanty", 0.1},
                        {"Program 17 / 17 B", 0.95},
                        {"Spuštění programu", 0.97},
                        {"Hotovo", 1}});
    Bytes expected = program.image;
    expected.resize(32, 0);
    EXPECT_EQ(slice(m_memory.area(525), 0, 32), expected) << "two lines: byte 16 is written";
    EXPECT_EQ(writesTo(525), (std::vector<std::tuple<int, int, int, int>>{{0, 2, 8, 0}}));
    EXPECT_EQ(slice(m_memory.area(500), 0, 6), program.romInt);
    EXPECT_EQ(slice(m_memory.area(501), 0, 8), program.romLong);
    EXPECT_EQ(slice(m_memory.area(502), 0, 4), program.romFloat);
    EXPECT_TRUE(m_memory.isRunning());
    EXPECT_EQ(m_memory.runChanges(), 2) << "stopped once, started once";

    steps.clear();
    EXPECT_EQ(
        board.verify(program, [&](const std::string& t, double f) { steps.emplace_back(t, f); }),
        std::vector<std::string>{});
    expectSteps(
        steps,
        {{"Spojení s PLC", 0}, {"Program 17 / 17 B", 0.9}, {"Program v PLC odpovídá projektu", 1}});

    // Word 8 of the area is bytes 16 and 17. The first becomes 0x71 ^ 0xFF = 0x8E, and the second
    // stays at its padding value 0, so exactly one difference is expected.
    const Bytes changed{static_cast<std::uint8_t>(program.image[16] ^ 0xFF), 0};
    ASSERT_TRUE(m_memory.write(525, 8, 0, changed));
    EXPECT_EQ(board.verify(program, nullptr),
              std::vector<std::string>{"Program se liší na adrese 0x0010 (PLC 8E, projekt 71)"})
        << "the last byte of the odd image is compared";
}

TEST_F(UploadBoard, SettingsNameTheBoardAndItsPassword) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    CommSettings settings(project);
    settings.host = "127.0.0.1";
    settings.port = m_slave->port();
    settings.password = password;
    settings.plcAddress = 1;
    // Unlike uploader(), this passes neither a master nor the test's clock, so the host, port,
    // password and address must all come from the settings.
    PlcUploader board(settings);
    const CompiledProgram program = programOf(20);
    board.upload(program, nullptr);
    EXPECT_EQ(slice(m_memory.area(525), 0, 20), program.image);
    EXPECT_EQ(board.verify(program, nullptr), std::vector<std::string>{});
}

TEST_F(UploadBoard, WrongPasswordMeetsSilenceAfterTheMastersTimeOut) {
    // Flipping some bits guarantees a password other than the board's. Upload and verify both
    // begin with the state request, so both are expected to fail in the same way.
    PlcUploader stranger(master(password ^ 0x5A5A, 100), m_clock);
    for (const bool uploading : {true, false}) {
        const CommClock::TimePoint start = m_clock.now();
        try {
            if (uploading) {
                stranger.upload(programOf(32), nullptr);
            } else {
                stranger.verify(programOf(32), nullptr);
            }
            FAIL() << "an unauthenticated master gets no answer";
        } catch (const PlcError& error) {
            EXPECT_EQ(error.kind(), PlcError::Kind::NoResponse);
            EXPECT_STREQ(error.what(), "PLC neodpovídá (stav)");
            // The text is meant for the user and must not contain the board's password.
            EXPECT_EQ(std::string(error.what()).find(std::to_string(password)), std::string::npos);
        }
        // One state request of four attempts of 100 ms, and no more.
        EXPECT_EQ(since(start), milliseconds(400));
    }
    EXPECT_TRUE(requests().empty()) << "nothing reaches the board";
    EXPECT_EQ(m_memory.runChanges(), 0);
}

TEST_F(UploadBoard, RequestsKeepToTheLineAndConstantLimits) {
    // 130 bytes fill eight lines and two bytes of a ninth. A program write takes at most eight
    // lines, so this makes two writes.
    CompiledProgram program = programOf(130);
    // 600 bytes are 300 ints, sent as 120, 120 and 60. Longs go 60 at a time, so either kind stops
    // at 240 bytes of data per write.
    program.romInt.assign(600, 0);
    for (std::size_t i = 0; i < 600; i += 2) {
        program.romInt[i] = static_cast<std::uint8_t>(i / 2);
    }
    program.romLong.assign(61 * 4 + 3, 9); // a trailing partial element is not sent
    program.romFloat.clear();
    PlcUploader board = uploader();
    Steps steps;
    board.upload(program, [&](const std::string& text, double f) { steps.emplace_back(text, f); });

    using Writes = std::vector<std::tuple<int, int, int, int>>;
    EXPECT_EQ(writesTo(525), (Writes{{0, 8, 8, 0}, {8, 1, 8, 0}}));
    Bytes expected = program.image;
    expected.resize(144, 0);
    EXPECT_EQ(slice(m_memory.area(525), 0, 144), expected) << "the last line ends in 14 zeros";
    // One step more than for a short image, because progress is reported after each of the two
    // program writes.
    ASSERT_EQ(steps.size(), 7u);
    // Program progress runs from 0.15 to 0.95 by lines written: eight of nine lines give about
    // 0.861. The byte count in the next text stops at 130 although 144 bytes are sent.
    expectStep(steps[3], {"Program 128 / 130 B", 0.15 + 0.8 * 8 / 9});
    expectStep(steps[4], {"Program 130 / 130 B", 0.95});
    EXPECT_EQ(writesTo(500), (Writes{{0, 120, 1, 0}, {120, 120, 1, 0}, {240, 60, 1, 0}}));
    EXPECT_EQ(slice(m_memory.area(500), 0, 600), program.romInt);
    EXPECT_EQ(writesTo(501), (Writes{{0, 60, 1, 1}, {60, 1, 1, 1}}));
    EXPECT_TRUE(writesTo(502).empty()) << "an empty table is skipped";

    // A single byte still costs a whole line, and an empty image writes no program but does send
    // the three constant tables, one write each. With romInImage set, the tables are not sent
    // separately.
    const struct {
        std::size_t imageBytes;
        bool romInImage;
        Writes program;
        std::size_t constantWrites;
    } cases[] = {
        {1, false, {{0, 1, 8, 0}}, 3},
        {0, false, {}, 3},
        {16, true, {{0, 1, 8, 0}}, 0},
    };
    for (const auto& c : cases) {
        clearRequests();
        CompiledProgram small = programOf(c.imageBytes);
        small.romInImage = c.romInImage;
        board.upload(small, nullptr);
        EXPECT_EQ(writesTo(525), c.program) << c.imageBytes;
        EXPECT_EQ(writesTo(500).size() + writesTo(501).size() + writesTo(502).size(),
                  c.constantWrites)
            << c.imageBytes;
        // An empty image leaves the area as the previous upload left it, so there is nothing to
        // compare.
        if (!small.image.empty()) {
            Bytes line = small.image;
            // The big upload above left other values in this line, so the zeros show that the
            // padding is really written.
            line.resize(16, 0);
            EXPECT_EQ(slice(m_memory.area(525), 0, 16), line) << c.imageBytes;
        }
    }
}

TEST_F(UploadBoard, EachFailureNamesWhatWentWrong) {
    // The returned rule keeps its own copy of the predicate, because it is called long after this
    // function has returned.
    const auto refuse = [](std::function<bool(const Frame&)> which) -> Rule {
        return [which](const Frame& request, QbnSlaveResponder& memory) {
            return which(request) ? std::optional<Frame>(refusal(request)) : memory.answer(request);
        };
    };
    const auto acknowledgeOnly = [](int value) -> Rule {
        // The board acknowledges the run-control word but does not act on it.
        return [value](const Frame& request, QbnSlaveResponder& memory) {
            // An optional without a value never equals an int, so requests other than the
            // run-control write go on to the board.
            return controlWrite(request) == value
                       ? std::optional<Frame>(Frame::shortFrame(request.sa, request.da, 0x00))
                       : memory.answer(request);
        };
    };
    const struct {
        const char* what;
        Rule rule;
        std::string message;
        milliseconds waited;
        bool leftRunning;
    } cases[] = {
        {"stop refused", refuse([](const Frame& r) { return controlWrite(r) == 1; }),
         "Zápis do PLC selhal (stop)", milliseconds(0), true},
        {"long constants refused",
         refuse([](const Frame& r) { return isBlock(r, QbnRequests::writeCode, 501); }),
         "Zápis do PLC selhal (konstanty 501)", milliseconds(0), false},
        {"second program request refused", refuse([](const Frame& r) {
             return isBlock(r, QbnRequests::writeCode, 525) && blockOf(r)->start == 8;
         }),
         "Zápis do PLC selhal (program, řádek 8)", milliseconds(0), false},
        {"start refused", refuse([](const Frame& r) { return controlWrite(r) == 0; }),
         "Zápis do PLC selhal (start)", milliseconds(0), false},
        {"program does not start", acknowledgeOnly(0),
         "Program se v PLC nespustil – nejspíš se nevešel do jeho paměti (Arduino UNO R4 zvládne "
         "zhruba 35 bloků), zmenši projekt",
         milliseconds(0), false},
        // Twenty looks with 0.2 s between them.
        {"board never stops", acknowledgeOnly(1), "PLC se nepodařilo zastavit", milliseconds(3800),
         true},
    };
    for (const auto& c : cases) {
        // Most cases leave the board stopped. Starting it again gives each case the same beginning
        // and gives leftRunning its meaning.
        m_memory.start();
        setRule(c.rule);
        PlcUploader board = uploader();
        const CommClock::TimePoint start = m_clock.now();
        try {
            board.upload(programOf(130), nullptr);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const PlcError& error) {
            EXPECT_EQ(error.what(), c.message) << c.what;
        }
        // Refusals come back at once and cost no time on the test's clock. Twenty looks have
        // nineteen pauses between them: 19 * 200 ms = 3800 ms.
        EXPECT_EQ(since(start), c.waited) << c.what;
        // A failure before the stop takes effect leaves the old program running; after that the
        // board stays stopped, since an upload that fails does not start it.
        EXPECT_EQ(m_memory.isRunning(), c.leftRunning) << c.what;
    }
}

TEST_F(UploadBoard, BoardSilentAfterTheStartCountsAsDone) {
    std::atomic<bool> started{false};
    setRule([&](const Frame& request, QbnSlaveResponder& memory) -> std::optional<Frame> {
        if (started) {
            return std::nullopt;
        }
        // The start request itself is still answered below; the silence begins with the request
        // after it.
        started = controlWrite(request) == 0;
        return memory.answer(request);
    });
    PlcUploader board = uploader();
    Steps steps;
    const CommClock::TimePoint start = m_clock.now();
    board.upload(programOf(40), [&](const std::string& t, double f) { steps.emplace_back(t, f); });
    // The rule holds a reference to the local flag, while the slave lives on until the fixture is
    // destroyed, so the rule has to go before the flag does.
    setRule(nullptr);
    expectStep(steps.back(), {"Hotovo", 1});
    // The check lasts one second: two silent looks of four 100 ms attempts, each followed by
    // a pause of 0.1 s.
    EXPECT_EQ(since(start), milliseconds(1000));
}

TEST_F(UploadBoard, VerificationReportsDifferencesAndWhatCouldNotBeRead) {
    const CompiledProgram program = programOf(300);
    PlcUploader board = uploader();
    board.upload(program, nullptr);

    // Cuts the last two bytes off each block read from the area, so the answer arrives but is one
    // word short.
    const auto shortAnswers = [](std::uint16_t area) -> Rule {
        return [area](const Frame& request, QbnSlaveResponder& memory) {
            std::optional<Frame> answer = memory.answer(request);
            if (isBlock(request, QbnRequests::readCode, area) && answer &&
                answer->kind == Frame::Kind::Long) {
                answer->data.resize(answer->data.size() - 2);
            }
            return answer;
        };
    };
    // The change is made to the board's memory after a complete upload, and the rule applies only
    // to the verify that follows.
    const struct {
        const char* what;
        std::function<void()> change;
        Rule rule;
        std::vector<std::string> texts;
        std::string finalStep;
    } cases[] = {
        {"identical board", [] {}, nullptr, {}, "Program v PLC odpovídá projektu"},
        {"one program byte",
         [&] {
             // Word 0x91 is bytes 0x122 and 0x123. The first keeps its value, so only 0x0123
             // differs: 0x123 * 7 + 1 = 2038, whose low byte is F6.
             ASSERT_TRUE(m_memory.write(525, 0x0122 / 2, 0, Bytes{program.image[0x122], 0xAB}));
         },
         nullptr,
         {"Program se liší na adrese 0x0123 (PLC AB, projekt F6)"},
         "Program v PLC se liší"},
        {"a long constant",
         [&] {
             // Rewrites the second long, changing only its top byte from 1 to 2.
             ASSERT_TRUE(m_memory.write(501, 1, 1, Bytes{5, 0, 0, 2}));
         },
         nullptr,
         {"Konstanty Long v PLC se liší od projektu"},
         "Program v PLC se liší"},
        {"program read short",
         [] {},
         shortAnswers(525),
         {"Program v PLC nejde přečíst celý (řádek 0)"},
         "Program v PLC nejde ověřit"},
        {"int constants read short",
         [] {},
         shortAnswers(500),
         {"Konstanty Int v PLC nejde přečíst"},
         "Program v PLC nejde ověřit"},
        {"float constants unanswered",
         [] {},
         [](const Frame& request, QbnSlaveResponder& memory) {
             return isBlock(request, QbnRequests::readCode, 502)
                        ? std::optional<Frame>(refusal(request))
                        : memory.answer(request);
         },
         {"Konstanty Float v PLC nejde přečíst"},
         "Program v PLC nejde ověřit"},
    };
    for (const auto& c : cases) {
        // The previous rule must be gone before the upload, which then also undoes the previous
        // case's change to the memory.
        setRule(nullptr);
        board.upload(program, nullptr);
        c.change();
        setRule(c.rule);
        Steps steps;
        EXPECT_EQ(board.verify(program,
                               [&](const std::string& t, double f) { steps.emplace_back(t, f); }),
                  c.texts)
            << c.what;
        // The last step keeps two outcomes apart: a program that differs and one that could not be
        // read. A refused read counts as unreadable and is reported in the list, whereas silence
        // ends in an exception, as the next test shows.
        expectStep(steps.back(), {c.finalStep, 1});
    }
}

TEST_F(UploadBoard, UnansweredProgramReadGivesUpAfterThreeSeconds) {
    PlcUploader board = uploader();
    board.upload(programOf(130), nullptr);
    setRule([](const Frame& request, QbnSlaveResponder& memory) -> std::optional<Frame> {
        if (isBlock(request, QbnRequests::readCode, 525) && blockOf(request)->start == 8) {
            return std::nullopt;
        }
        return memory.answer(request);
    });
    const CommClock::TimePoint start = m_clock.now();
    try {
        board.verify(programOf(130), nullptr);
        FAIL() << "the second program read never gets an answer";
    } catch (const PlcError& error) {
        EXPECT_STREQ(error.what(), "PLC neodpovídá (program, řádek 8)");
    }
    // Each failed read takes four attempts of 100 ms, then 0.2 s until the next; the first
    // failure ends at 0.4 s and the one 3 s after it gives up.
    EXPECT_EQ(since(start), milliseconds(3000 + 400));
}

// A board behind a pseudo-terminal pair: our serial master on one side, a responder over the
// in-memory board reading frames from the other.
class SerialUploadBoard : public testing::Test {
protected:
    testing_support::PseudoTerminalBoard m_board{{500, 2048}, {501, 2048}, {502, 2048}, {510, 2048},
                                                 {511, 2048}, {512, 2048}, {525, 2048}};
};

TEST_F(SerialUploadBoard, UploadVerifyAndWatchOverASerialLine) {
    // 45 bytes take three lines, so 48 bytes are expected on the board, the last three of them
    // zero.
    CompiledProgram program = programOf(45);
    // Word 2 is used below, so the program needs at least three int words.
    program.intWords = 3;
    program.outputs[7][0] = VarRef::intWord(2);
    // The uploader and the watch session share this master, and so the one serial line.
    auto master = std::make_shared<QbnSerialMaster>(m_board.path(), 57600, true, 5, 31, 500);
    PlcUploader board(master);
    board.upload(program, nullptr);
    Bytes expected = program.image;
    expected.resize(48, 0);
    EXPECT_EQ(slice(m_board.memory().area(525), 0, 48), expected);
    EXPECT_TRUE(m_board.memory().isRunning());
    EXPECT_EQ(board.verify(program, nullptr), std::vector<std::string>{});

    // Written after the upload, as the program's own running value would be: word 2 of area 510
    // gets 0x3039, which is 12345, low byte first.
    ASSERT_TRUE(m_board.memory().write(510, 2, 0, Bytes{0x39, 0x30}));
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    WatchSession watch(project, program, master);
    ASSERT_TRUE(watch.poll());
    // Output 0 of block 7 was bound to int word 2, so one poll has to bring back the value just
    // written.
    EXPECT_EQ(watch.outputValue(7, 0), (PinState{std::int16_t{12345}, 0}));
}

} // namespace
} // namespace tarvik
