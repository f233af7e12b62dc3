/*
 * Turns the UTF-8 text of a custom block into a flat list of tokens. The text is first cut into
 * user-perceived characters, then a Scanner walks them once from left to right, and each step
 * either moves the position forward or throws. Position, current line and the growing token list
 * are the state the scanning methods share; a token gets the line that is current when it is
 * emitted. The first failure throws CodeError with that line, which drops the tokens gathered so
 * far.
 */
#include "macros/CustomBlockLexer.h"

#include "macros/CustomBlockCodeError.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::CustomBlock {
namespace {

/// One user-perceived character: its UTF-8 text and its first code point, which decides
/// whether it counts as a letter, a digit or white space (so "č" written as "c" and a
/// combining caron is a letter like the precomposed one).
struct Character {
    std::string text;
    UChar32 first = 0;
};

// Offsets here count UTF-16 units of the converted text, not bytes of the source. As long as start
// lies before the end of the text, the iterator has another boundary to give, so the loop finishes
// exactly at text.length().
std::vector<Character> characters(std::string_view source) {
    // Invalid UTF-8 becomes U+FFFD here, so every later message is valid text.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(source.data(), static_cast<std::int32_t>(source.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A null iterator selects the code point fallback in the loop. CR LF then arrives as two
    // characters, white space and a line feed, so the line is still counted once.
    if (U_FAILURE(status)) {
        breaks.reset();
    }
    std::vector<Character> result;
    std::int32_t start = 0;
    if (breaks) {
        breaks->setText(text);
        start = breaks->first();
    }
    while (start < text.length()) {
        // Without segmentation data every code point stands alone.
        const std::int32_t end = breaks ? breaks->next() : text.moveIndex32(start, 1);
        Character character;
        text.tempSubStringBetween(start, end).toUTF8String(character.text);
        // char32At joins a surrogate pair, so a letter outside the 16-bit range is classified as a
        // whole.
        character.first = text.char32At(start);
        result.push_back(std::move(character));
        start = end;
    }
    return result;
}

bool isLetter(const Character& c) {
    return u_isalpha(c.first) != 0;
}

// Wider than 0 to 9: digits of other scripts and signs such as "²" count too. They may continue a
// name, as in x², while a literal made of them is refused by number().
bool isNumeric(const Character& c) {
    return u_getIntPropertyValue(c.first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhiteSpace(const Character& c) {
    return u_isUWhiteSpace(c.first) != 0;
}

// The size test also rejects a digit that carries a combining mark, since its text is longer than
// one byte.
bool isAsciiDigit(const Character& c) {
    return c.text.size() == 1 && c.text[0] >= '0' && c.text[0] <= '9';
}

bool isHexDigit(const Character& c) {
    if (c.text.size() != 1) {
        return false;
    }
    const char ch = c.text[0];
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// CR LF is one user-perceived character; it ends a line like a lone line feed does.
bool isLineFeed(const Character& c) {
    return c.text == "\n" || c.text == "\r\n";
}

// Succeeds only when every character is consumed and the value fits a signed 64-bit integer. "12"
// with radix 2 stops at the 2 and gives nothing, as do an empty string (a bare 0x) and
// 0xFFFFFFFFFFFFFFFF.
std::optional<std::int64_t> parseInteger(const std::string& digits, int radix) {
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, radix);
    if (digits.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

constexpr std::array<std::string_view, 2> threeCharOperators = {"<<=", ">>="};
constexpr std::array<std::string_view, 18> twoCharOperators = {"==", "!=", ">=", "<=", "&&", "||",
                                                               "++", "--", "+=", "-=", "*=", "/=",
                                                               "%=", "&=", "|=", "^=", "<<", ">>"};
// Brackets are tokens although arrays are not supported, which lets the parser answer them with
// its own message instead of an unknown character.
constexpr std::string_view oneCharOperators = "+-*/%()?:,!<>=;{}&|^~[]";

const char* const badNumber = "špatné číslo";

class Scanner {
public:
    explicit Scanner(std::string_view source) : m_chars(characters(source)) {}

    // Hands the token list over by move, so a Scanner is good for one run.
    std::vector<TokenEntry> run() {
        while (m_pos < m_chars.size()) {
            step();
        }
        return std::move(m_tokens);
    }

private:
    bool at(std::size_t pos, std::string_view text) const {
        return pos < m_chars.size() && m_chars[pos].text == text;
    }

    void emit(Token token) { m_tokens.push_back({std::move(token), m_line}); }

    [[noreturn]] void fail(const std::string& message) const { throw CodeError(message, m_line); }

    // The order of the tests matters. A line feed is white space as well and must be counted
    // first; both comment forms must be tried before symbol(), which would read their "/" as
    // division.
    void step() {
        const Character& c = m_chars[m_pos];
        if (isLineFeed(c)) {
            ++m_line;
            ++m_pos;
        } else if (isWhiteSpace(c)) {
            ++m_pos;
        } else if (c.text == "/" && at(m_pos + 1, "/")) {
            // Stops in front of the line feed, so the next step counts it.
            while (m_pos < m_chars.size() && !isLineFeed(m_chars[m_pos])) {
                ++m_pos;
            }
        } else if (c.text == "/" && at(m_pos + 1, "*")) {
            skipBlockComment();
        } else if (isLetter(c) || c.first == '_') {
            word();
        } else if (isNumeric(c)) {
            number();
        } else if (!symbol()) {
            fail("neznámý znak „" + c.text + "“");
        }
    }

    // An unclosed comment runs to the end of the text.
    void skipBlockComment() {
        m_pos += 2;
        while (m_pos < m_chars.size() && !(at(m_pos, "*") && at(m_pos + 1, "/"))) {
            if (isLineFeed(m_chars[m_pos])) {
                ++m_line;
            }
            ++m_pos;
        }
        // Steps over the closing pair; for an unclosed comment the position is clamped to the end
        // of the text.
        m_pos = std::min(m_pos + 2, m_chars.size());
    }

    // Word constants and word operators are replaced here, so the parser sees "true" as the number
    // 1 and "and" as "&&", and none of these words can name a variable. The comparison is
    // case-sensitive: "True" stays an identifier.
    void word() {
        std::string text;
        while (m_pos < m_chars.size() && (isLetter(m_chars[m_pos]) || isNumeric(m_chars[m_pos]) ||
                                          m_chars[m_pos].first == '_')) {
            text += m_chars[m_pos++].text;
        }
        if (text == "true" || text == "HIGH") {
            emit(Token::number(1));
        } else if (text == "false" || text == "LOW") {
            emit(Token::number(0));
        } else if (text == "and") {
            emit(Token::op("&&"));
        } else if (text == "or") {
            emit(Token::op("||"));
        } else if (text == "not") {
            emit(Token::op("!"));
        } else {
            emit(Token::ident(std::move(text)));
        }
    }

    void number() {
        if (at(m_pos, "0") && (at(m_pos + 1, "x") || at(m_pos + 1, "X") || at(m_pos + 1, "b") ||
                               at(m_pos + 1, "B"))) {
            const char marker = m_chars[m_pos + 1].text[0];
            const int radix = marker == 'x' || marker == 'X' ? 16 : 2;
            m_pos += 2;
            std::string digits;
            // Hex digits are collected for binary literals too, so 0b12 is refused as a whole by
            // parseInteger instead of being split into 0b1 and 2.
            while (m_pos < m_chars.size() && isHexDigit(m_chars[m_pos])) {
                digits += m_chars[m_pos++].text;
            }
            const auto value = parseInteger(digits, radix);
            if (!value) {
                fail(badNumber);
            }
            emit(Token::number(*value));
            return;
        }
        std::string digits;
        bool ascii = true;
        while (m_pos < m_chars.size() && isNumeric(m_chars[m_pos])) {
            // One digit of another script marks the whole literal, which is still consumed to its
            // end before it is refused.
            ascii = ascii && isAsciiDigit(m_chars[m_pos]);
            digits += m_chars[m_pos++].text;
        }
        if (at(m_pos, ".")) {
            fail("desetinná čísla zatím nejdou – vlastní blok počítá s celými čísly (int)");
        }
        // A literal the block cannot hold (beyond 64 bits, or digits of another script) is
        // refused rather than read as some other number.
        const auto value = ascii ? parseInteger(digits, 10) : std::nullopt;
        if (!value) {
            fail(badNumber);
        }
        emit(Token::number(*value));
    }

    // Tries the longest operator first: "<<=" must not come out as "<<" and "=", nor ">=" as ">"
    // and "=". Returns false without moving when nothing matches, and step() then reports the
    // character.
    bool symbol() {
        for (std::size_t length = 3; length >= 1; --length) {
            std::string text;
            // Near the end of the source the text comes out shorter than length. It then matches
            // no operator of that length, so m_pos never moves past the end.
            for (std::size_t i = 0; i < length && m_pos + i < m_chars.size(); ++i) {
                text += m_chars[m_pos + i].text;
            }
            if (isOperator(text, length)) {
                emit(Token::op(text));
                m_pos += length;
                return true;
            }
        }
        return false;
    }

    static bool isOperator(std::string_view text, std::size_t length) {
        if (length == 3) {
            return std::find(threeCharOperators.begin(), threeCharOperators.end(), text) !=
                   threeCharOperators.end();
        }
        if (length == 2) {
            return std::find(twoCharOperators.begin(), twoCharOperators.end(), text) !=
                   twoCharOperators.end();
        }
        // The size test keeps out multi-byte characters, such as an operator sign with a combining
        // mark, before text[0] is looked up.
        return text.size() == 1 && oneCharOperators.find(text[0]) != std::string_view::npos;
    }

    std::vector<Character> m_chars;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::vector<TokenEntry> m_tokens;
};

} // namespace

std::vector<TokenEntry> tokenize(std::string_view source) {
    return Scanner(source).run();
}

} // namespace tarvik::CustomBlock
