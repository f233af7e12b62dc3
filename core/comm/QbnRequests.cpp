/*
 * Builds the frames of the board-protocol requests and takes replies and block requests apart
 * again. The state request is a bare short frame; the others are long frames whose data starts
 * with a mark byte, with 16-bit words sent low byte first. The reply tests take an optional frame,
 * so the result of a master's exchange goes straight in and a missing reply comes out as none or
 * false. Nothing here keeps state.
 */
#include "comm/QbnRequests.h"

namespace tarvik::QbnRequests {

namespace {

void appendU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The caller makes sure that offset + 1 still lies inside the bytes.
std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Offset goes out before count, unlike the field order in Block, and parseBlock reads the words
// back in this same order, so the two change together. Area 510 (0x01FE) becomes the bytes FE 01.
std::vector<std::uint8_t> blockData(std::uint8_t mark, std::uint8_t kindByte, const Block& block) {
    std::vector<std::uint8_t> data{mark, kindByte};
    for (const std::uint16_t word :
         {block.area, block.start, block.offset, block.count, block.width}) {
        appendU16(data, word);
    }
    return data;
}

// Words on the wire: area, start, offset, count, width.
constexpr std::size_t blockHeader = 12;

} // namespace

// Start 3, width 10 and offset 4 give element 34; with width 0 it is 3 * 1 + 4 = 7. Widening to 32
// bits first keeps even 65535 * 65535 + 65535 from overflowing.
std::uint32_t Block::firstElement() const {
    const std::uint32_t w = width == 0 ? 1 : width;
    return std::uint32_t{start} * w + offset;
}

std::uint32_t Block::elementCount() const {
    const std::uint32_t w = width == 0 ? 1 : width;
    return std::uint32_t{count} * w;
}

std::optional<std::size_t> elementSize(std::uint8_t kind) {
    switch (kind) {
    case 0:
        return 2;
    case 1:
    case 2:
        return 4;
    default:
        return std::nullopt;
    }
}

QbNet::Frame status(std::uint8_t da, std::uint8_t sa) {
    return QbNet::Frame::shortFrame(da, sa, statusCode);
}

QbNet::Frame readVM(std::uint8_t da, std::uint8_t sa, std::uint8_t area, std::uint16_t address) {
    std::vector<std::uint8_t> data{readMark, area};
    appendU16(data, address);
    return QbNet::Frame::longFrame(da, sa, readCode, std::move(data));
}

QbNet::Frame writeVM(std::uint8_t da, std::uint8_t sa, std::uint8_t area, std::uint16_t address,
                     std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> data{writeMark, area};
    appendU16(data, address);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return QbNet::Frame::longFrame(da, sa, writeCode, std::move(data));
}

QbNet::Frame readBlock(std::uint8_t da, std::uint8_t sa, const Block& block) {
    return QbNet::Frame::longFrame(
        da, sa, readCode,
        blockData(readMark, static_cast<std::uint8_t>(blockFlag + block.kind), block));
}

QbNet::Frame writeBlock(std::uint8_t da, std::uint8_t sa, const Block& block,
                        std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> data =
        blockData(writeMark, static_cast<std::uint8_t>(blockFlag | block.kind), block);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return QbNet::Frame::longFrame(da, sa, writeCode, std::move(data));
}

QbNet::Frame scanI2C(std::uint8_t da, std::uint8_t sa) {
    return QbNet::Frame::longFrame(da, sa, readCode, {i2cMark, 0x00});
}

std::optional<std::uint8_t> statusOf(const std::optional<QbNet::Frame>& reply) {
    if (!reply || reply->kind != QbNet::Frame::Kind::Short) {
        return std::nullopt;
    }
    return reply->fc;
}

// A reply that holds just the mark gives an empty vector, not none. The test for empty data has to
// come before data[0] is read.
std::optional<std::vector<std::uint8_t>> dataOf(const std::optional<QbNet::Frame>& reply) {
    if (!reply || reply->kind != QbNet::Frame::Kind::Long || reply->data.empty() ||
        reply->data[0] != dataReply) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(reply->data.begin() + 1, reply->data.end());
}

// A code of 0x30 still acknowledges, as 0x30 & 0xCF is 0, while 0x01 refuses.
bool acknowledged(const std::optional<QbNet::Frame>& reply) {
    return reply && reply->kind == QbNet::Frame::Kind::Short && (reply->fc & writeRefusedMask) == 0;
}

std::optional<std::vector<int>> i2cAddresses(const std::optional<QbNet::Frame>& reply) {
    // The 17 bytes are the mark and a 16-byte bitmap with one bit per address; address 126 falls
    // into the last of them, byte 1 + 15.
    if (!reply || reply->kind != QbNet::Frame::Kind::Long || reply->data.size() < 17 ||
        reply->data[0] != i2cReply) {
        return std::nullopt;
    }
    std::vector<int> found;
    for (int address = 1; address <= 126; ++address) {
        // Address 60 is bit 4 of byte 1 + 7 = 8.
        if ((reply->data[1 + address / 8] >> (address % 8)) & 1) {
            found.push_back(address);
        }
    }
    return found;
}

// The length test covers the last word at bytes 10 and 11. Bytes after it are ignored, since a
// block write carries its elements there. The kind is not checked, so callers ask elementSize
// about it.
std::optional<Block> parseBlock(std::span<const std::uint8_t> data) {
    if (data.size() < blockHeader || (data[1] & blockFlag) == 0) {
        return std::nullopt;
    }
    Block block;
    // A kind byte of 0x22 gives kind 2.
    block.kind = static_cast<std::uint8_t>(data[1] & ~blockFlag);
    block.area = readU16(data, 2);
    block.start = readU16(data, 4);
    block.offset = readU16(data, 6);
    block.count = readU16(data, 8);
    block.width = readU16(data, 10);
    return block;
}

} // namespace tarvik::QbnRequests
