#include "project/XmlReader.h"

#include "project/XmlNodePool.h"
#include "project/XmlText.h"

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarvik {
namespace {

using xmltext::isNameByte;

// Byte classes of character data. Control characters and malformed UTF-8 never reach the
// parser: the whole document is checked first.
enum : unsigned char { plainByte = 0, spaceByte = 1, specialByte = 2 };

constexpr std::array<unsigned char, 256> makeContentTable() {
    std::array<unsigned char, 256> table{};
    table[' '] = table['\t'] = table['\n'] = spaceByte;
    table['<'] = table['&'] = table['\r'] = specialByte;
    return table;
}
constexpr auto contentTable = makeContentTable();

// Bytes an attribute value cannot take over as they stand.
constexpr std::array<bool, 256> makeAttributeTable() {
    std::array<bool, 256> table{};
    table['<'] = table['&'] = table['\t'] = table['\n'] = table['\r'] = true;
    return table;
}
constexpr auto attributeTable = makeAttributeTable();

// Where the part of the document ends in which the first scan of any attribute value stops by
// itself: just past its last byte that stops every such scan (the start when there is none).
const char* valueScanLimit(std::string_view document) {
    std::size_t i = document.size();
    while (i > 0 && !attributeTable[static_cast<unsigned char>(document[i - 1])]) {
        --i;
    }
    return document.data() + i;
}

// The same, with the closing quote added: where the first scan of a value stops.
constexpr std::array<bool, 256> makeAttributeStopTable(char quote) {
    auto table = makeAttributeTable();
    table[static_cast<unsigned char>(quote)] = true;
    return table;
}
constexpr auto doubleQuotedStop = makeAttributeStopTable('"');
constexpr auto singleQuotedStop = makeAttributeStopTable('\'');

// The first byte from p on that is not a space, TAB or LF of character data, or end: the
// indentation before every tag, checked a block at a time where it can be.
const char* skipIndentation(const char* p, const char* end) {
#ifdef __SSE2__
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i spaces =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')),
                                      _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'))),
                         _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
        const int mask = _mm_movemask_epi8(spaces);
        if (mask != 0xFFFF) {
            return p + __builtin_ctz(static_cast<unsigned>(~mask));
        }
        p += 16;
    }
#endif
    while (p < end && contentTable[static_cast<unsigned char>(*p)] == spaceByte) {
        ++p;
    }
    return p;
}

bool isNameStart(char c) {
    return xmltext::isNameStartByte(static_cast<unsigned char>(c));
}

// The reader works without recursion: open elements sit on an explicit stack, so the depth
// limit is the only bound on nesting and a deep document fails at once.
class Parser {
public:
    explicit Parser(std::string_view document)
        : m_doc(document), m_p(document.data()), m_end(document.data() + document.size()),
          m_nameScanLimit(xmltext::nameScanLimit(document)),
          m_valueScanLimit(valueScanLimit(document)) {}

    XmlNodePtr parse();

private:
    struct OpenElement {
        XmlNode* node;
        const char* start;
        bool hasChildren;
        std::size_t firstChild; // where its children begin in m_children
    };

    [[noreturn]] void fail(const char* where, const std::string& detail) const;
    [[noreturn]] void failAtEnd(const std::string& inside) const;

    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_p); }
    bool startsWith(std::string_view prefix) const {
        return remaining() >= prefix.size() && std::memcmp(m_p, prefix.data(), prefix.size()) == 0;
    }
    bool skipSpace();
    std::string_view readName();
    void skipPast(std::string_view terminator, const char* what);
    void skipMisc(const char* context);
    XmlNodePtr readStartTag(bool& open);
    void readValueStart(std::string_view element, std::string_view attribute);
    bool readAttributeValue(char quote, std::string_view& plain);
    void readReference(std::string& out, const char* limit);
    void readContent(XmlNode* root, const char* rootStart);
    void readEndTag(std::string_view tail);
    void readCData();
    void flushRun(OpenElement& element, std::string_view tail);
    void keepRun(OpenElement& element, std::string_view tail);
    std::string takeRun(std::string_view tail);

    std::string_view m_doc;
    const char* m_p;
    const char* m_end;
    const char* m_nameScanLimit;  // see xmltext::nameScanLimit
    const char* m_valueScanLimit; // see valueScanLimit
    XmlNodePool m_pool;
    std::vector<OpenElement> m_stack;
    // The children read so far of every open element, gathered first so that each element's
    // list is made once at its final size.
    std::vector<XmlNodePtr> m_children;
    std::size_t m_elements = 0;
    // Character data since the last tag of the innermost open element; significant when it
    // holds anything but literal white space (a reference or a CDATA section counts). Only
    // what precedes a reference, CR, comment or CDATA section is copied here; the rest (all of
    // it, usually) is taken from the document when the run ends.
    std::string m_run;
    bool m_runSignificant = false;
    // The attributes of the start tag being read, gathered first so that the element's list
    // is allocated once at its final size. A value is a view of the document unless it had
    // to be decoded (references, line breaks).
    struct PendingAttribute {
        std::string_view name;
        std::string_view plain;
        std::size_t decoded; // index into m_decoded, or npos
    };
    std::vector<PendingAttribute> m_pending;
    std::vector<std::string> m_decoded;
    std::size_t m_decodedCount = 0;
};

void Parser::fail(const char* where, const std::string& detail) const {
    const auto offset = static_cast<std::size_t>(where - m_doc.data());
    const auto position = xmltext::positionOf(m_doc, offset);
    throw XMLParseError("Chyba v XML na řádku " + std::to_string(position.line) + ", sloupci " +
                        std::to_string(position.column) + ": " + detail + ".");
}

void Parser::failAtEnd(const std::string& inside) const {
    fail(m_end, "soubor nečekaně končí " + inside + " (je neúplný)");
}

bool Parser::skipSpace() {
    const char* start = m_p;
    m_p = xmltext::skipWhiteSpace(m_p, m_end);
    return m_p != start;
}

inline std::string_view Parser::readName() {
    const char* start = m_p;
    if (m_p < m_end && isNameStart(*m_p)) {
        m_p = xmltext::skipNameBytes(m_p + 1, m_end, m_nameScanLimit);
    }
    return {start, static_cast<std::size_t>(m_p - start)};
}

void Parser::skipPast(std::string_view terminator, const char* what) {
    const auto found = m_doc.find(terminator, static_cast<std::size_t>(m_p - m_doc.data()));
    if (found == std::string_view::npos) {
        failAtEnd(what);
    }
    m_p = m_doc.data() + found + terminator.size();
}

// Comments and processing instructions (the XML declaration among them) before or after the
// root element; everything else there is refused.
void Parser::skipMisc(const char* context) {
    for (;;) {
        skipSpace();
        if (m_p >= m_end || *m_p != '<') {
            return;
        }
        const char* start = m_p;
        if (startsWith("<?")) {
            m_p += 2;
            skipPast("?>", "uvnitř instrukce <?…?>");
        } else if (startsWith("<!--")) {
            m_p += 4;
            skipPast("-->", "uvnitř komentáře <!--…-->");
        } else if (startsWith("<!DOCTYPE")) {
            fail(start, "deklarace typu dokumentu (<!DOCTYPE>, DTD) není povolena");
        } else if (startsWith("<!ENTITY")) {
            fail(start, "deklarace entit (<!ENTITY>) nejsou povoleny");
        } else if (startsWith("<!")) {
            fail(start, std::string("neplatná značka <! ") + context);
        } else {
            return;
        }
    }
}

XmlNodePtr Parser::parse() {
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (m_doc.substr(0, 3) == bom) {
        m_doc.remove_prefix(3);
        m_p = m_doc.data();
    }
    if (m_doc.substr(0, 2) == "\xFF\xFE" || m_doc.substr(0, 2) == "\xFE\xFF") {
        fail(m_p, "soubor je v kódování UTF-16; podporováno je jen UTF-8");
    }
    const auto check = xmltext::checkText(m_doc, true);
    if (check.fault == xmltext::TextFault::invalidUtf8) {
        fail(m_doc.data() + check.offset, "neplatný znak v kódování UTF-8 (soubor je poškozený "
                                          "nebo není v UTF-8)");
    }
    if (check.fault == xmltext::TextFault::controlCharacter) {
        static constexpr char hex[] = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(m_doc[check.offset]);
        fail(m_doc.data() + check.offset, std::string("nepovolený řídicí znak 0x") + hex[c >> 4] +
                                              hex[c & 15] + " (soubor není textový XML dokument)");
    }

    skipMisc("před kořenovým prvkem");
    if (m_p >= m_end) {
        fail(m_p, "dokument neobsahuje žádný prvek");
    }
    if (*m_p == '<' && remaining() < 2) {
        failAtEnd("za znakem <");
    }
    if (*m_p != '<' || !isNameStart(m_p[1])) {
        fail(m_p, "na začátku dokumentu je očekáván kořenový prvek <…>");
    }
    const char* rootStart = m_p;
    bool open = false;
    XmlNodePtr root = readStartTag(open);
    if (open) {
        readContent(root.get(), rootStart);
    }
    skipMisc("za kořenovým prvkem");
    if (m_p < m_end) {
        fail(m_p,
             "za kořenovým prvkem <" + xmltext::excerpt(root->name) + "> nesmí být další obsah");
    }
    return root;
}

// m_p is at "<" followed by a name start byte.
XmlNodePtr Parser::readStartTag(bool& open) {
    if (++m_elements > XmlReader::maxElements) {
        fail(m_p, "dokument má příliš mnoho prvků (nejvýše " +
                      std::to_string(XmlReader::maxElements) + ")");
    }
    ++m_p;
    const std::string_view name = readName();
    auto node = m_pool.make(name);
    m_pending.clear();
    m_decodedCount = 0;
    for (;;) {
        const bool spaced = skipSpace();
        if (m_p >= m_end) {
            failAtEnd("uvnitř značky <" + xmltext::excerpt(name) + ">");
        }
        if (*m_p == '>') {
            ++m_p;
            open = true;
            break;
        }
        if (*m_p == '/') {
            if (remaining() >= 2 && m_p[1] == '>') {
                m_p += 2;
                open = false;
                break;
            }
            fail(m_p, "za znakem / ve značce <" + xmltext::excerpt(name) + "> musí být >");
        }
        if (!isNameStart(*m_p)) {
            fail(m_p, "neplatný znak ve značce <" + xmltext::excerpt(name) + ">");
        }
        if (!spaced) {
            fail(m_p,
                 "atributy ve značce <" + xmltext::excerpt(name) + "> musí být odděleny mezerou");
        }
        const std::string_view attributeName = readName();
        // The usual form, name="value", needs none of the checks of the general one.
        if (remaining() >= 2 && m_p[0] == '=' && (m_p[1] == '"' || m_p[1] == '\'')) {
            ++m_p;
        } else {
            readValueStart(name, attributeName);
        }
        const char quote = *m_p++;
        std::string_view plain;
        if (readAttributeValue(quote, plain)) {
            m_pending.push_back({attributeName, {}, m_decodedCount - 1});
        } else {
            m_pending.push_back({attributeName, plain, std::string_view::npos});
        }
    }
    m_pool.fill(node->attributes, m_pending.size(), [&](std::size_t i) {
        const PendingAttribute& attribute = m_pending[i];
        if (attribute.decoded == std::string_view::npos) {
            return XmlAttribute(
                std::piecewise_construct,
                std::forward_as_tuple(attribute.name.data(), attribute.name.size()),
                std::forward_as_tuple(attribute.plain.data(), attribute.plain.size()));
        }
        return XmlAttribute(std::piecewise_construct,
                            std::forward_as_tuple(attribute.name.data(), attribute.name.size()),
                            std::forward_as_tuple(std::move(m_decoded[attribute.decoded])));
    });
    return node;
}

// Takes white space, "=" and white space after an attribute's name, and stops at the quote
// that opens its value.
void Parser::readValueStart(std::string_view element, std::string_view attribute) {
    skipSpace();
    if (m_p >= m_end) {
        failAtEnd("uvnitř značky <" + xmltext::excerpt(element) + ">");
    }
    if (*m_p != '=') {
        fail(m_p, "za názvem atributu " + xmltext::excerpt(attribute) + " chybí =");
    }
    ++m_p;
    skipSpace();
    if (m_p >= m_end) {
        failAtEnd("uvnitř značky <" + xmltext::excerpt(element) + ">");
    }
    if (*m_p != '"' && *m_p != '\'') {
        fail(m_p, "hodnota atributu " + xmltext::excerpt(attribute) + " musí být v uvozovkách");
    }
}

// Either sets plain to the value as it stands in the document and returns false, or decodes
// it into the next of m_decoded and returns true.
bool Parser::readAttributeValue(char quote, std::string_view& plain) {
    const char* start = m_p;
    const auto& stop = quote == '"' ? doubleQuotedStop : singleQuotedStop;
    const char* s = m_p;
    if (s < m_valueScanLimit) {
        while (!stop[static_cast<unsigned char>(*s)]) {
            ++s;
        }
    } else {
        while (s < m_end && !stop[static_cast<unsigned char>(*s)]) {
            ++s;
        }
    }
    if (s < m_end && *s == quote) {
        plain = std::string_view(start, static_cast<std::size_t>(s - start));
        m_p = s + 1;
        return false;
    }
    const auto* close = static_cast<const char*>(std::memchr(s, quote, m_end - s));
    if (close == nullptr) {
        failAtEnd("uvnitř hodnoty atributu");
    }
    if (m_decodedCount == m_decoded.size()) {
        m_decoded.emplace_back();
    }
    std::string& value = m_decoded[m_decodedCount++];
    value.clear();
    value.reserve(static_cast<std::size_t>(close - start));
    value.assign(start, s);
    m_p = s;
    while (m_p < close) {
        const char c = *m_p;
        if (!attributeTable[static_cast<unsigned char>(c)]) {
            const char* runStart = m_p;
            while (m_p < close && !attributeTable[static_cast<unsigned char>(*m_p)]) {
                ++m_p;
            }
            value.append(runStart, m_p);
            continue;
        }
        switch (c) {
        case '<':
            fail(m_p, "znak < v hodnotě atributu musí být zapsán jako &lt;");
        case '&':
            readReference(value, close);
            break;
        case '\r':
            // CR LF and a lone CR are one line end, and a line end in a value is a space.
            value.push_back(' ');
            ++m_p;
            if (m_p < close && *m_p == '\n') {
                ++m_p;
            }
            break;
        default: // TAB, LF
            value.push_back(' ');
            ++m_p;
            break;
        }
    }
    m_p = close + 1;
    return true;
}

// m_p is at "&"; the reference must end before limit.
void Parser::readReference(std::string& out, const char* limit) {
    const char* start = m_p;
    const char* p = m_p + 1;
    if (p < limit && *p == '#') {
        ++p;
        const bool hex = p < limit && *p == 'x';
        if (hex) {
            ++p;
        }
        std::uint32_t value = 0;
        const char* digits = p;
        while (p < limit && *p != ';') {
            const char c = *p;
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail(p, "neplatný číselný odkaz na znak (očekávána číslice nebo ;)");
            }
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF) {
                fail(start, "odkaz na znak mimo rozsah Unicode");
            }
            ++p;
        }
        if (p >= limit) {
            fail(start, "neukončený odkaz na znak (chybí ;)");
        }
        if (p == digits) {
            fail(start, "odkaz na znak bez čísla");
        }
        if (value >= 0xD800 && value <= 0xDFFF) {
            fail(start, "odkaz na znak míří do oblasti náhradních znaků UTF-16");
        }
        xmltext::appendCodePoint(out, value);
        m_p = p + 1;
        return;
    }
    const char* nameStart = p;
    while (p < limit && isNameByte(static_cast<unsigned char>(*p)) && p - nameStart < 64) {
        ++p;
    }
    const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
    if (name.empty()) {
        fail(start, "znak & musí být zapsán jako &amp;");
    }
    if (p >= limit || *p != ';') {
        fail(start, "neukončený odkaz &" + xmltext::excerpt(name) + " (chybí ;)");
    }
    if (name == "lt") {
        out.push_back('<');
    } else if (name == "gt") {
        out.push_back('>');
    } else if (name == "amp") {
        out.push_back('&');
    } else if (name == "quot") {
        out.push_back('"');
    } else if (name == "apos") {
        out.push_back('\'');
    } else {
        fail(start, "neznámá entita &" + xmltext::excerpt(name) +
                        "; (povoleny jsou jen &lt; &gt; &amp; &quot; &apos; a číselné odkazy)");
    }
    m_p = p + 1;
}

// Ends the character data of the innermost open element before one of its children: literal
// white space between children is indentation; anything else is part of the text.
std::string Parser::takeRun(std::string_view tail) {
    if (m_run.empty()) {
        return std::string(tail);
    }
    m_run.append(tail);
    std::string run = std::move(m_run);
    m_run.clear();
    return run;
}

// Between tags there is nearly always only indentation, so this is kept small enough to be
// read in place; keeping a run is the rare case.
inline void Parser::flushRun(OpenElement& element, std::string_view tail) {
    if (m_runSignificant) {
        keepRun(element, tail);
    }
    m_run.clear();
    m_runSignificant = false;
}

void Parser::keepRun(OpenElement& element, std::string_view tail) {
    if (element.node->text) {
        *element.node->text += m_run;
        *element.node->text += tail;
    } else {
        element.node->text = takeRun(tail);
    }
}

void Parser::readCData() {
    // m_p is past "<![CDATA[".
    const auto found = m_doc.find("]]>", static_cast<std::size_t>(m_p - m_doc.data()));
    if (found == std::string_view::npos) {
        failAtEnd("uvnitř oddílu <![CDATA[…]]>");
    }
    const char* close = m_doc.data() + found;
    while (m_p < close) {
        const auto* cr = static_cast<const char*>(std::memchr(m_p, '\r', close - m_p));
        if (cr == nullptr) {
            m_run.append(m_p, close);
            break;
        }
        m_run.append(m_p, cr);
        m_run.push_back('\n');
        m_p = cr + 1;
        if (m_p < close && *m_p == '\n') {
            ++m_p;
        }
    }
    m_p = close + 3;
    m_runSignificant = true;
}

void Parser::readEndTag(std::string_view tail) {
    const char* start = m_p;
    m_p += 2;
    OpenElement& element = m_stack.back();
    // Nearly always the tag closes the element open, and comparing its name tells where the
    // name ends as well as reading it would.
    const std::string_view openName = element.node->name;
    const bool matches =
        startsWith(openName) && (remaining() == openName.size() ||
                                 !isNameByte(static_cast<unsigned char>(m_p[openName.size()])));
    const std::string_view name = matches ? std::string_view(m_p, openName.size()) : readName();
    if (matches) {
        m_p += openName.size();
    }
    if (name.empty()) {
        fail(m_p, "za </ chybí název prvku");
    }
    skipSpace();
    if (m_p >= m_end) {
        failAtEnd("uvnitř koncové značky </" + xmltext::excerpt(name) + ">");
    }
    if (*m_p != '>') {
        fail(m_p, "koncová značka </" + xmltext::excerpt(name) + "> musí končit znakem >");
    }
    if (!matches) {
        const auto opened =
            xmltext::positionOf(m_doc, static_cast<std::size_t>(element.start - m_doc.data()));
        fail(start, "koncová značka </" + xmltext::excerpt(name) + "> neodpovídá prvku <" +
                        xmltext::excerpt(openName) + "> otevřenému na řádku " +
                        std::to_string(opened.line));
    }
    ++m_p;
    if (element.hasChildren) {
        flushRun(element, tail);
        m_pool.fill(element.node->children, m_children, element.firstChild);
    } else {
        // A leaf keeps its character data exactly, white space included; <A></A> has the
        // empty text, while <A/> has none.
        element.node->text = takeRun(tail);
        m_run.clear();
        m_runSignificant = false;
    }
    m_stack.pop_back();
}

void Parser::readContent(XmlNode* root, const char* rootStart) {
    m_stack.reserve(32);
    m_stack.push_back({root, rootStart, false, 0});
    m_children.reserve(64);
    m_run.clear();
    m_runSignificant = false;
    while (!m_stack.empty()) {
        // Character data up to the next markup, white space first (the usual indentation).
        const char* s = m_p;
        m_p = skipIndentation(m_p, m_end);
        if (m_p < m_end && contentTable[static_cast<unsigned char>(*m_p)] == plainByte) {
            m_runSignificant = true;
            const char* p = m_p;
            while (p < m_end && contentTable[static_cast<unsigned char>(*p)] != specialByte) {
                ++p;
            }
            m_p = p;
        }
        const std::string_view tail(s, static_cast<std::size_t>(m_p - s));
        if (m_p >= m_end) {
            const auto opened = xmltext::positionOf(
                m_doc, static_cast<std::size_t>(m_stack.back().start - m_doc.data()));
            failAtEnd("uvnitř prvku <" + xmltext::excerpt(m_stack.back().node->name) +
                      "> otevřeného na řádku " + std::to_string(opened.line));
        }
        const char c = *m_p;
        if (c == '&') {
            m_run.append(tail);
            readReference(m_run, m_end);
            m_runSignificant = true;
            continue;
        }
        if (c == '\r') {
            m_run.append(tail);
            m_run.push_back('\n');
            ++m_p;
            if (m_p < m_end && *m_p == '\n') {
                ++m_p;
            }
            continue;
        }
        // c == '<'
        const char* start = m_p;
        const char next = remaining() >= 2 ? m_p[1] : '\0';
        if (next == '/') {
            readEndTag(tail);
        } else if (isNameStart(next)) {
            if (m_stack.size() >= XmlReader::maxDepth) {
                fail(start, "prvky jsou vnořeny příliš hluboko (nejvýše " +
                                std::to_string(XmlReader::maxDepth) + " úrovní)");
            }
            OpenElement& parent = m_stack.back();
            flushRun(parent, tail);
            parent.hasChildren = true;
            bool open = false;
            XmlNodePtr child = readStartTag(open);
            XmlNode* raw = child.get();
            m_children.push_back(std::move(child));
            if (open) {
                m_stack.push_back({raw, start, false, m_children.size()});
            }
        } else if (startsWith("<!--")) {
            m_run.append(tail);
            m_p += 4;
            skipPast("-->", "uvnitř komentáře <!--…-->");
        } else if (startsWith("<![CDATA[")) {
            m_run.append(tail);
            m_p += 9;
            readCData();
        } else if (next == '?') {
            m_run.append(tail);
            m_p += 2;
            skipPast("?>", "uvnitř instrukce <?…?>");
        } else if (startsWith("<!DOCTYPE")) {
            fail(start, "deklarace typu dokumentu (<!DOCTYPE>, DTD) není povolena");
        } else if (startsWith("<!ENTITY")) {
            fail(start, "deklarace entit (<!ENTITY>) nejsou povoleny");
        } else if (m_p + 1 >= m_end) {
            failAtEnd("za znakem <");
        } else if (next == '!') {
            fail(start, "neplatná značka <! (povoleny jsou jen komentáře a oddíly CDATA)");
        } else {
            fail(start, "znak < musí začínat značku (v textu se píše &lt;)");
        }
    }
}

} // namespace

XmlNodePtr XmlReader::parse(std::string_view bytes) {
    Parser parser(bytes);
    return parser.parse();
}

} // namespace tarvik
