/*
 * Converts a project tree of XmlNode objects to and from a JSON document that holds a format name,
 * a version and a root element. Reading removes a byte order mark, checks the UTF-8 and tries the
 * quick JsonTreeParser. If that yields no tree, the same text goes through nlohmann's event parser
 * into TreeBuilder, which tracks open values on a stack and throws a FormatError with a Czech
 * message at the first problem. Writing walks the tree with its own stack and appends to one
 * string, with element and attribute text going through appendJsonString.
 */
#include "project/TarvikFileFormat.h"

#include "project/JsonTreeParser.h"
#include "project/XmlReader.h"
#include "project/XmlText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace tarvik {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view formatName = "tarvik-project";
// The reader accepts exactly this number and the writer emits it, so raising it makes the event
// parser refuse files written before.
constexpr std::int64_t formatVersion = 1;
constexpr std::string_view bom = "\xEF\xBB\xBF";

// Positions in error messages are counted in the text after the mark.
std::string_view withoutBom(std::string_view bytes) {
    if (bytes.substr(0, 3) == bom) {
        bytes.remove_prefix(3);
    }
    return bytes;
}

// Being noreturn, it lets the cases in wrongType end without a break or a return value.
[[noreturn]] void failBroken(const std::string& detail) {
    throw TarvikFileFormat::FormatError("Soubor projektu Tarvik je poškozený: " + detail + ".");
}

// Builds the tree straight from the parser's events: no JSON document is held in memory, and
// nesting is checked as it opens (nlohmann's parser itself does not recurse).
class TreeBuilder : public nlohmann::json_sax<Json> {
public:
    explicit TreeBuilder(std::string_view document) : m_document(document) {}

    // Moves the tree out, so a second call gives null.
    XmlNodePtr takeRoot() { return std::move(m_root); }

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("logická hodnota"); }
    bool number_integer(number_integer_t value) override { return integer(value, true); }
    // The parser reports non-negative integers here and negative ones through number_integer. A
    // value above INT64_MAX is flagged as out of range, so its converted form is never shown in
    // the message.
    bool number_unsigned(number_unsigned_t value) override {
        return integer(static_cast<std::int64_t>(value), value <= INT64_MAX);
    }
    bool number_float(number_float_t, const string_t&) override {
        // A fraction gets its own message here, so even 1.0 is refused as a version.
        if (slot() == Slot::version) {
            failBroken("údaj \"version\" musí být celé číslo");
        }
        return scalar("číslo");
    }
    bool binary(binary_t&) override { return scalar("binární data"); }

    bool string(string_t& value) override {
        switch (slot()) {
        case Slot::format:
            if (value != formatName) {
                // A wrong format name means some other kind of JSON file, so the message says that
                // it is not a project instead of calling it damaged.
                throw TarvikFileFormat::FormatError(
                    "Soubor není projekt Tarvik: údaj \"format\" je \"" + xmltext::excerpt(value) +
                    "\", očekáváno \"" + std::string(formatName) + "\".");
            }
            consumeKey();
            return true;
        case Slot::name:
            if (!xmltext::isXmlName(value)) {
                failBroken("neplatný název prvku \"" + xmltext::excerpt(value) + "\"" + where());
            }
            m_stack.back().node->name = std::move(value);
            consumeKey();
            return true;
        case Slot::text:
            m_stack.back().node->text = std::move(value);
            consumeKey();
            return true;
        case Slot::pairPart: {
            Frame& pair = m_stack.back();
            // start_array has already added an empty attribute to the node. The first string
            // becomes its name, the second its value, and a third is an error.
            auto& attribute = pair.node->attributes.back();
            if (pair.count == 0) {
                if (!xmltext::isXmlName(value)) {
                    failBroken("neplatný název atributu \"" + xmltext::excerpt(value) + "\"" +
                               where());
                }
                attribute.first = std::move(value);
            } else if (pair.count == 1) {
                attribute.second = std::move(value);
            } else {
                failBroken("atribut musí být dvojice [název, hodnota]" + where());
            }
            ++pair.count;
            return true;
        }
        default:
            return scalar("text");
        }
    }

    bool start_object(std::size_t) override {
        switch (slot()) {
        case Slot::document:
            // The outermost object has no node of its own, so its frame carries null.
            m_stack.push_back({Kind::document, nullptr, 0});
            return true;
        case Slot::root:
            m_root = XmlNode::make(std::string());
            // m_key is shared by all frames, so it is cleared before going a level down. Otherwise
            // the old key would still select a slot inside the new object.
            consumeKey();
            openNode(m_root.get());
            return true;
        case Slot::child: {
            XmlNode* parent = m_stack.back().node;
            // Frames keep raw pointers to nodes. The nodes are owned through m_root and sit behind
            // pointers, so they do not move when a children vector grows.
            auto& child = parent->children.emplace_back(XmlNode::make(std::string()));
            openNode(child.get());
            return true;
        }
        default:
            return wrongType("objekt");
        }
    }

    bool start_array(std::size_t) override {
        switch (slot()) {
        case Slot::attributes:
            consumeKey();
            // The array frame keeps the node of the element around it, so that pairs and children
            // know where to attach.
            m_stack.push_back({Kind::attributes, m_stack.back().node, 0});
            return true;
        case Slot::children:
            consumeKey();
            m_stack.push_back({Kind::children, m_stack.back().node, 0});
            return true;
        case Slot::pair: {
            XmlNode* node = m_stack.back().node;
            node->attributes.emplace_back();
            m_stack.push_back({Kind::pair, node, 0});
            return true;
        }
        default:
            return wrongType("pole");
        }
    }

    // Each known key has one bit, and the frame's count gathers those seen. An unknown or repeated
    // key is an error, while the order of keys is free. An element that has had "name" and
    // "children" holds 1 + 4 = 5.
    bool key(string_t& key) override {
        Frame& frame = m_stack.back();
        int bit = 0;
        if (frame.kind == Kind::document) {
            bit = key == "format" ? 1 : key == "version" ? 2 : key == "root" ? 4 : 0;
        } else {
            bit = key == "name"       ? 1
                  : key == "attrs"    ? 2
                  : key == "children" ? 4
                  : key == "text"     ? 8
                                      : 0;
        }
        if (bit == 0) {
            failBroken("neznámý údaj \"" + xmltext::excerpt(key) + "\"" + where());
        }
        if ((frame.count & bit) != 0) {
            failBroken("údaj \"" + key + "\" je uveden dvakrát" + where());
        }
        frame.count |= bit;
        m_key = bit;
        return true;
    }

    // Required keys can be checked only here, because they may come in any order. For the outer
    // object the format is tested first, so a foreign JSON object is reported as not being a
    // project.
    bool end_object() override {
        const Frame frame = m_stack.back();
        if (frame.kind == Kind::document) {
            if ((frame.count & 1) == 0) {
                throw TarvikFileFormat::FormatError(
                    "Soubor není projekt Tarvik: chybí údaj \"format\".");
            }
            if ((frame.count & 2) == 0) {
                failBroken("chybí údaj \"version\"");
            }
            if ((frame.count & 4) == 0) {
                failBroken("chybí kořenový prvek (údaj \"root\")");
            }
        } else if ((frame.count & 1) == 0) {
            failBroken("prvek nemá název (údaj \"name\")" + where());
        } else {
            // Only element frames raised m_depth in openNode, so only they lower it.
            --m_depth;
        }
        m_stack.pop_back();
        return true;
    }

    bool end_array() override {
        const Frame frame = m_stack.back();
        // Catches pairs with too few strings. A surplus one has already failed in string().
        if (frame.kind == Kind::pair && frame.count != 2) {
            failBroken("atribut musí být dvojice [název, hodnota]" + where());
        }
        m_stack.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        // The parser counts the offending character itself.
        const std::size_t offset = position > 0 ? position - 1 : 0;
        const auto at = xmltext::positionOf(m_document, offset);
        const std::string place =
            " na řádku " + std::to_string(at.line) + ", sloupci " + std::to_string(at.column);
        // An error at the very end means that the text stopped too early, which is reported as an
        // incomplete file. Anywhere else the JSON itself is malformed.
        if (offset >= m_document.size()) {
            throw TarvikFileFormat::FormatError(
                "Soubor projektu Tarvik je neúplný: JSON nečekaně končí" + place + ".");
        }
        throw TarvikFileFormat::FormatError(
            "Soubor projektu Tarvik je poškozený: neplatný zápis JSON" + place + ".");
    }

private:
    enum class Kind { document, node, attributes, pair, children };
    // What the next value stands for, from the innermost open value and the last key.
    enum class Slot {
        document,
        format,
        version,
        root,
        name,
        attributes,
        children,
        text,
        pair,
        pairPart,
        child,
        none
    };
    struct Frame {
        Kind kind;
        XmlNode* node;
        int count; // keys seen (bits) in objects, values seen in a pair
    };

    // With an empty stack the next value is the document itself. In an object, a cleared m_key
    // gives none. Arrays need no key: the frame kind alone decides.
    Slot slot() const {
        if (m_stack.empty()) {
            return Slot::document;
        }
        const Frame& frame = m_stack.back();
        switch (frame.kind) {
        case Kind::document:
            return m_key == 1   ? Slot::format
                   : m_key == 2 ? Slot::version
                   : m_key == 4 ? Slot::root
                                : Slot::none;
        case Kind::node:
            return m_key == 1   ? Slot::name
                   : m_key == 2 ? Slot::attributes
                   : m_key == 4 ? Slot::children
                   : m_key == 8 ? Slot::text
                                : Slot::none;
        case Kind::attributes:
            return Slot::pair;
        case Kind::pair:
            return Slot::pairPart;
        case Kind::children:
            return Slot::child;
        }
        return Slot::none;
    }

    void consumeKey() { m_key = 0; }

    // m_elements counts all elements of the document, m_depth only those open now. Both limits are
    // inclusive: with m_depth one below maxDepth another level still opens, and at maxDepth it
    // fails.
    void openNode(XmlNode* node) {
        if (++m_elements > XmlReader::maxElements) {
            failBroken("dokument má příliš mnoho prvků (nejvýše " +
                       std::to_string(XmlReader::maxElements) + ")");
        }
        if (m_depth >= XmlReader::maxDepth) {
            failBroken("prvky jsou vnořeny příliš hluboko (nejvýše " +
                       std::to_string(XmlReader::maxDepth) + " úrovní)");
        }
        ++m_depth;
        m_stack.push_back({Kind::node, node, 0});
    }

    // Integers are valid only as the version. The range flag is tested first, because an
    // out-of-range value could turn into any number after conversion.
    bool integer(std::int64_t value, bool inRange) {
        if (slot() != Slot::version) {
            return scalar("číslo");
        }
        if (!inRange || value != formatVersion) {
            throw TarvikFileFormat::FormatError(
                "Soubor projektu Tarvik má verzi " +
                (inRange ? std::to_string(value) : std::string("mimo rozsah")) +
                ", kterou tato verze programu neumí přečíst (umí jen verzi " +
                std::to_string(formatVersion) + ").");
        }
        consumeKey();
        return true;
    }

    bool scalar(const char* what) { return wrongType(what); }

    // Does not return: each slot, the fallback included, ends in an exception. The bool type only
    // lets callbacks write it as their result.
    bool wrongType(const char* what) {
        switch (slot()) {
        case Slot::document:
            throw TarvikFileFormat::FormatError(
                "Soubor není projekt Tarvik: dokument JSON není objekt.");
        case Slot::format:
            failBroken("údaj \"format\" musí být text");
        case Slot::version:
            failBroken("údaj \"version\" musí být celé číslo");
        case Slot::root:
            failBroken("údaj \"root\" musí být objekt");
        case Slot::name:
            failBroken(std::string("údaj \"name\" musí být text, ne ") + what + where());
        case Slot::text:
            failBroken(std::string("údaj \"text\" musí být text, ne ") + what + where());
        case Slot::attributes:
            failBroken(std::string("údaj \"attrs\" musí být pole, ne ") + what + where());
        case Slot::children:
            failBroken(std::string("údaj \"children\" musí být pole, ne ") + what + where());
        case Slot::pair:
        case Slot::pairPart:
            failBroken("atribut musí být dvojice textů [název, hodnota]" + where());
        case Slot::child:
            failBroken(std::string("podřízený prvek musí být objekt, ne ") + what + where());
        case Slot::none:
            break;
        }
        failBroken("neočekávaná hodnota");
    }

    // " (v prvku A/B/C)": the names known so far of the open elements, innermost last.
    std::string where() const {
        std::vector<std::string> names;
        for (const Frame& frame : m_stack) {
            if (frame.kind == Kind::node) {
                // An element whose "name" has not been read yet, for example because "children"
                // came first, appears as a question mark.
                names.push_back(frame.node->name.empty() ? "?"
                                                         : xmltext::excerpt(frame.node->name, 24));
            }
        }
        if (names.empty()) {
            return {};
        }
        std::string path;
        // Only the four innermost names are shown. For A/B/C/D/E/F, first is 2 and the text
        // becomes …/C/D/E/F.
        const std::size_t first = names.size() > 4 ? names.size() - 4 : 0;
        if (first > 0) {
            path = "…/";
        }
        for (std::size_t i = first; i < names.size(); ++i) {
            path += names[i];
            if (i + 1 < names.size()) {
                path += '/';
            }
        }
        return " (v prvku " + path + ")";
    }

    std::string_view m_document;
    std::vector<Frame> m_stack;
    XmlNodePtr m_root;
    int m_key = 0;
    std::size_t m_depth = 0;
    std::size_t m_elements = 0;
};

// Appends a JSON string exactly as nlohmann::json::dump() writes it (UTF-8 kept, the two
// mandatory escapes, the short escapes for control characters and \u00xx for the others),
// with U+FFFD for bytes that are not UTF-8.
void appendJsonString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t spanStart = 0;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A length of 0 marks an invalid sequence. The byte then falls through to the
            // replacement below.
            const std::size_t length = xmltext::validSequenceLength(s.substr(i));
            if (length != 0) {
                i += length;
                continue;
            }
        }
        // The pending span must be written before the escape, or the output would be out of order.
        out.append(s.data() + spanStart, i - spanStart);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c >= 0x80) {
                out += "\xEF\xBF\xBD";
            } else {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            break;
        }
        ++i;
        spanStart = i;
    }
    out.append(s.data() + spanStart, n - spanStart);
    out += '"';
}

// A list with only null pointers counts as no children, so the writer does not open an empty array
// for it.
bool hasChildren(const XmlNode& node) {
    for (const auto& child : node.children) {
        if (child) {
            return true;
        }
    }
    return false;
}

// Writes {"name":..,"attrs":[..],"children":[ and returns true when children follow, else
// the whole object.
bool appendNodeStart(std::string& out, const XmlNode& node) {
    out += "{\"name\":";
    appendJsonString(out, node.name);
    if (!node.attributes.empty()) {
        out += ",\"attrs\":[";
        bool first = true;
        for (const auto& [name, value] : node.attributes) {
            out += first ? "[" : ",[";
            first = false;
            appendJsonString(out, name);
            out += ',';
            appendJsonString(out, value);
            out += ']';
        }
        out += ']';
    }
    // When this returns true the object and its array stay open. The caller must write the
    // children, close the array and add the text, which comes after the children in the layout.
    if (hasChildren(node)) {
        out += ",\"children\":[";
        return true;
    }
    if (node.text) {
        out += ",\"text\":";
        appendJsonString(out, *node.text);
    }
    out += '}';
    return false;
}

} // namespace

// Looks only at the first character that is not JSON whitespace, so it tells the kind of file and
// not whether it is valid. Empty or blank input gives false.
bool TarvikFileFormat::looksLikeJson(std::string_view bytes) {
    for (char c : withoutBom(bytes)) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return c == '{';
        }
    }
    return false;
}

XmlNodePtr TarvikFileFormat::read(std::string_view bytes) {
    const std::string_view document = withoutBom(bytes);
    // Done before any parsing, so an encoding error is reported with its line and column, and not
    // as faulty JSON.
    const auto check = xmltext::checkText(document, false);
    if (check.fault != xmltext::TextFault::none) {
        const auto at = xmltext::positionOf(document, check.offset);
        throw FormatError("Soubor projektu Tarvik je poškozený: neplatný znak v kódování UTF-8 "
                          "na řádku " +
                          std::to_string(at.line) + ", sloupci " + std::to_string(at.column) + ".");
    }
    // A sound document, the usual case, is read in one quick pass; anything else is read again
    // by the parser's events, which say exactly what is wrong.
    if (XmlNodePtr root = JsonTreeParser(document).parse()) {
        return root;
    }
    TreeBuilder builder(document);
    // The returned flag can be ignored, since TreeBuilder reports every failure by throwing.
    Json::sax_parse(document.begin(), document.end(), &builder);
    return builder.takeRoot();
}

// The bytes are those nlohmann::ordered_json::dump() gives for the layout (keys in the order
// format, version, root; name, attrs, children, text), written straight from the tree: no
// JSON document is built, and an explicit stack takes the place of recursion.
std::string TarvikFileFormat::write(const XmlNode& root) {
    std::string out = "{\"format\":";
    appendJsonString(out, formatName);
    out += ",\"version\":" + std::to_string(formatVersion) + ",\"root\":";
    // One frame stands for an element whose children array is open: next is the child to visit,
    // and wroteChild tells whether a comma is due.
    struct Frame {
        const XmlNode* node;
        std::size_t next;
        bool wroteChild;
    };
    std::vector<Frame> stack;
    // A root without children is already complete and the loop is skipped.
    if (appendNodeStart(out, root)) {
        stack.push_back({&root, 0, false});
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& children = top.node->children;
        while (top.next < children.size() && !children[top.next]) {
            ++top.next; // a null child is not part of the document
        }
        if (top.next < children.size()) {
            // The flag is needed because next may have passed null children, so a non-zero index
            // does not prove that something was written.
            if (top.wroteChild) {
                out += ',';
            }
            top.wroteChild = true;
            // next is advanced before the push, because push_back may move the frames and leave
            // top dangling. The loop then starts again with a fresh reference.
            const XmlNode& child = *children[top.next++];
            if (appendNodeStart(out, child)) {
                stack.push_back({&child, 0, false});
            }
            continue;
        }
        // All children are done, so the parts that appendNodeStart left open are finished here.
        out += ']';
        if (top.node->text) {
            out += ",\"text\":";
            appendJsonString(out, *top.node->text);
        }
        out += '}';
        stack.pop_back();
    }
    // Closes the outer object that was opened with the format name.
    out += "}\n";
    return out;
}

} // namespace tarvik
