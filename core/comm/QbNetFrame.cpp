/*
 * Converts telegrams to and from their bytes on the wire and holds the 32-bit helpers, which store
 * the low byte first. encode() and decode() mirror each other: the checksum covers the addresses,
 * function code and data, but not the start, length and end bytes. decode() gives a frame only
 * when all of these agree.
 */
#include "comm/QbNetFrame.h"

#include <cassert>
#include <utility>

namespace tarvik::QbNet {

Frame Frame::shortFrame(std::uint8_t da, std::uint8_t sa, std::uint8_t fc) {
    return {Kind::Short, da, sa, fc, {}};
}

Frame Frame::longFrame(std::uint8_t da, std::uint8_t sa, std::uint8_t fc,
                       std::vector<std::uint8_t> data) {
    return {Kind::Long, da, sa, fc, std::move(data)};
}

// Each carry out of the low 8 bits is added back at once: 0xFF + 0x02 = 0x101 becomes 0x01 + 1 =
// 0x02. An empty span gives 0.
std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
        if (sum >= 256) {
            sum = (sum & 0xFF) + 1;
        }
    }
    return static_cast<std::uint8_t>(sum);
}

std::vector<std::uint8_t> encode(const Frame& frame) {
    std::vector<std::uint8_t> body{frame.da, frame.sa, frame.fc};
    // A short frame leaves here without its `data`, even if some was set.
    if (frame.kind == Frame::Kind::Short) {
        return {shortStart, body[0], body[1], body[2], checksum(body), endByte};
    }
    // Two addresses, the function code and 252 data bytes make 255, the most the length byte can
    // hold.
    assert(frame.data.size() <= maxData && "a long frame carries at most 252 data bytes");
    body.insert(body.end(), frame.data.begin(), frame.data.end());
    const auto length = static_cast<std::uint8_t>(body.size());
    std::vector<std::uint8_t> out{longStart, length, length, longStart};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(checksum(body));
    out.push_back(endByte);
    return out;
}

std::optional<Frame> decode(std::span<const std::uint8_t> bytes) {
    // Six bytes are a whole short frame, so the fixed indexes below stay in range.
    if (bytes.size() < 6) {
        return std::nullopt;
    }
    if (bytes[0] == shortStart) {
        if (bytes[4] != checksum(bytes.subspan(1, 3)) || bytes[5] != endByte) {
            return std::nullopt;
        }
        return Frame::shortFrame(bytes[1], bytes[2], bytes[3]);
    }
    if (bytes[0] != longStart || bytes.size() < 9) {
        return std::nullopt;
    }
    const std::size_t length = bytes[1];
    // The length counts from the destination address to the last data byte, so it is at least 3.
    // Four bytes before and two after it make up the 6: with 2 data bytes the length is 5 and the
    // frame 11 bytes.
    if (bytes[2] != length || bytes[3] != longStart || length < 3 || bytes.size() < length + 6) {
        return std::nullopt;
    }
    if (bytes[4 + length] != checksum(bytes.subspan(4, length)) || bytes[5 + length] != endByte) {
        return std::nullopt;
    }
    return Frame::longFrame(bytes[4], bytes[5], bytes[6],
                            {bytes.begin() + 7, bytes.begin() + 4 + static_cast<long>(length)});
}

// The caller makes sure that four bytes exist from `offset` on; neither this nor writeU32()
// checks.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void writeU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void appendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    // The room has to be made first, because writeU32() only overwrites existing bytes.
    bytes.resize(bytes.size() + 4);
    writeU32(bytes, bytes.size() - 4, value);
}

} // namespace tarvik::QbNet
