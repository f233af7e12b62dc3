#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

/// Whether a raw r||s P-256 signature over SHA-256 of the message verifies against the
/// uncompressed public point, checked with OpenSSL's own verifier.
bool verifyRawSignature(const std::vector<std::uint8_t>& publicKey, std::string_view message,
                        const std::vector<std::uint8_t>& rawSignature);

/// The public point as a PEM SubjectPublicKeyInfo, and a raw signature as DER, for the
/// command-line tool.
std::string publicKeyPem(const std::vector<std::uint8_t>& publicKey);
std::vector<std::uint8_t> derSignature(const std::vector<std::uint8_t>& rawSignature);

/// Strict URL-safe Base64 without padding, as the proof headers carry it.
std::optional<std::vector<std::uint8_t>> decodeUrlBase64(std::string_view text);

/// Bytes from hexadecimal digits.
std::vector<std::uint8_t> fromHex(std::string_view hex);

} // namespace tarvik::test
