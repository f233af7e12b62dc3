#include "project/JsonTreeParser.h"

#include "HexDigit.h"
#include "project/XmlReader.h"
#include "project/XmlText.h"

#include <cstring>
#include <tuple>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarvik {
namespace {

constexpr std::string_view formatName = "tarvik-project";

// The keys of the layout, one bit each.
enum : int { nameKey = 1, attrsKey = 2, childrenKey = 4, textKey = 8 };
enum : int { formatKey = 16, versionKey = 32, rootKey = 64 };
constexpr int documentKeys = formatKey | versionKey | rootKey;
// Not a key: where a node's object ends.
constexpr int objectEnd = 128;

bool endsString(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

// The first byte from p on that ends a run of string characters as they stand: a quote, a
// backslash or a control character (which JSON refuses raw); `end` when there is none.
const char* findStringEnd(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // An unsigned byte is at most 0x1F exactly when its maximum with 0x1F is 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl);
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)), control);
        if (const int mask = _mm_movemask_epi8(stops)) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && !endsString(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

JsonTreeParser::JsonTreeParser(std::string_view document)
    : m_p(document.data()), m_end(document.data() + document.size()),
      m_nameScanLimit(xmltext::nameScanLimit(document)) {}

XmlNodePtr JsonTreeParser::parse() {
    XmlNodePtr root;
    if (!readDocument(root)) {
        return nullptr;
    }
    return root;
}

inline void JsonTreeParser::skipSpace() {
    m_p = xmltext::skipWhiteSpace(m_p, m_end);
}

// The written form has no white space, so the byte wanted is usually the very next one.
inline bool JsonTreeParser::take(char c) {
    if (m_p < m_end && *m_p == c) {
        ++m_p;
        return true;
    }
    if (m_p < m_end && isSpace(*m_p)) {
        skipSpace();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
    }
    return false;
}

inline bool JsonTreeParser::takes(std::string_view written) {
    if (static_cast<std::size_t>(m_end - m_p) < written.size() ||
        std::memcmp(m_p, written.data(), written.size()) != 0) {
        return false;
    }
    m_p += written.size();
    return true;
}

// In the written form, the two bytes wanted are the very next ones.
inline bool JsonTreeParser::take(char first, char second) {
    if (m_end - m_p >= 2 && m_p[0] == first && m_p[1] == second) {
        m_p += 2;
        return true;
    }
    return take(first) && take(second);
}

bool JsonTreeParser::readDocument(XmlNodePtr& root) {
    if (!take('{')) {
        return false;
    }
    int seen = 0;
    do {
        const int key = readKey();
        if ((key & documentKeys) == 0 || (seen & key) != 0) {
            return false;
        }
        seen |= key;
        switch (key) {
        case formatKey: {
            std::string value;
            if (!take('"') || !readString(value) || value != formatName) {
                return false;
            }
            break;
        }
        case versionKey:
            // Only the one version there is, written as the plain integer 1.
            skipSpace();
            if (m_end - m_p < 2 || m_p[0] != '1') {
                return false;
            }
            if (const char next = m_p[1];
                (next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E') {
                return false;
            }
            ++m_p;
            break;
        default: // rootKey
            if (!take('{')) {
                return false;
            }
            root = m_pool.make({});
            if (!readNode(*root, 0)) {
                return false;
            }
            break;
        }
    } while (take(','));
    if (!take('}') || seen != documentKeys) {
        return false;
    }
    skipSpace();
    return m_p == m_end;
}

// m_p is past the node's "{". The keys are taken in the order they are written: name, then
// attrs, children and text, each of these when there is one. Any other order is left to the
// detailed reader; keeping to one order spares a test of what came before at every key.
bool JsonTreeParser::readNode(XmlNode& node, std::size_t depth) {
    if (++m_elements > XmlReader::maxElements || depth >= XmlReader::maxDepth) {
        return false;
    }
    std::string_view name;
    if (!(takes("\"name\":\"") || (readKey() == nameKey && take('"'))) || !readName(name)) {
        return false;
    }
    node.name.append(name); // to the empty name: one copy
    int key = readNextKey();
    if (key == attrsKey) {
        if (!readAttributes(node)) {
            return false;
        }
        key = readNextKey();
    }
    if (key == childrenKey) {
        if (!readChildren(node, depth)) {
            return false;
        }
        key = readNextKey();
    }
    if (key == textKey) {
        if (!take('"') || !readString(node.text.emplace())) {
            return false;
        }
        key = readNextKey();
    }
    return key == objectEnd;
}

bool JsonTreeParser::readAttributes(XmlNode& node) {
    if (!take('[')) {
        return false;
    }
    m_pending.clear();
    m_decodedCount = 0;
    if (!take(']')) {
        if (!take('[', '"')) {
            return false;
        }
        for (;;) {
            PendingAttribute& attribute = m_pending.emplace_back();
            if (!readName(attribute.name.text) || !take(',', '"') || !readString(attribute.value)) {
                return false;
            }
            // Between two pairs the written form has these four bytes, which one test takes.
            if (takes("],[\"")) {
                continue;
            }
            if (!take(']')) {
                return false;
            }
            if (!take(',')) {
                break;
            }
            if (!take('[', '"')) {
                return false;
            }
        }
        if (!take(']')) {
            return false;
        }
    }
    m_pool.fill(node.attributes, m_pending.size(), [&](std::size_t i) {
        const auto& [name, value] = m_pending[i];
        if (name.decoded == std::string_view::npos && value.decoded == std::string_view::npos) {
            // Both made in place from the document, the usual case.
            return XmlAttribute(std::piecewise_construct, std::forward_as_tuple(name.text),
                                std::forward_as_tuple(value.text));
        }
        return XmlAttribute(own(name), own(value));
    });
    return true;
}

bool JsonTreeParser::readChildren(XmlNode& node, std::size_t depth) {
    if (!take('[')) {
        return false;
    }
    if (take(']')) {
        return true;
    }
    const std::size_t firstChild = m_children.size();
    do {
        if (!take('{')) {
            return false;
        }
        XmlNode& child = *m_children.emplace_back(m_pool.make({}));
        if (!readNode(child, depth + 1)) {
            return false;
        }
    } while (take(','));
    if (!take(']')) {
        return false;
    }
    m_pool.fill(node.children, m_children, firstChild);
    return true;
}

// Each test of the written form takes the comma and the key at once, or the "}", in the
// order they are likeliest: a branch each, rarely mispredicted, where a jump on a key's first
// byte missed nearly every time. Any other form is read byte by byte.
int JsonTreeParser::readNextKey() {
    if (takes(",\"attrs\":")) {
        return attrsKey;
    }
    if (takes(",\"children\":")) {
        return childrenKey;
    }
    if (takes("}")) {
        return objectEnd;
    }
    if (take(',')) {
        return readKey();
    }
    return take('}') ? objectEnd : 0;
}

int JsonTreeParser::readKey() {
    if (!take('"') || m_p == m_end) {
        return 0;
    }
    // The keys differ in their first byte, so it names the only key that may follow. Anything
    // else, a key written with escapes among them, is left to the detailed reader.
    const auto key = [&](std::string_view quoted, int bit) {
        return takes(quoted) && take(':') ? bit : 0;
    };
    switch (*m_p) {
    case 'n':
        return key("name\"", nameKey);
    case 'a':
        return key("attrs\"", attrsKey);
    case 'c':
        return key("children\"", childrenKey);
    case 't':
        return key("text\"", textKey);
    case 'f':
        return key("format\"", formatKey);
    case 'v':
        return key("version\"", versionKey);
    case 'r':
        return key("root\"", rootKey);
    default:
        return 0;
    }
}

// This and the plain string reader are read in place by their callers: a call would take the
// position out of its register and back at every name and value.
inline bool JsonTreeParser::readName(std::string_view& name) {
    const char* start = m_p;
    if (m_p == m_end || !xmltext::isNameStartByte(static_cast<unsigned char>(*m_p))) {
        return false;
    }
    m_p = xmltext::skipNameBytes(m_p + 1, m_end, m_nameScanLimit);
    // Anything else in the string, an escape among them, is left to the detailed reader. The
    // document is well-formed UTF-8 and the quotes are ASCII, so the name holds whole
    // characters.
    if (m_p == m_end || *m_p != '"') {
        return false;
    }
    name = std::string_view(start, static_cast<std::size_t>(m_p - start));
    ++m_p;
    return true;
}

inline bool JsonTreeParser::readString(Piece& piece) {
    const char* start = m_p;
    m_p = findStringEnd(m_p, m_end);
    if (m_p == m_end) {
        return false;
    }
    if (*m_p != '"') {
        return readDecoded(start, piece);
    }
    piece = {std::string_view(start, static_cast<std::size_t>(m_p - start)),
             std::string_view::npos};
    ++m_p;
    return true;
}

bool JsonTreeParser::readDecoded(const char* start, Piece& piece) {
    if (m_decodedCount == m_decoded.size()) {
        m_decoded.emplace_back();
    }
    std::string& decoded = m_decoded[m_decodedCount];
    decoded.assign(start, m_p);
    if (!readEscapes(decoded)) {
        return false;
    }
    piece = {decoded, m_decodedCount++};
    return true;
}

bool JsonTreeParser::readString(std::string& out) {
    m_decodedCount = 0;
    Piece piece;
    if (!readString(piece)) {
        return false;
    }
    out = own(piece);
    return true;
}

std::string JsonTreeParser::own(const Piece& piece) {
    if (piece.decoded == std::string_view::npos) {
        return std::string(piece.text);
    }
    return std::move(m_decoded[piece.decoded]);
}

// m_p is at the first byte of the string that cannot be copied as it stands; out holds the
// string up to there. Reads on to the closing quote.
bool JsonTreeParser::readEscapes(std::string& out) {
    for (;;) {
        if (m_p >= m_end) {
            return false;
        }
        const char c = *m_p;
        if (c == '"') {
            ++m_p;
            return true;
        }
        if (c != '\\') {
            return false; // a raw control character
        }
        if (m_end - m_p < 2) {
            return false;
        }
        const char kind = m_p[1];
        m_p += 2;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            out.push_back(kind);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            char32_t codePoint = 0;
            if (!readHex4(codePoint) || (codePoint >= 0xDC00 && codePoint <= 0xDFFF)) {
                return false;
            }
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                // A high surrogate must be followed by the escape of a low one.
                char32_t low = 0;
                if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
                    return false;
                }
                m_p += 2;
                if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            }
            xmltext::appendCodePoint(out, codePoint);
            break;
        }
        default:
            return false;
        }
        const char* stop = findStringEnd(m_p, m_end);
        out.append(m_p, stop);
        m_p = stop;
    }
}

bool JsonTreeParser::readHex4(char32_t& value) {
    if (m_end - m_p < 4) {
        return false;
    }
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(m_p[i]);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<char32_t>(digit);
    }
    m_p += 4;
    return true;
}

} // namespace tarvik
