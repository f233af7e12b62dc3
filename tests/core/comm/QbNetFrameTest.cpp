/*
 * Pins down the byte layout of serial frames and of the datagrams that carry them. The frame tests
 * compare encoding and decoding with literal wire bytes, so a mistake made alike in both
 * directions still shows. The datagram tests wrap encoded frames in a header, then decode them
 * with the right password, a wrong one, or after altering bytes. Decoding fails in two ways there:
 * no datagram at all, or a datagram whose authOK is false.
 */
#include "comm/QbNetFrame.h"

#include "comm/QbNetDatagram.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A carry out of the byte is added back at the bottom: 0xFF + 0x02 = 0x101 gives 0x01 + 1 = 0x02,
// where plain wrapping would give 0x01. No bytes sum to 0.
TEST(QbNetFrameTest, ChecksumCarriesAroundInsteadOfWrapping) {
    const struct {
        Bytes bytes;
        std::uint8_t sum;
    } cases[] = {
        {{}, 0x00},           {{0x01, 0x1F, 0x49}, 0x69}, {{0xFF, 0x02}, 0x02},
        {{0x80, 0x80}, 0x01}, {{0xFF, 0xFF}, 0xFF},       {{0xFF, 0x01}, 0x01},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QbNet::checksum(c.bytes), c.sum) << testing::PrintToString(c.bytes);
    }
}

TEST(QbNetFrameTest, FramesEncodeToTheirWireBytesAndBack) {
    // In a long frame the repeated length counts three header bytes plus the data, so two data
    // bytes give 5. The last case also needs the carry: 0x02 + 0x00 + 0x10 + 0xFF folds to 0x12,
    // and 0x02 more makes 0x14.
    const struct {
        QbNet::Frame frame;
        Bytes wire;
    } cases[] = {
        {QbNet::Frame::shortFrame(1, 31, 0x49), {0x10, 0x01, 0x1F, 0x49, 0x69, 0x16}},
        {QbNet::Frame::longFrame(1, 31, 0x49, {}),
         {0x68, 0x03, 0x03, 0x68, 0x01, 0x1F, 0x49, 0x69, 0x16}},
        {QbNet::Frame::longFrame(2, 0, 0x10, {0xFF, 0x02}),
         {0x68, 0x05, 0x05, 0x68, 0x02, 0x00, 0x10, 0xFF, 0x02, 0x14, 0x16}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QbNet::encode(c.frame), c.wire);
        EXPECT_EQ(QbNet::decode(c.wire), c.frame);
        Bytes trailing = c.wire;
        trailing.insert(trailing.end(), {0x10, 0xAA});
        EXPECT_EQ(QbNet::decode(trailing), c.frame) << "bytes after a frame are ignored";
    }
    // The largest data block fills the length byte completely: 255 counted bytes plus four in
    // front, the checksum and the end byte make 261.
    const QbNet::Frame longest = QbNet::Frame::longFrame(1, 2, 3, Bytes(QbNet::maxData, 0xEE));
    const Bytes wire = QbNet::encode(longest);
    ASSERT_EQ(wire.size(), 261u);
    EXPECT_EQ(wire[1], 255);
    EXPECT_EQ(QbNet::decode(wire), longest);
}

TEST(QbNetFrameTest, InvalidBytesDecodeToNothing) {
    // The L = 2 case has a trailing zero to bring it to 9 bytes, so it cannot be turned down
    // merely for being shorter than the smallest long frame.
    const Bytes cases[] = {
        {},
        {0x10, 0x01, 0x1F, 0x49, 0x69},                         // short by one byte
        {0x10, 0x01, 0x1F, 0x49, 0x68, 0x16},                   // checksum
        {0x10, 0x01, 0x1F, 0x49, 0x69, 0x17},                   // end byte
        {0x11, 0x01, 0x1F, 0x49, 0x69, 0x16},                   // start byte
        {0x68, 0x03, 0x03, 0x68, 0x01, 0x1F},                   // long frame under 9 bytes
        {0x68, 0x03, 0x04, 0x68, 0x01, 0x1F, 0x49, 0x69, 0x16}, // lengths differ
        {0x68, 0x03, 0x03, 0x69, 0x01, 0x1F, 0x49, 0x69, 0x16}, // second start byte
        {0x68, 0x04, 0x04, 0x68, 0x01, 0x1F, 0x49, 0x69, 0x16}, // body cut short
        // L = 2 with a matching checksum and end byte is still no frame.
        {0x68, 0x02, 0x02, 0x68, 0x01, 0x1F, 0x20, 0x16, 0x00},
    };
    for (const Bytes& bytes : cases) {
        EXPECT_FALSE(QbNet::decode(bytes)) << testing::PrintToString(bytes);
    }
}

TEST(QbNetFrameTest, LittleEndianWordUtilities) {
    Bytes bytes{0xAA};
    QbNet::appendU32(bytes, 0x11223344);
    EXPECT_EQ(bytes, (Bytes{0xAA, 0x44, 0x33, 0x22, 0x11}));
    // Overwrites the four bytes in place from offset 1. Reading back alone would pass with any
    // consistent byte order, so the check of bytes[1] fixes the lowest byte first.
    QbNet::writeU32(bytes, 1, 0xDEADBEEF);
    EXPECT_EQ(QbNet::readU32(bytes, 1), 0xDEADBEEFu);
    EXPECT_EQ(bytes[1], 0xEF);
}

constexpr std::uint32_t password = 3105248607u;

TEST(QbNetDatagramTest, HeaderFieldsAndScrambledFrameRoundTrip) {
    const Bytes frames[] = {
        QbNet::encode(QbNet::Frame::shortFrame(1, 31, 0x49)),
        QbNet::encode(QbNet::Frame::longFrame(1, 31, 0x20, {1, 2, 3})),
        QbNet::encode(QbNet::Frame::longFrame(1, 31, 0x20, Bytes(QbNet::maxData, 0x5A))),
    };
    for (const Bytes& frame : frames) {
        const Bytes wire = QbNet::Datagram::encode(0x01020304, 0, 0xCAFEF00D, password, frame);
        // The frame starts at byte 15, after sequence number (4), flags (2), session (4), four
        // more bytes and a length byte. A short frame of 6 bytes thus makes 21.
        ASSERT_EQ(wire.size(), 15 + frame.size());
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 10),
                  (Bytes{0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x0D, 0xF0, 0xFE, 0xCA}));
        // Short frames have no length of their own and are marked by 0; for a long frame it is the
        // frame's length byte, 6 with three data bytes.
        EXPECT_EQ(wire[14], frame[0] == QbNet::shortStart ? 0 : frame[1]);
        EXPECT_NE(Bytes(wire.begin() + 15, wire.end()), frame) << "the frame is scrambled";
        const auto datagram = QbNet::Datagram::decode(wire, password);
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->seq, 0x01020304u);
        EXPECT_EQ(datagram->flags, 0);
        EXPECT_EQ(datagram->session, 0xCAFEF00Du);
        EXPECT_EQ(datagram->frame, frame);
        EXPECT_TRUE(datagram->authOK);
        // A wrong password still yields a datagram, so callers must look at authOK and not just at
        // whether decoding returned something.
        EXPECT_FALSE(QbNet::Datagram::decode(wire, password + 1)->authOK);
    }
}

TEST(QbNetDatagramTest, TamperedOrForeignDatagramsFailTheCheck) {
    const Bytes frame = QbNet::encode(QbNet::Frame::longFrame(1, 31, 0x20, {9, 8, 7, 6}));
    const Bytes wire = QbNet::Datagram::encode(7, 0, 99, password, frame);
    // One flipped bit is tried in the sequence number, the session, the first byte after the
    // session and the next-to-last byte, which lies in the scrambled frame.
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{6}, std::size_t{10}, wire.size() - 2}) {
        Bytes tampered = wire;
        tampered[at] ^= 0x01;
        EXPECT_FALSE(QbNet::Datagram::decode(tampered, password)->authOK) << "byte " << at;
    }
    // A length byte pointing past the end leaves no checksum byte to check.
    Bytes cut = wire;
    // Only 3 of the 13 frame bytes remain, while the length byte at 14 still says 7.
    cut.resize(18);
    EXPECT_FALSE(QbNet::Datagram::decode(cut, password)->authOK);
}

TEST(QbNetDatagramTest, HeaderOnlyAndShortDatagrams) {
    // The flags bytes 0x11, 0x11 mark a session reply. It is 14 bytes long, without the length
    // byte, and decodes to an empty frame with authOK set although no password went into it.
    const Bytes reply = QbNet::Datagram::sessionReply(0x0A0B0C0D, 0x11223344);
    EXPECT_EQ(reply,
              (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 0x11, 0x11, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));
    const auto decoded = QbNet::Datagram::decode(reply, password);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->flags, QbNet::Datagram::sessionFlags);
    EXPECT_EQ(decoded->session, 0x11223344u);
    EXPECT_TRUE(decoded->frame.empty());
    EXPECT_TRUE(decoded->authOK);

    // One byte past the header is a length byte with no frame behind it, which fails the check; 13
    // bytes are too few for a header and give no datagram.
    Bytes fifteen = reply;
    fifteen.push_back(0);
    EXPECT_FALSE(QbNet::Datagram::decode(fifteen, password)->authOK);
    EXPECT_FALSE(QbNet::Datagram::decode(Bytes(13, 0), password));
}

} // namespace
} // namespace tarvik
