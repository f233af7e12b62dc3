/*
 * Checks how a board's Wi‑Fi and server connection are set up: reading its scan and status
 * answers, limiting the texts, and sending a configuration step by step. Tests without the fixture
 * hand bytes straight to the parsing functions. The others talk through a master to a scripted
 * board, then compare the frames or steps it recorded. A configuration opens with step 0 and
 * closes with step 8, and the first step refused or left unanswered ends it with false. A text
 * over its length limit throws before the first step instead.
 */
#include "visualisation/BoardSetup.h"

#include "comm/QbNetFrame.h"
#include "comm/QbnMaster.h"
#include "comm/QbnUdpMaster.h"
#include "comm/QbnUdpSlave.h"
#include "support/ScriptedWifiBoard.h"
#include "visualisation/BoardSetupError.h"
#include "visualisation/OrvaneBoardPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using QbNet::Frame;
using test::Bytes;
using test::bytesOf;
using test::joined;
using test::scanEntry;

// The destination comes first in a frame: requests below start with boardAddress, and scripted
// replies start with pcAddress.
constexpr std::uint8_t boardAddress = test::ScriptedWifiBoard::boardAddress;
constexpr std::uint8_t pcAddress = test::ScriptedWifiBoard::pcAddress;

// googletest builds a new fixture for each test, so recorded frames and scripted replies do not
// carry over. Within one test, forget() clears the record.
class WifiBoard : public testing::Test, public test::ScriptedWifiBoard {};

TEST(BoardSetupScan, AnswersAreCutDeduplicatedAndSortedByStrength) {
    // The first byte counts the entries, with 255 for a board without Wi‑Fi. An entry is a signed
    // strength, a flag, the length of the name and the name. In the cut-off row, 0xB0 (-80), flag
    // 1 and length 9 are followed by one byte of name, so that entry is dropped and the two before
    // it stay.
    const struct {
        const char* what;
        // Starts at the count: the echoed command byte has already been taken off.
        Bytes answer;
        // In the expected order, strongest first. A repeated name keeps its first entry even when
        // a later one is stronger, as with -70 before -40, and equal strengths must not change
        // places, so the sort has to be stable. A byte that is not valid UTF-8 becomes U+FFFD, the
        // three bytes EF BF BD.
        std::vector<WifiNetwork> networks;
    } cases[] = {
        {"an empty answer", {}, {}},
        {"no networks", {0}, {}},
        {"no Wi‑Fi on the board", joined({{255}, scanEntry(-50, true, "skola")}), {}},
        {"the third entry cut off",
         joined({{3},
                 scanEntry(-50, true, "skola"),
                 scanEntry(-60, false, "host"),
                 {0xB0, 1, 9, 'k'}}),
         {{"skola", -50, true}, {"host", -60, false}}},
        {"an entry without its whole header",
         joined({{2}, scanEntry(-50, true, "skola"), {0xB0, 1}}),
         {{"skola", -50, true}}},
        {"fewer entries than counted",
         joined({{5}, scanEntry(-70, false, "a")}),
         {{"a", -70, false}}},
        {"bytes after the counted entries",
         joined({{1}, scanEntry(-70, false, "a"), scanEntry(-20, false, "b")}),
         {{"a", -70, false}}},
        {"a repeated name keeps the first",
         joined({{2}, scanEntry(-70, true, "dílna"), scanEntry(-40, false, "dílna")}),
         {{"dílna", -70, true}}},
        {"strongest first",
         joined({{3},
                 scanEntry(-80, true, "a"),
                 scanEntry(-40, true, "b"),
                 scanEntry(-60, true, "c")}),
         {{"b", -40, true}, {"c", -60, true}, {"a", -80, true}}},
        {"equal strengths keep the board's order",
         joined({{3},
                 scanEntry(-60, true, "z"),
                 scanEntry(-30, true, "y"),
                 scanEntry(-60, true, "x")}),
         {{"y", -30, true}, {"z", -60, true}, {"x", -60, true}}},
        {"an empty name and a bad byte",
         joined({{2}, scanEntry(-60, false, ""), scanEntry(-61, false, "a\xFF")}),
         {{"", -60, false}, {"a\xEF\xBF\xBD", -61, false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardSetup::networksOf(c.answer), c.networks) << c.what;
    }
}

TEST(BoardSetupStatus, ReportsAreReadWithUnknownStatesMapped) {
    // Four header bytes hold the Wi‑Fi state, the server state, the signed strength and a flag,
    // and the rest is the message. 0xC4 is 196 - 256 = -60. A flag of 9 reads as true, so it need
    // not be exactly 1. A first byte of 255 means no status, which differs from the unknown state
    // 7: that one still gives a report.
    const struct {
        const char* what;
        Bytes answer;
        std::optional<BoardCloudStatus> status;
    } cases[] = {
        {"exactly the header",
         {2, 1, 0xC4, 1},
         BoardCloudStatus{BoardCloudStatus::Wifi::joined, BoardCloudStatus::Server::ok, -60, true,
                          ""}},
        {"with a message", joined({{1, 5, 0xFF, 0}, bytesOf("Připojuji…")}),
         BoardCloudStatus{BoardCloudStatus::Wifi::joining, BoardCloudStatus::Server::unreachable,
                          -1, false, "Připojuji…"}},
        {"the last known states",
         {3, 6, 0x7F, 9},
         BoardCloudStatus{BoardCloudStatus::Wifi::failed, BoardCloudStatus::Server::denied, 127,
                          true, ""}},
        {"unknown states", {7, 9, 0, 0}, BoardCloudStatus{}},
        {"a bad byte in the message",
         {0, 0, 0, 0, 'o', 0xC3},
         BoardCloudStatus{BoardCloudStatus::Wifi::off, BoardCloudStatus::Server::none, 0, false,
                          "o\xEF\xBF\xBD"}},
        {"no status", {255, 1, 0xC4, 1}, std::nullopt},
        {"too short", {2, 1, 0xC4}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardSetup::statusOf(c.answer), c.status) << c.what;
    }
}

TEST(BoardSetupLengths, TheFirstTextTooLongForTheBoardIsNamed) {
    const std::string twoByteLetters = "ččččččččččč"; // 11 letters, 22 bytes
    // The limits are 32, 64, 63, 36 and 64 bytes in the order of the fields below. They count
    // bytes, not letters: 11 two-byte letters take 22 bytes and fit, while 22 of them take 44 and
    // are refused although 22 is below 32. With two texts too long, the password is named before
    // the key.
    const struct {
        const char* what;
        // Kept in the parameter order of checkLengths. All five have the same type, so a swapped
        // pair would still compile.
        std::string ssid, password, server, identifier, key;
        std::optional<std::string> message;
    } cases[] = {
        {"everything at its limit", std::string(32, 's'), std::string(64, 'p'),
         std::string(63, 'h'), std::string(36, 'i'), std::string(64, 'k'), std::nullopt},
        {"letters are counted in bytes", twoByteLetters, "", "", "", "", std::nullopt},
        {"network name", std::string(33, 's'), "", "", "", "",
         "Název Wi‑Fi sítě (SSID) je příliš dlouhý: deska pojme nejvýš 32 bajtů, zadáno 33."},
        {"two-byte letters over the limit", twoByteLetters + twoByteLetters, "", "", "", "",
         "Název Wi‑Fi sítě (SSID) je příliš dlouhý: deska pojme nejvýš 32 bajtů, zadáno 44."},
        {"password", "", std::string(70, 'p'), "", "", "",
         "Heslo Wi‑Fi je příliš dlouhý: deska pojme nejvýš 64 bajtů, zadáno 70."},
        {"server address has one byte less", "", "", std::string(64, 'h'), "", "",
         "Adresa serveru je příliš dlouhý: deska pojme nejvýš 63 bajtů, zadáno 64."},
        {"identifier", "", "", "", std::string(37, 'i'), "",
         "Identifikátor desky je příliš dlouhý: deska pojme nejvýš 36 bajtů, zadáno 37."},
        {"key", "", "", "", "", std::string(65, 'k'),
         "Klíč desky je příliš dlouhý: deska pojme nejvýš 64 bajtů, zadáno 65."},
        {"the first of two", "", std::string(65, 'p'), "", "", std::string(65, 'k'),
         "Heslo Wi‑Fi je příliš dlouhý: deska pojme nejvýš 64 bajtů, zadáno 65."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardSetup::checkLengths(c.ssid, c.password, c.server, c.identifier, c.key),
                  c.message)
            << c.what;
    }
}

TEST_F(WifiBoard, ScanAndStatusAskTheBoardWithFunctionCode4D) {
    // The weaker network comes first here, so the expected order below also shows that scan()
    // sorts what it received.
    scanAnswer(joined({{2}, scanEntry(-80, false, "host"), scanEntry(-45, true, "skola")}));
    statusAnswer(joined({{2, 1, 0xC4, 1}, bytesOf("OK")}));
    QbnUdpMaster board = master();

    EXPECT_EQ(BoardSetup::scan(board),
              (std::vector<WifiNetwork>{{"skola", -45, true}, {"host", -80, false}}));
    EXPECT_EQ(BoardSetup::status(board),
              (BoardCloudStatus{BoardCloudStatus::Wifi::joined, BoardCloudStatus::Server::ok, -60,
                                true, "OK"}));
    // The data of a request is the command byte, a zero and then the payload, which is empty for
    // both of these commands.
    EXPECT_EQ(received(),
              (std::vector<Frame>{Frame::longFrame(boardAddress, pcAddress, 0x4D, {0x40, 0}),
                                  Frame::longFrame(boardAddress, pcAddress, 0x4D, {0x42, 0})}));
}

TEST_F(WifiBoard, RepliesThatAreNoAnswerGiveNone) {
    // An answer repeats the command with 0x80 added, so a scan (0x40) expects 0xC0 and a status
    // (0x42) expects 0xC2. Each reply here is tried on both calls and must suit neither, which is
    // why the row for another command uses 0xC1.
    const struct {
        const char* what;
        std::optional<Frame> reply;
    } cases[] = {
        {"a short frame", Frame::shortFrame(pcAddress, boardAddress, 0x20)},
        {"no data", Frame::longFrame(pcAddress, boardAddress, 0x4D, {})},
        {"another command's answer", Frame::longFrame(pcAddress, boardAddress, 0x4D, {0xC1, 1})},
        {"the command without the answer bit",
         Frame::longFrame(pcAddress, boardAddress, 0x4D, {0x40, 0})},
    };
    QbnUdpMaster board = master();
    for (const auto& c : cases) {
        replyWith(c.reply);
        EXPECT_EQ(BoardSetup::scan(board), std::nullopt) << c.what;
        EXPECT_EQ(BoardSetup::status(board), std::nullopt) << c.what;
    }
    // The echoed command alone is an empty answer: a board without networks.
    replyWith(Frame::longFrame(pcAddress, boardAddress, 0x4D, {0xC0}));
    EXPECT_EQ(BoardSetup::scan(board), std::vector<WifiNetwork>{});
    // 0xC0 answers the scan command only, so the same frame is no status.
    EXPECT_EQ(BoardSetup::status(board), std::nullopt);
}

TEST_F(WifiBoard, ASilentBoardGivesNoneAndFalse) {
    replyWith(std::nullopt);
    QbnUdpMaster board = master(50);
    EXPECT_EQ(BoardSetup::scan(board), std::nullopt);
    EXPECT_EQ(BoardSetup::status(board), std::nullopt);
    EXPECT_FALSE(BoardSetup::configure("skola", "heslo", "h", "s", "i", "k", {}, board));
    const std::vector<Bytes> sent = steps();
    // The loop below would pass on an empty list, so this makes sure that the beginning did go
    // out.
    ASSERT_FALSE(sent.empty());
    // Repeats of step 0 are accepted, so the test does not depend on how often the master sends an
    // unanswered frame.
    for (const Bytes& step : sent) {
        EXPECT_EQ(step, Bytes{0}) << "nothing after the unanswered beginning";
    }
}

TEST_F(WifiBoard, SubCommand9GoesAloneAndIsTrueOnlyWhenTheBoardTakesIt) {
    QbnUdpMaster board = master();
    EXPECT_TRUE(BoardSetup::sendCode9(board));
    EXPECT_EQ(received(),
              (std::vector<Frame>{Frame::longFrame(boardAddress, pcAddress, 0x4D, {0x41, 0, 9})}));

    // Clears the first call's frame, so that steps() below shows the refused request alone.
    forget();
    refuseRequest(0);
    EXPECT_FALSE(BoardSetup::sendCode9(board)) << "refused";
    EXPECT_EQ(steps(), std::vector<Bytes>{{9}});

    // Success needs both the right command and a byte after it: 0xC1 alone lacks the byte, and
    // 0xC2 with a 1 belongs to the status command.
    const struct {
        const char* what;
        std::optional<Frame> reply;
    } cases[] = {
        {"silent", std::nullopt},
        {"an empty answer", Frame::longFrame(pcAddress, boardAddress, 0x4D, {0xC1})},
        {"a status answer", Frame::longFrame(pcAddress, boardAddress, 0x4D, {0xC2, 1})},
    };
    QbnUdpMaster impatient = master(50);
    for (const auto& c : cases) {
        replyWith(c.reply);
        EXPECT_FALSE(BoardSetup::sendCode9(impatient)) << c.what;
    }
}

// A plan of 64 addresses, every one different, with a writable bit address at index 41.
OrvaneBoardPlan fullPlan() {
    OrvaneBoardPlan plan;
    // The index runs from 0x1200 to 0x123F and makes the addresses differ, so a block that starts
    // at the wrong place or repeats an address shows up in the comparison.
    for (std::uint16_t i = 0; i < OrvaneBoardPlan::maxSignals; ++i) {
        plan.addresses.push_back(
            {static_cast<std::uint8_t>(1 + i % 3), 0, static_cast<std::uint16_t>(0x1200 + i)});
        // Signals and addresses are parallel lists: entry i of one belongs to entry i of the
        // other, so both must grow together.
        plan.signals.push_back({std::to_string(i) + ".0"});
    }
    // Position 41 is the second address of the second block, so the flag is checked away from the
    // start of a block. Its index 0x0304 has two different bytes, which shows their order.
    plan.addresses[41] = {0, 5, 0x0304};
    plan.signals[41].writable = true;
    return plan;
}

// Builds the expected step 7 for the addresses from "from" up to but not including "to": the step
// number, the position of the first address, then four bytes for each one. These are the kind, the
// bit with 0x80 added when writable, and the index with its low byte first. Address 41 with bit 5
// and index 0x0304 gives 0, 0x85, 0x04, 0x03.
Bytes addressBytes(const OrvaneBoardPlan& plan, std::size_t from, std::size_t to) {
    Bytes bytes{7, static_cast<std::uint8_t>(from)};
    for (std::size_t i = from; i < to; ++i) {
        const BoardAddress& a = plan.addresses[i];
        const bool writable = plan.signals[i].writable;
        bytes.insert(bytes.end(), {a.kind, static_cast<std::uint8_t>(a.bit | (writable ? 0x80 : 0)),
                                   static_cast<std::uint8_t>(a.index & 0xFF),
                                   static_cast<std::uint8_t>(a.index >> 8)});
    }
    return bytes;
}

// The steps in sending order, with the same texts as configureFull(), so the two must be changed
// together. The block ends are fixed at 40 and 64, so the plan needs 64 addresses. Step 7 appears
// twice, which puts the closing 8 at position 9.
std::vector<Bytes> fullConfiguration(const OrvaneBoardPlan& plan) {
    return {{0},
            joined({{1}, bytesOf("Škola")}),
            joined({{2}, bytesOf("tajné heslo")}),
            joined({{3}, bytesOf("boards.example.test")}),
            joined({{4}, bytesOf("skleník")}),
            joined({{5}, bytesOf("0f8fad5b-d9cb-469f-a165-70867728950e")}),
            joined({{6}, bytesOf("klic-desky")}),
            addressBytes(plan, 0, 40),
            addressBytes(plan, 40, 64),
            {8}};
}

// Only the plan and the link name vary, and the link name goes out as step 4. Taking the base
// class lets a test pass a master that sends nothing.
bool configureFull(QbnMaster& board, const OrvaneBoardPlan& plan,
                   const std::string& session = "skleník") {
    return BoardSetup::configure("Škola", "tajné heslo", "boards.example.test", session,
                                 "0f8fad5b-d9cb-469f-a165-70867728950e", "klic-desky", plan, board);
}

TEST_F(WifiBoard, AConfigurationSendsEveryStepInOrderWithThePlanInBlocksOf40) {
    const OrvaneBoardPlan plan = fullPlan();
    QbnUdpMaster board = master();
    ASSERT_TRUE(configureFull(board, plan));
    const std::vector<Bytes> sent = steps();
    EXPECT_EQ(sent, fullConfiguration(plan));
    // Stops the test when steps are missing, because the lines below index the list directly.
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[7].size(), 2u + 40 * 4);
    EXPECT_EQ(sent[8].size(), 2u + 24 * 4);
    const Bytes writableBit{0, 0x85, 0x04, 0x03};
    // The offset skips the step number and the start position (2 bytes), then address 40 (4
    // bytes).
    EXPECT_TRUE(std::equal(writableBit.begin(), writableBit.end(), sent[8].begin() + 2 + 4))
        << "the writable bit 5 at index 41 is the second address of the second block";
}

TEST_F(WifiBoard, APlanWithoutAddressesSendsNoBlock) {
    QbnUdpMaster board = master();
    ASSERT_TRUE(configureFull(board, OrvaneBoardPlan{}));
    const std::vector<Bytes> sent = steps();
    ASSERT_EQ(sent.size(), 8u);
    // The key, step 6, is followed at once by the closing step: the ten steps of a full plan less
    // its two blocks.
    EXPECT_EQ(sent[6][0], 6);
    EXPECT_EQ(sent[7], Bytes{8});
}

TEST_F(WifiBoard, TheFirstRefusedStepEndsTheConfiguration) {
    const OrvaneBoardPlan plan = fullPlan();
    const std::vector<Bytes> all = fullConfiguration(plan);
    // Each step is refused once. The refused step itself is still recorded, hence the + 1: with
    // step 7 refused, the board has seen eight steps, and neither the second block nor the closing
    // 8.
    for (std::size_t refused = 0; refused < all.size(); ++refused) {
        forget();
        refuseRequest(refused);
        QbnUdpMaster board = master();
        EXPECT_FALSE(configureFull(board, plan)) << "refused step " << refused;
        EXPECT_EQ(steps(), std::vector<Bytes>(all.begin(), all.begin() + refused + 1))
            << "refused step " << refused;
    }
}

TEST_F(WifiBoard, ATextTooLongIsRefusedBeforeAnythingIsSent) {
    QbnUdpMaster board = master();
    // Caught by hand because the text of the error is compared too, which EXPECT_THROW alone would
    // not do.
    try {
        BoardSetup::configure(std::string(33, 'S'), "heslo", "h", "s", "i", "k", fullPlan(), board);
        FAIL() << "a 33-byte network name fits no board";
    } catch (const BoardSetupError& error) {
        EXPECT_EQ(error.message(), "Název Wi‑Fi sítě (SSID) je příliš dlouhý: deska pojme "
                                   "nejvýš 32 bajtů, zadáno 33.");
    }
    EXPECT_TRUE(received().empty());
}

TEST_F(WifiBoard, ALinkNameLongerThanAFrameGivesFalseWithoutSendingIt) {
    QbnUdpMaster board = master();
    // The sub-command byte and the name fill the 250 payload bytes of one frame exactly.
    ASSERT_TRUE(configureFull(board, {}, std::string(249, 'n')));
    EXPECT_EQ(steps()[4].size(), 250u);

    forget();
    // One byte more makes a payload of 251. The link name is not among the texts that
    // checkLengths() looks at, so this gives false at step 4 and does not throw.
    EXPECT_FALSE(configureFull(board, {}, std::string(250, 'n')));
    const std::vector<Bytes> sent = steps();
    ASSERT_EQ(sent.size(), 4u) << "the steps before the link name went out, nothing after it";
    EXPECT_EQ(sent[3][0], 3);
}

// A master that only counts what it is asked to send, so that a frame too long for the wire is
// seen even where encoding would not stop it.
class CountingMaster : public QbnMaster {
public:
    using QbnMaster::exchange;
    std::uint8_t plcAddress() const override { return boardAddress; }
    std::uint8_t ownAddress() const override { return pcAddress; }
    // Counts the call and answers like a silent board, so a caller cannot go on to a next step.
    std::optional<Frame> exchange(const Frame&, int) override {
        ++exchanges;
        return std::nullopt;
    }
    int exchanges = 0;
};

TEST_F(WifiBoard, APayloadThatFitsNoFrameIsNotSent) {
    // With this master a zero count proves that command() itself turns the payload away before
    // asking for an exchange.
    CountingMaster counting;
    EXPECT_EQ(BoardSetup::command(0x41, Bytes(BoardSetup::maxPayload + 1, 0), counting),
              std::nullopt);
    EXPECT_EQ(counting.exchanges, 0);
    EXPECT_FALSE(configureFull(counting, {}, std::string(250, 'n')));

    QbnUdpMaster board = master();
    // The result is the answer without its echoed command byte, so the board's {0xC1, 1} comes
    // back as {1}.
    EXPECT_EQ(BoardSetup::command(0x41, Bytes(BoardSetup::maxPayload, 0), board), Bytes{1});
    ASSERT_EQ(received().size(), 1u);
    // The largest payload plus the command byte and the zero after it fill the data of a frame
    // completely.
    EXPECT_EQ(received()[0].data.size(), QbNet::maxData);
}

} // namespace
} // namespace tarvik
