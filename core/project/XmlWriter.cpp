#include "project/XmlWriter.h"

#include "project/XmlText.h"

#include <array>
#include <cassert>
#include <vector>

namespace tarvik {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Bytes written as they stand; all others are escaped or (non-ASCII) checked for UTF-8.
constexpr std::array<bool, 256> makeSafeTable(bool attribute) {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) {
        table[c] = true;
    }
    table['&'] = table['<'] = table['>'] = table['"'] = false;
    if (!attribute) {
        table['\t'] = table['\n'] = true;
    }
    return table;
}
constexpr auto attributeSafe = makeSafeTable(true);
constexpr auto textSafe = makeSafeTable(false);

void appendCharacterReference(std::string& out, unsigned value) {
    out += "&#";
    out += std::to_string(value);
    out += ';';
}

// Escapes & < > " and every control character (CR always, so that CR LF survives; TAB and LF
// in attribute values, where a reader would turn them into spaces). Bytes that are not UTF-8
// become U+FFFD, so that the output is always a readable document.
void appendEscaped(std::string& out, std::string_view s, const std::array<bool, 256>& safe) {
    std::size_t spanStart = 0;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (safe[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = xmltext::validSequenceLength(s.substr(i));
            if (length != 0) {
                i += length;
                continue;
            }
        }
        out.append(s.data() + spanStart, i - spanStart);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c >= 0x80) {
                out += replacementCharacter;
            } else {
                appendCharacterReference(out, c);
            }
            break;
        }
        ++i;
        spanStart = i;
    }
    out.append(s.data() + spanStart, n - spanStart);
}

bool isWhiteSpaceOnly(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// The text of an element that also has children. The reader drops literal white space between
// children as indentation, so text made only of white space is written as character
// references, and the empty text as an empty CDATA section.
void appendMixedText(std::string& out, std::string_view text) {
    if (text.empty()) {
        out += "<![CDATA[]]>";
    } else if (isWhiteSpaceOnly(text)) {
        for (char c : text) {
            appendCharacterReference(out, static_cast<unsigned char>(c));
        }
    } else {
        appendEscaped(out, text, textSafe);
    }
}

void appendIndent(std::string& out, std::size_t depth) {
    out.append(2 * depth, ' ');
}

// Writes the start of an element; true when it has children to write before its end tag.
bool appendStart(std::string& out, const XmlNode& node, std::size_t depth, bool inlineFirst) {
    assert(xmltext::isXmlName(node.name) && "element names must be XML names");
    if (!inlineFirst) {
        appendIndent(out, depth);
    }
    out += '<';
    out += node.name;
    for (const auto& [name, value] : node.attributes) {
        assert(xmltext::isXmlName(name) && "attribute names must be XML names");
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value, attributeSafe);
        out += '"';
    }
    bool hasChildren = false;
    for (const auto& child : node.children) {
        if (child) {
            hasChildren = true;
            break;
        }
    }
    if (hasChildren) {
        out += '>';
        if (node.text) {
            // The first child follows the text on the same line: any white space between them
            // would become part of the text.
            appendMixedText(out, *node.text);
        } else {
            out += '\n';
        }
        return true;
    }
    if (node.text) {
        out += '>';
        appendEscaped(out, *node.text, textSafe);
        out += "</";
        out += node.name;
        out += ">\n";
    } else {
        out += "/>\n";
    }
    return false;
}

} // namespace

std::string XmlWriter::write(const XmlNode& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    struct Frame {
        const XmlNode* node;
        std::size_t next;
        bool wroteChild;
    };
    // An explicit stack: a tree built by code may be deeper than any reader would accept.
    std::vector<Frame> stack;
    if (appendStart(out, root, 0, false)) {
        stack.push_back({&root, 0, false});
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& children = top.node->children;
        while (top.next < children.size() && !children[top.next]) {
            ++top.next; // a null child is not part of the document
        }
        if (top.next < children.size()) {
            const bool inlineFirst = !top.wroteChild && top.node->text.has_value();
            top.wroteChild = true;
            const XmlNode& child = *children[top.next++];
            if (appendStart(out, child, stack.size(), inlineFirst)) {
                stack.push_back({&child, 0, false});
            }
            continue;
        }
        appendIndent(out, stack.size() - 1);
        out += "</";
        out += top.node->name;
        out += ">\n";
        stack.pop_back();
    }
    return out;
}

} // namespace tarvik
