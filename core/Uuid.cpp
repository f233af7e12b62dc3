/*
 * Makes version 4 UUID text from 16 random bytes: the two overloads differ in where the bytes come
 * from, and uuidText sets the fixed bits and formats them.
 */
#include "Uuid.h"

#include <cstddef>
#include <cstdint>

namespace tarvik {

namespace {

std::string uuidText(std::uint8_t (&bytes)[16]) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    // Written in place: a project check makes one for every finding.
    std::string text(36, '-');
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Steps over a dash already in the text: at is 8 before byte 4, so its digits go to 9 and
        // 10.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            ++at;
        }
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

std::string newUuidText() {
    std::random_device random;
    std::uint8_t bytes[16];
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return uuidText(bytes);
}

std::string newUuidText(std::mt19937_64& engine) {
    std::uint8_t bytes[16];
    for (int half = 0; half < 2; ++half) {
        std::uint64_t draw = engine();
        // Takes the low byte first, so two 64-bit draws fill all 16 bytes.
        for (int i = 0; i < 8; ++i, draw >>= 8) {
            bytes[half * 8 + i] = static_cast<std::uint8_t>(draw);
        }
    }
    return uuidText(bytes);
}

} // namespace tarvik
