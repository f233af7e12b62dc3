/*
 * Computes the image checksum one byte at a time: both entry points start from 0xFFFF, pass each
 * byte through the table step and return the complement, so an empty input gives 0.
 */
#include "compiler/ProgramCRC.h"

namespace tarvik::ProgramCRC {

namespace {

// The low byte of the running value picks the table entry, and the rest moves down eight bits.
std::uint16_t step(std::uint16_t crc, std::uint8_t byte) {
    return static_cast<std::uint16_t>((crc >> 8) ^ table()[(byte ^ crc) & 0xFF]);
}

} // namespace

const std::array<std::uint16_t, 256>& table() {
    static const std::array<std::uint16_t, 256> entries = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) {
                // Eight shifts stand for the eight bits of one byte: entry 1 goes 0xA001, 0xF001,
                // 0xD801 and so on to 0xC0C1.
                c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
            }
            t[i] = static_cast<std::uint16_t>(c);
        }
        return t;
    }();
    return entries;
}

std::uint16_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc = step(crc, b);
    }
    return static_cast<std::uint16_t>(~crc);
}

std::uint16_t imageChecksum(std::span<const std::uint8_t> image) {
    // The field is read as zero instead of copying the whole image.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool inField = i == fieldOffset || i == fieldOffset + 1;
        crc = step(crc, inField ? std::uint8_t{0} : image[i]);
    }
    return static_cast<std::uint16_t>(~crc);
}

} // namespace tarvik::ProgramCRC
