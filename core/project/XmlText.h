#pragma once

// Text helpers shared by the project readers and writers (XmlReader, XmlWriter,
// TarvikFileFormat). Private to core/project.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik::xmltext {

/// A place in a text, both counted from 1; the column counts characters, not bytes.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

/// The line and column of a byte offset; CR LF, lone CR and LF each end a line.
TextPosition positionOf(std::string_view text, std::size_t offset);

/// What checkText found wrong.
enum class TextFault { none, invalidUtf8, controlCharacter };

struct TextCheck {
    TextFault fault = TextFault::none;
    std::size_t offset = 0;
};

/// Finds the first byte that is not well-formed UTF-8 (overlong forms, surrogates and code
/// points above U+10FFFF included) and, when refuseControls, the first C0 control character
/// other than TAB, LF and CR.
TextCheck checkText(std::string_view text, bool refuseControls);

/// The length of the UTF-8 sequence starting at text[0], or 0 when it is not well-formed.
std::size_t validSequenceLength(std::string_view text);

/// Appends the UTF-8 encoding of a code point (at most U+10FFFF).
void appendCodePoint(std::string& out, char32_t codePoint);

/// The XML name rule shared by every reader and writer: a letter, "_", ":" or any non-ASCII
/// character first, then also digits, "-" and "."; never empty.
bool isXmlName(std::string_view name);
enum : unsigned char { nameStartClass = 1, nameClass = 2, spaceClass = 4 };
/// Per byte, the name classes it belongs to and whether it is white space; the readers look up
/// every byte of every name and of the space between them.
inline constexpr std::array<unsigned char, 256> byteClasses = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        table[c] = static_cast<unsigned char>((start ? nameStartClass : 0) |
                                              (inside ? nameClass : 0) | (space ? spaceClass : 0));
    }
    return table;
}();
constexpr bool isNameStartByte(unsigned char c) {
    return (byteClasses[c] & nameStartClass) != 0;
}
constexpr bool isNameByte(unsigned char c) {
    return (byteClasses[c] & nameClass) != 0;
}

// The readers' scanning loops. They take the position by value: a loop stepping a reader's
// member pointer would store it at every byte, as any byte read might alias it.

/// Where the part of a text ends in which every name scan stops by itself: just past its last
/// byte that cannot be in a name (the text's start when there is none). A scan that starts
/// before it need not watch for the end as well.
const char* nameScanLimit(std::string_view text);

/// The first byte from p on (before end) that is not a name byte, or end; limit is
/// nameScanLimit of the text p and end belong to.
inline const char* skipNameBytes(const char* p, const char* end, const char* limit) {
    if (p >= limit) {
        return end; // nothing but name bytes from p on
    }
    while (isNameByte(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

/// The first byte from p on (before end) that is not white space (space, TAB, LF, CR), or end.
inline const char* skipWhiteSpace(const char* p, const char* end) {
    while (p < end && (byteClasses[static_cast<unsigned char>(*p)] & spaceClass) != 0) {
        ++p;
    }
    return p;
}

/// A short, quotable excerpt for an error message: at most maxCharacters characters (cut on a
/// character boundary, "…" added when cut); bytes that are not UTF-8 become "?".
std::string excerpt(std::string_view text, std::size_t maxCharacters = 40);

} // namespace tarvik::xmltext
