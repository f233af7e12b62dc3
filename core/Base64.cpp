#include "Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace tarvik {

namespace {

int alphabetValue(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    if (!bytes.empty()) {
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
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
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
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
        }
        // A padded group must not carry bits that the padding drops.
        if ((filled == 3 && (bits & 0xFF) != 0) || (filled == 2 && (bits & 0xFFFF) != 0)) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (filled >= 3) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
        if (filled == 4) {
            bytes.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    return bytes;
}

} // namespace tarvik
