/*
 * Converts between bytes and Base64 text. Encoding hands the padding and alphabet to OpenSSL, and
 * the URL-safe form rewrites that result. Decoding is done by hand, through a look-up table filled
 * at compile time, so that it can refuse input at the first group that breaks the strict rules.
 */
#include "Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvik {

namespace {

/// The value of each byte in the standard alphabet, -1 for a byte outside it: decoding whole
/// packages of projects goes a table look-up per character.
constexpr std::array<std::int8_t, 256> alphabetTable() {
    std::array<std::int8_t, 256> table{};
    // Zero is the value of 'A', so bytes outside the alphabet need a mark of their own.
    table.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr std::array<std::int8_t, 256> alphabetValues = alphabetTable();

int alphabetValue(char c) {
    return alphabetValues[static_cast<unsigned char>(c)];
}

} // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    // Every started group of three bytes takes four characters: 4 bytes give 4 * ((4 + 2) / 3) =
    // 8.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    if (!bytes.empty()) {
        // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                        static_cast<int>(bytes.size()));
    }
    return text;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string base64UrlEncodeUnpadded(std::span<const std::uint8_t> bytes) {
    std::string text = base64Encode(bytes);
    std::erase(text, '=');
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::optional<std::vector<std::uint8_t>> base64DecodeStrict(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // At most two "=" count as padding; a third one is looked up as a character below and
        // refused, since the table holds -1 for it.
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 - padding);
    std::size_t out = 0;
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        const std::size_t filled = last ? 4 - padding : 4;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            int value = 0;
            if (i < filled) {
                value = alphabetValue(text[group + i]);
                if (value < 0) {
                    return std::nullopt;
                }
            }
            // Padded places shift in zeros, so the first byte is in bits 16 to 23 whatever the
            // padding.
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
        }
        // A padded group must not carry bits that the padding drops.
        if ((filled == 3 && (bits & 0xFF) != 0) || (filled == 2 && (bits & 0xFFFF) != 0)) {
            // "TQ==" gives 0x4D0000 and decodes to the byte 0x4D; "TR==" gives 0x4D1000 and is
            // refused, so no two texts decode to the same bytes.
            return std::nullopt;
        }
        bytes[out++] = static_cast<std::uint8_t>(bits >> 16);
        if (filled >= 3) {
            bytes[out++] = static_cast<std::uint8_t>(bits >> 8);
        }
        if (filled == 4) {
            bytes[out++] = static_cast<std::uint8_t>(bits);
        }
    }
    return bytes;
}

} // namespace tarvik
