#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
/// The URL-safe form without padding: "+" -> "-", "/" -> "_", every "=" removed.
std::string base64UrlEncodeUnpadded(std::span<const std::uint8_t> bytes);
/// Strict standard Base64: a length that is a multiple of four, only alphabet characters
/// (whitespace and line breaks included are refused), "=" only as the padding of the last
/// group and the unused bits of that group zero; none otherwise.
std::optional<std::vector<std::uint8_t>> base64DecodeStrict(std::string_view text);

} // namespace tarvik
