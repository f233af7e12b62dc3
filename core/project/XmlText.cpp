#include "project/XmlText.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarvik::xmltext {

TextPosition positionOf(std::string_view text, std::size_t offset) {
    if (offset > text.size()) {
        offset = text.size();
    }
    TextPosition position;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++position.line;
            position.column = 1;
        } else if (c == '\r') {
            // The LF after it ends the line.
        } else if ((c & 0xC0) != 0x80) {
            ++position.column;
        }
    }
    return position;
}

std::size_t validSequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char c = s[0];
    if (c < 0x80) {
        return 1;
    }
    auto cont = [&](std::size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) {
        return cont(1) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (n < 2) {
            return 0;
        }
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return (s[1] >= lo && s[1] <= hi && cont(2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (n < 2) {
            return 0;
        }
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return (s[1] >= lo && s[1] <= hi && cont(2) && cont(3)) ? 4 : 0;
    }
    return 0;
}

namespace {

// The first offset from i on where a block of 16 bytes (or the short tail) is not all printable
// ASCII, TAB, LF and CR (any ASCII at all when controls are not refused): where the byte-wise
// check has to look. Nearly every document is such plain text in all but a few blocks, so that
// part is checked four blocks to a step.
template <bool refuseControls>
std::size_t skipPlainText(const unsigned char* s, std::size_t i, std::size_t n) {
#ifdef __SSE2__
    // A signed comparison with 0x20 catches the control characters and every byte above 0x7F
    // at once; TAB and CR are the two bytes that OR 0x04 turns into CR.
    const auto suspect = [](const unsigned char* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if constexpr (!refuseControls) {
            return block;
        }
        const __m128i allowed = _mm_or_si128(
            _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x04)), _mm_set1_epi8('\r')),
            _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
        return _mm_andnot_si128(allowed, _mm_cmplt_epi8(block, _mm_set1_epi8(0x20)));
    };
    while (n - i >= 64 && _mm_movemask_epi8(_mm_or_si128(
                              _mm_or_si128(suspect(s + i), suspect(s + i + 16)),
                              _mm_or_si128(suspect(s + i + 32), suspect(s + i + 48)))) == 0) {
        i += 64;
    }
    while (n - i >= 16 && _mm_movemask_epi8(suspect(s + i)) == 0) {
        i += 16;
    }
#else
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    constexpr std::uint64_t spaces = 0x2020202020202020ULL;
    while (n - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        const bool control = ((word - spaces) & ~word & highBits) != 0;
        if ((word & highBits) != 0 || (refuseControls && control)) {
            break;
        }
        i += 8;
    }
#endif
    return i;
}

} // namespace

TextCheck checkText(std::string_view text, bool refuseControls) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        i = refuseControls ? skipPlainText<true>(s, i, n) : skipPlainText<false>(s, i, n);
        // A block holding anything else (a non-ASCII character, a control character) and the
        // tail are looked at byte by byte.
        const std::size_t stop = i + 16 < n ? i + 16 : n;
        while (i < stop) {
            const unsigned char c = s[i];
            if (c < 0x80) {
                if (refuseControls && c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    return {TextFault::controlCharacter, i};
                }
                ++i;
                continue;
            }
            const std::size_t length = validSequenceLength(text.substr(i));
            if (length == 0) {
                return {TextFault::invalidUtf8, i};
            }
            i += length;
        }
    }
    return {};
}

void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isXmlName(std::string_view name) {
    if (name.empty() || !isNameStartByte(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    unsigned char bits = 0;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isNameByte(byte)) {
            return false;
        }
        bits |= byte;
    }
    // Non-ASCII bytes must still form whole characters.
    return bits < 0x80 || checkText(name, true).fault == TextFault::none;
}

const char* nameScanLimit(std::string_view text) {
    std::size_t i = text.size();
    while (i > 0 && isNameByte(static_cast<unsigned char>(text[i - 1]))) {
        --i;
    }
    return text.data() + i;
}

std::string excerpt(std::string_view text, std::size_t maxCharacters) {
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (characters == maxCharacters) {
            out += "…";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = validSequenceLength(text.substr(i));
        if (length == 0 || c < 0x20) {
            out.push_back('?');
            length = 1;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
        ++characters;
    }
    return out;
}

} // namespace tarvik::xmltext
