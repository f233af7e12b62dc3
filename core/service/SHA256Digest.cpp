/*
 * Computes SHA-256 with OpenSSL in one call and spells it in hexadecimal; hex() chains the other
 * two functions, hashing first and then joining the 32 two-digit parts.
 */
#include "service/SHA256Digest.h"

#include <openssl/evp.h>

#include <cstdio>

namespace tarvik::SHA256Digest {

std::array<std::uint8_t, 32> of(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return digest;
}

std::vector<std::string> hexBytes(const std::array<std::uint8_t, 32>& digest) {
    std::vector<std::string> parts;
    parts.reserve(digest.size());
    for (const std::uint8_t byte : digest) {
        // Two digits and the terminating zero; the padding keeps small bytes at two digits, so
        // 0x0a gives "0a".
        char text[3];
        std::snprintf(text, sizeof text, "%02x", byte);
        parts.emplace_back(text);
    }
    return parts;
}

std::string hex(std::string_view bytes) {
    std::string text;
    text.reserve(64);
    for (const std::string& part : hexBytes(of(bytes))) {
        text += part;
    }
    return text;
}

} // namespace tarvik::SHA256Digest
