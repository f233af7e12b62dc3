/*
 * Decodes form-file bytes to UTF-8 and parses such text by recursive descent into a tree of
 * DfmObject. parse() makes sure the text is valid UTF-8 and gives it to a Cursor, whose methods
 * all advance one shared byte position and line number. object() reads properties and nested
 * objects, property() hands over to value(), and value() picks a reader by the first character;
 * lists and collections lead back into value() and property(). The cursor also carries the nesting
 * depth and the part count that bound the recursion and the size of the tree. The first fault
 * throws with the current line, so no partial tree is returned.
 */
#include "interchange/DfmReader.h"

#include "HexDigit.h"
#include "ai/PlanText.h"
#include "catalog/Cp1250.h"
#include "interchange/DfmError.h"
#include "interchange/DfmSizeError.h"
#include "interchange/Utf8Text.h"
#include "simulator/NumberText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <optional>

namespace tarvik::DfmReader {

namespace {

bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool startsIdentifier(char32_t c) {
    return c == U'_' || isLetter(c);
}

// The dot belongs to the word, so a path like Font.Height is read at once and becomes a single
// property key. Marks keep a letter with a combining accent in one piece.
bool continuesIdentifier(char32_t c) {
    return c == U'_' || c == U'.' ||
           (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) !=
               0;
}

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool isObjectKeyword(const std::string& lowered) {
    return lowered == "object" || lowered == "inline" || lowered == "inherited";
}

// One pass over the scalars with an index; look-ahead saves and restores index and line.
class Cursor {
public:
    /// Reads valid UTF-8 where it lies: a copy as scalars would take four times the text.
    Cursor(std::string_view text, std::size_t limit) : m_text(text), m_limit(limit) {}

    DfmObject::Ptr object() {
        const Nesting nesting(*this);
        countPart();
        if (!isObjectKeyword(PlanText::asciiLower(identifier()))) {
            fail("object");
        }
        std::string name;
        // The first word is taken as the class until a colon shows that it was the name: "object
        // Label1: TLabel" gives both, "object TLabel" leaves the name empty.
        std::string className = identifier();
        skipWhitespace();
        if (peek() == U':') {
            ++m_pos;
            name = std::move(className);
            className = identifier();
        }
        skipWhitespace();
        // A bracketed part after the class is skipped unread. Without a closing bracket the
        // position goes to the end of the text, and the loop below then fails with "end".
        if (peek() == U'[') {
            const auto close = m_text.find(']', m_pos);
            m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
        }
        auto result = std::make_shared<DfmObject>(std::move(name), std::move(className));
        for (;;) {
            skipWhitespace();
            if (atEnd()) {
                fail("end");
            }
            // Only a look ahead: object() and property() read the word again themselves. A
            // character that starts no identifier gives an empty word, which goes to property()
            // and fails there.
            const std::string word = PlanText::asciiLower(peekWord());
            if (word == "end") {
                identifier();
                return result;
            }
            if (isObjectKeyword(word)) {
                result->children.push_back(object());
            } else {
                property(result->properties);
            }
        }
    }

private:
    // Counts one level of objects, lists and collections for as long as it lives.
    class Nesting {
    public:
        explicit Nesting(Cursor& cursor) : m_cursor(cursor) {
            // Level 256 is accepted and level 257 throws. A throwing constructor skips the
            // destructor, so the depth stays raised, which does not matter because the exception
            // also ends the use of this cursor.
            if (++m_cursor.m_depth > maxNesting) {
                m_cursor.fail("end");
            }
        }
        ~Nesting() { --m_cursor.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Cursor& m_cursor;
    };

    [[noreturn]] void fail(const char* expected) const { throw DfmError(expected, m_line); }

    void countPart() {
        // Called before the part is read or stored, so with a limit of 3 the fourth part throws.
        if (++m_parts > m_limit) {
            throw DfmSizeError(m_limit, m_line);
        }
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char32_t peek() const { return peekAt(m_pos); }

    // The scalar that begins at a byte position, 0 past the end; its length in bytes, when asked.
    char32_t peekAt(std::size_t pos, std::size_t* length = nullptr) const {
        // A NUL character in the text also reads as 0, so callers that must tell it from the end
        // ask atEnd() too. The length is left untouched here.
        if (pos >= m_text.size()) {
            return 0;
        }
        const auto lead = static_cast<unsigned char>(m_text[pos]);
        if (lead < 0x80) {
            if (length) {
                *length = 1;
            }
            return lead;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_text.data());
        auto end = static_cast<std::int64_t>(pos);
        UChar32 c = 0;
        // U8_NEXT moves end past the whole sequence, so end - pos is its length in bytes; a
        // malformed sequence gives a negative c.
        U8_NEXT(bytes, end, static_cast<std::int64_t>(m_text.size()), c);
        if (length) {
            *length = static_cast<std::size_t>(end) - pos;
        }
        return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
    }

    // The scalar at the cursor, which moves past it.
    char32_t take() {
        std::size_t length = 1;
        const char32_t c = peekAt(m_pos, &length);
        m_pos += length;
        return c;
    }

    void skipWhitespace() {
        while (!atEnd()) {
            const char32_t c = peek();
            if (c == U'\n') {
                ++m_line;
            } else if (c != U'\t' && c != U'\r' && c != U' ') {
                return;
            }
            // One byte is enough, as the four characters skipped here are all ASCII.
            ++m_pos;
        }
    }

    std::string identifier() {
        skipWhitespace();
        if (atEnd() || !startsIdentifier(peek())) {
            fail("identifier");
        }
        std::string word;
        while (!atEnd() && continuesIdentifier(peek())) {
            appendUtf8(word, take());
        }
        return word;
    }

    std::string peekWord() {
        // Skipping blanks may pass line breaks, so the line is restored with the position;
        // otherwise the same breaks would be counted again on the real read.
        const std::size_t pos = m_pos;
        const int line = m_line;
        std::string word;
        skipWhitespace();
        if (!atEnd() && startsIdentifier(peek())) {
            word = identifier();
        }
        m_pos = pos;
        m_line = line;
        return word;
    }

    void property(DfmProperties& into) {
        countPart();
        std::string path = identifier();
        skipWhitespace();
        if (peek() != U'=' || atEnd()) {
            fail("=");
        }
        ++m_pos;
        // When a path occurs twice in one object or item, the later value replaces the earlier
        // one.
        into.insert_or_assign(std::move(path), value());
    }

    DfmValue value() {
        skipWhitespace();
        if (atEnd()) {
            fail("value");
        }
        // The first character alone decides the kind, and it is left in place for the chosen
        // reader to consume. Words without quotes, True or clRed for example, become identifiers
        // rather than strings.
        const char32_t c = peek();
        if (c == U'\'' || c == U'#') {
            return DfmValue::string(string());
        }
        if (c == U'(') {
            return list();
        }
        if (c == U'+' || c == U'-' || isDigit(c)) {
            return number();
        }
        if (c == U'<') {
            return collection();
        }
        if (c == U'[') {
            return set();
        }
        if (c == U'{') {
            return binary();
        }
        if (startsIdentifier(c)) {
            return DfmValue::ident(identifier());
        }
        fail("value");
    }

    DfmValue list() {
        const Nesting nesting(*this);
        ++m_pos;
        DfmValue::List items;
        // Items have no separator but optional blanks: each ends where its own syntax ends, so "(1
        // 2)" holds two integers and a comma fails as a value.
        for (;;) {
            skipWhitespace();
            if (atEnd()) {
                fail(")");
            }
            if (peek() == U')') {
                ++m_pos;
                return DfmValue::list(std::move(items));
            }
            countPart();
            items.push_back(value());
        }
    }

    DfmValue collection() {
        const Nesting nesting(*this);
        ++m_pos;
        DfmValue::Collection items;
        // Each round reads "item", its properties and "end"; an item may have no properties. The
        // end of the text needs no test of its own here, because identifier() fails on it.
        for (;;) {
            skipWhitespace();
            if (peek() == U'>' && !atEnd()) {
                ++m_pos;
                return DfmValue::collection(std::move(items));
            }
            if (PlanText::asciiLower(identifier()) != "item") {
                fail("item");
            }
            countPart();
            DfmProperties item;
            for (;;) {
                skipWhitespace();
                const std::string word = PlanText::asciiLower(peekWord());
                if (atEnd()) {
                    fail("end");
                }
                if (word == "end") {
                    identifier();
                    break;
                }
                property(item);
            }
            items.push_back(std::move(item));
        }
    }

    DfmValue set() {
        ++m_pos;
        std::vector<std::string> members;
        for (;;) {
            skipWhitespace();
            // Commas are skipped rather than required, so "[a, b]" and "[a b]" give the same
            // members. At the end of the text identifier() throws, which ends the loop.
            if (!atEnd() && peek() == U',') {
                ++m_pos;
            } else if (!atEnd() && peek() == U']') {
                ++m_pos;
                return DfmValue::set(std::move(members));
            } else {
                countPart();
                members.push_back(identifier());
            }
        }
    }

    DfmValue binary() {
        ++m_pos;
        DfmValue::Bytes bytes;
        // Holds the first digit of a pair, or -1 between pairs. "4A" stores 4, then adds 4 * 16 +
        // 10 = 74. Characters that are not hexadecimal digits are passed over without touching it,
        // so a pair may be split by a line break.
        int high = -1;
        for (;;) {
            if (atEnd()) {
                fail("}");
            }
            const char32_t c = take();
            if (c == U'}') {
                return DfmValue::binary(std::move(bytes));
            }
            if (c == U'\n') {
                ++m_line;
            }
            const int digit = hexDigit(c);
            if (digit < 0) {
                continue;
            }
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
    }

    std::string string() {
        std::string out;
        for (;;) {
            // Segments that touch belong to one string: 'ab'#13'c' is four characters. A "+"
            // between segments joins them as well, also across lines.
            segment(out);
            const char32_t next = peek();
            if (!atEnd() && (next == U'\'' || next == U'#')) {
                continue;
            }
            const std::size_t pos = m_pos;
            const int line = m_line;
            skipWhitespace();
            if (atEnd() || peek() != U'+') {
                // No "+" follows, so the blanks just skipped are given back, with their line
                // breaks, to whoever reads next.
                m_pos = pos;
                m_line = line;
                return out;
            }
            ++m_pos;
            skipWhitespace();
            if (atEnd() || (peek() != U'\'' && peek() != U'#')) {
                return out;
            }
        }
    }

    void segment(std::string& out) {
        if (peek() == U'\'') {
            ++m_pos;
            for (;;) {
                if (atEnd()) {
                    fail("'");
                }
                const char32_t c = take();
                // A quote ends the segment unless a second one follows directly; the pair stands
                // for one quote, so 'it''s' reads as it's.
                if (c == U'\'') {
                    if (peek() != U'\'' || atEnd()) {
                        return;
                    }
                    ++m_pos;
                }
                appendUtf8(out, c);
            }
        }
        ++m_pos;
        std::uint64_t code = 0;
        bool any = false;
        while (!atEnd() && isDigit(peek())) {
            code = code * 10 + (peek() - U'0');
            // Checked for each digit, so the 64-bit sum cannot wrap however long the digits run.
            if (code > 0xFFFFFFFFu) {
                fail("#code");
            }
            any = true;
            ++m_pos;
        }
        // Surrogates and codes above 0x10FFFF are not Unicode scalars and have no UTF-8 form. #269
        // is valid and gives "č".
        if (!any || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            fail("#code");
        }
        appendUtf8(out, static_cast<char32_t>(code));
    }

    DfmValue number() {
        std::string text;
        bool real = false;
        if (peek() == U'+' || peek() == U'-') {
            text.push_back(static_cast<char>(take()));
        }
        while (!atEnd()) {
            const char32_t c = peek();
            if (isDigit(c) || c == U'.') {
                real = real || c == U'.';
            } else if (c == U'e' || c == U'E') {
                real = true;
                // A sign is part of the number only at its start or directly after the exponent
                // letter: "1E-5" is read whole, while "1-5" stops before the minus.
                const char32_t sign = peekAt(m_pos + 1);
                if (sign == U'+' || sign == U'-') {
                    text.push_back(static_cast<char>(c));
                    ++m_pos;
                    text.push_back(static_cast<char>(sign));
                    ++m_pos;
                    continue;
                }
            } else {
                break;
            }
            text.push_back(static_cast<char>(c));
            ++m_pos;
        }
        switch (peek()) {
        case U's':
        case U'c':
        case U'd':
        case U'S':
        case U'C':
        case U'D':
            // A one-letter suffix is dropped only when no identifier character follows it, so a
            // longer word is not robbed of its first letter. It does not make the number real:
            // "5s" is the integer 5.
            if (m_pos + 1 >= m_text.size() || !continuesIdentifier(peekAt(m_pos + 1))) {
                ++m_pos;
            }
            break;
        default:
            break;
        }
        // A dot or an exponent decides the kind, so "1.0" stays real and "1" is an integer; the
        // two never compare equal as DfmValue. Text the parser refuses falls through to the
        // failure below.
        if (real) {
            if (const auto value = NumberText::parse(text)) {
                return DfmValue::real(*value);
            }
        } else if (const auto value = PlanText::signedDecimal(text)) {
            return DfmValue::integer(*value);
        }
        fail("number");
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_depth = 0;
    std::size_t m_limit;
    std::size_t m_parts = 0;
};

} // namespace

DfmObject::Ptr parse(std::string_view text, std::size_t limit) {
    if (isUtf8(text)) {
        return Cursor(text, limit).object();
    }
    // Broken sequences read as U+FFFD, as wherever else text is decoded.
    const std::string repaired = utf8WithReplacement(text);
    // The cursor holds only a view, so the repaired text must stay alive until object() returns;
    // the finished tree owns its strings.
    return Cursor(repaired, limit).object();
}

std::string text(std::string_view bytes) {
    // UTF-8 has to be tried first, because its bytes often decode as Windows-1250 too, only to
    // wrong letters: "č" is C4 8D, which would become "ÄŤ".
    if (isUtf8(bytes)) {
        return std::string(bytes);
    }
    if (auto decoded = cp1250ToUtf8Strict(bytes)) {
        return std::move(*decoded);
    }
    return utf8WithReplacement(bytes);
}

std::string text(std::span<const std::uint8_t> bytes) {
    return text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace tarvik::DfmReader
