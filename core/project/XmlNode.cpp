/*
 * Implements the lookups, edits, number parsing, deep copy and ordering of a project tree's
 * elements. Lookups scan the lists in order and match names exactly, so the first of several equal
 * names wins. The typed attribute readers find the text in place, then hand it to one shared digit
 * parser, which gives no value for unreadable text instead of throwing. Children are shared
 * pointers, so a node handed out is the one in the tree, and a change to it shows everywhere it is
 * held.
 */
#include "project/XmlNode.h"

#include <algorithm>
#include <charconv>

namespace tarvik {

XmlNode::XmlNode(std::string name, XmlList<XmlAttribute> attributes, XmlList<XmlNodePtr> children,
                 std::optional<std::string> text)
    : name(std::move(name)), attributes(std::move(attributes)), children(std::move(children)),
      text(std::move(text)) {}

XmlNodePtr XmlNode::make(std::string name, XmlList<XmlAttribute> attributes,
                         XmlList<XmlNodePtr> children, std::optional<std::string> text) {
    return std::make_shared<XmlNode>(std::move(name), std::move(attributes), std::move(children),
                                     std::move(text));
}

// The child must not be null: lookups and copy() dereference each entry without a check.
XmlNodePtr XmlNode::append(XmlNodePtr child) {
    children.push_back(child);
    return child;
}

namespace {

// Returns the address of the list's own pointer, so findChild() leaves the share count alone and
// only child() pays for a copy. Adding or removing children can invalidate it.
const XmlNodePtr* firstChild(std::span<const XmlNodePtr> children, std::string_view wanted) {
    for (const auto& c : children) {
        if (c->name == wanted) {
            return &c;
        }
    }
    return nullptr;
}

} // namespace

XmlNodePtr XmlNode::child(std::string_view wanted) const {
    const XmlNodePtr* found = firstChild(children, wanted);
    return found ? *found : nullptr;
}

const XmlNode* XmlNode::findChild(std::string_view wanted) const {
    const XmlNodePtr* found = firstChild(children, wanted);
    return found ? found->get() : nullptr;
}

std::vector<XmlNodePtr> XmlNode::childrenNamed(std::string_view wanted) const {
    std::vector<XmlNodePtr> found;
    for (const auto& c : children) {
        if (c->name == wanted) {
            found.push_back(c);
        }
    }
    return found;
}

std::optional<std::string> XmlNode::attribute(std::string_view wanted) const {
    const std::string* value = findAttribute(wanted);
    return value ? std::optional(*value) : std::nullopt;
}

const std::string* XmlNode::findAttribute(std::string_view wanted) const {
    for (const auto& [key, value] : attributes) {
        if (key == wanted) {
            return &value;
        }
    }
    return nullptr;
}

void XmlNode::setAttribute(const std::optional<std::string>& value, std::string_view key) {
    if (!value) {
        removeAttribute(key);
        return;
    }
    // Only the first match changes, the one findAttribute() reads; later duplicates keep their
    // values.
    for (auto& attr : attributes) {
        if (attr.first == key) {
            attr.second = *value;
            return;
        }
    }
    attributes.emplace_back(std::string(key), *value);
}

void XmlNode::removeAttribute(std::string_view key) {
    erase_if(attributes, [&](const XmlAttribute& attr) { return attr.first == key; });
}

namespace {

// The whole text must be digits after at most one sign: "-12" gives -12, while "", "+", "12a" and
// " 12" give nothing.
std::optional<std::int64_t> parseDigits(std::string_view text, int base) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Identifiers, pin numbers and orders are read all the time: a short run of decimal digits
    // cannot overflow and is read directly.
    if (base == 10 && text.size() <= 18) {
        // Eighteen nines are below the 64-bit limit of about 9.22e18, so this loop needs no
        // overflow check.
        std::int64_t value = 0;
        std::size_t read = 0;
        while (read < text.size() && text[read] >= '0' && text[read] <= '9') {
            value = value * 10 + (text[read++] - '0');
        }
        if (read == text.size()) {
            return negative ? -value : value;
        }
    }
    // Parse the magnitude unsigned so that the most negative 64-bit value still reads.
    std::uint64_t magnitude = 0;
    // For an unsigned target from_chars accepts no sign, so a second one, as in "--5", is refused
    // here.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > maxPositive + 1) {
            return std::nullopt;
        }
        // The magnitude 9223372036854775808 does not fit a positive int64, so it cannot be cast
        // and negated like the others.
        return magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    // Sixteen hex F digits are refused here, not wrapped to -1.
    if (magnitude > maxPositive) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

} // namespace

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    return parseDigits(text, 10);
}

std::optional<std::int64_t> parseHex(std::string_view text) {
    return parseDigits(text, 16);
}

std::optional<std::int64_t> parseNumber(std::string_view text) {
    // The sign follows the prefix: "$-1F" gives -31, but "-$1F" goes to the decimal parser and
    // gives nothing.
    if (!text.empty() && text.front() == '$') {
        return parseHex(text.substr(1));
    }
    return parseDigits(text, 10);
}

std::optional<std::int64_t> XmlNode::intAttribute(std::string_view key) const {
    const std::string* value = findAttribute(key);
    return value ? parseDecimal(*value) : std::nullopt;
}

std::optional<std::int64_t> XmlNode::numberAttribute(std::string_view key) const {
    const std::string* value = findAttribute(key);
    return value ? parseNumber(*value) : std::nullopt;
}

std::int64_t XmlNode::numberAttribute(std::string_view key, std::int64_t fallback) const {
    // The fallback also replaces a value that is present but malformed or out of range.
    return numberAttribute(key).value_or(fallback);
}

std::optional<bool> XmlNode::boolAttribute(std::string_view key) const {
    const std::string* value = findAttribute(key);
    if (value && *value == "True") {
        return true;
    }
    if (value && *value == "False") {
        return false;
    }
    return std::nullopt;
}

XmlNodePtr XmlNode::copy() const {
    // The lists are copied into heap storage of their own, so the copy does not keep a read
    // document's memory blocks alive.
    auto node = make(name, attributes, {}, text);
    node->children.reserve(children.size());
    for (const auto& c : children) {
        node->children.push_back(c->copy());
    }
    return node;
}

// Reorders the given span itself. With (ORDER, ID) pairs (2,5), (1,9), (2,3) the result is (1,9),
// (2,3), (2,5); a negative ORDER comes before a missing one, and full ties keep their places.
void XmlNode::sortByOrder(std::span<XmlNodePtr> nodes) {
    auto key = [](const XmlNodePtr& n) {
        return std::pair(n->intAttribute("ORDER").value_or(0), n->intAttribute("ID").value_or(0));
    };
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](const XmlNodePtr& a, const XmlNodePtr& b) { return key(a) < key(b); });
}

} // namespace tarvik
