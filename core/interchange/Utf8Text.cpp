/*
 * Decodes and encodes UTF-8 with ICU's macros. One loop walks the bytes and hands each scalar, or
 * a negative number for a broken sequence, to a callback that checks, collects or re-encodes it;
 * the walk ends early when the callback returns false.
 */
#include "interchange/Utf8Text.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace tarvik {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Calls `each` with every scalar, -1 for a broken sequence.
template <typename Each> void forEachScalar(std::string_view text, Each each) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (!each(c)) {
            return;
        }
    }
}

} // namespace

bool isUtf8(std::string_view bytes) {
    bool valid = true;
    // The assignment is also the callback's result, so the walk stops at the first broken
    // sequence. Empty input counts as valid.
    forEachScalar(bytes, [&](UChar32 c) { return valid = c >= 0; });
    return valid;
}

std::u32string utf8Scalars(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    forEachScalar(bytes, [&](UChar32 c) {
        out.push_back(c < 0 ? replacement : static_cast<char32_t>(c));
        return true;
    });
    return out;
}

std::string utf8WithReplacement(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    forEachScalar(bytes, [&](UChar32 c) {
        appendUtf8(out, c < 0 ? replacement : static_cast<char32_t>(c));
        return true;
    });
    return out;
}

void appendUtf8(std::string& out, char32_t scalar) {
    std::uint8_t buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(scalar), error);
    if (error) {
        // Surrogates and values above U+10FFFF set the error. The replacement itself can be
        // encoded, so the recursion goes one level deep.
        appendUtf8(out, replacement);
        return;
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

} // namespace tarvik
