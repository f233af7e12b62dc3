#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik::QbNet {

/// One Q7Net telegram: a short one without data or a long one with data.
struct Frame {
    enum class Kind { Short, Long };

    Kind kind = Kind::Short;
    std::uint8_t da = 0;            ///< destination address
    std::uint8_t sa = 0;            ///< source address
    std::uint8_t fc = 0;            ///< function code
    std::vector<std::uint8_t> data; ///< empty for a short frame

    static Frame shortFrame(std::uint8_t da, std::uint8_t sa, std::uint8_t fc);
    static Frame longFrame(std::uint8_t da, std::uint8_t sa, std::uint8_t fc,
                           std::vector<std::uint8_t> data);

    bool operator==(const Frame&) const = default;
};

constexpr std::uint8_t shortStart = 0x10;
constexpr std::uint8_t longStart = 0x68;
constexpr std::uint8_t endByte = 0x16;
/// Most data bytes a long frame carries (its length byte is then 255).
constexpr std::size_t maxData = 252;

/// The frame on the wire with start byte, checksum and end byte.
std::vector<std::uint8_t> encode(const Frame& frame);
/// The frame at the start of `bytes` (bytes after it are ignored), or none when invalid.
std::optional<Frame> decode(std::span<const std::uint8_t> bytes);
/// 8-bit sum with end-around carry.
std::uint8_t checksum(std::span<const std::uint8_t> bytes);

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset);
void writeU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
void appendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value);

} // namespace tarvik::QbNet
