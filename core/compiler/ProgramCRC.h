#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// The 16-bit checksum that protects a program image (CRC-16/USB: reflected polynomial 0xA001,
/// initial value 0xFFFF, final complement).
namespace tarvik::ProgramCRC {

/// Byte positions of the checksum field in the image header.
inline constexpr std::size_t fieldOffset = 28;

/// The lookup table, built once on first use.
const std::array<std::uint16_t, 256>& table();

/// The checksum of the bytes as they are.
std::uint16_t checksum(std::span<const std::uint8_t> bytes);

/// The checksum of an image with its checksum field (bytes 28 and 29, as far as they exist)
/// taken as zero; the caller's bytes are not changed.
std::uint16_t imageChecksum(std::span<const std::uint8_t> image);

} // namespace tarvik::ProgramCRC
