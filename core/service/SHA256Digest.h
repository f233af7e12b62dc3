#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::SHA256Digest {

/// SHA-256 of the bytes.
std::array<std::uint8_t, 32> of(std::string_view bytes);
/// Each byte of the digest as two lower-case hexadecimal digits ("%02x").
std::vector<std::string> hexBytes(const std::array<std::uint8_t, 32>& digest);
/// The 64 lower-case hexadecimal digits of the bytes' SHA-256.
std::string hex(std::string_view bytes);

} // namespace tarvik::SHA256Digest
