#pragma once

#include "project/XmlList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

class XmlNode;
using XmlNodePtr = std::shared_ptr<XmlNode>;

/// One (name, value) attribute; an element may hold the same name more than once.
using XmlAttribute = std::pair<std::string, std::string>;

/// A mutable element of the project tree: name, ordered attributes, ordered children and an
/// optional text (absent and empty are different). Nodes are shared; copy() makes a deep copy.
class XmlNode {
public:
    std::string name;
    XmlList<XmlAttribute> attributes;
    XmlList<XmlNodePtr> children;
    std::optional<std::string> text;

    /// A node with an empty name and nothing else, for a reader to fill in.
    XmlNode() = default;
    explicit XmlNode(std::string name, XmlList<XmlAttribute> attributes = {},
                     XmlList<XmlNodePtr> children = {},
                     std::optional<std::string> text = std::nullopt);

    static XmlNodePtr make(std::string name, XmlList<XmlAttribute> attributes = {},
                           XmlList<XmlNodePtr> children = {},
                           std::optional<std::string> text = std::nullopt);

    /// Appends a child at the end and returns it.
    XmlNodePtr append(XmlNodePtr child);
    /// First direct child with exactly that name; creates nothing.
    XmlNodePtr child(std::string_view name) const;
    /// The same child read in place, nullptr when there is none: for a reader that only looks
    /// at it and so need not write to its share count. Valid while this node keeps the child.
    const XmlNode* findChild(std::string_view name) const;
    /// Every direct child with exactly that name, in order.
    std::vector<XmlNodePtr> childrenNamed(std::string_view name) const;

    /// Value of the first attribute with exactly that name.
    std::optional<std::string> attribute(std::string_view name) const;
    /// The same value read in place, nullptr when there is none: for a reader that only looks
    /// at it. Valid until the node's attributes change.
    const std::string* findAttribute(std::string_view name) const;
    /// Value first, name second: replaces the first attribute of that name in place, else
    /// appends it; no value removes every attribute of that name.
    void setAttribute(const std::optional<std::string>& value, std::string_view name);
    /// Removes every attribute of that name.
    void removeAttribute(std::string_view name);

    /// Decimal with an optional sign; none when absent, empty, malformed or beyond 64 bits.
    std::optional<std::int64_t> intAttribute(std::string_view name) const;
    /// "$" introduces hexadecimal (optional sign after it), else decimal.
    std::optional<std::int64_t> numberAttribute(std::string_view name) const;
    std::int64_t numberAttribute(std::string_view name, std::int64_t fallback) const;
    /// Exactly "True" or "False".
    std::optional<bool> boolAttribute(std::string_view name) const;

    /// Deep copy sharing nothing with this node; it is the undo snapshot.
    XmlNodePtr copy() const;

    /// Stable sort ascending by integer ORDER, ties by integer ID (missing or unreadable = 0).
    static void sortByOrder(std::span<XmlNodePtr> nodes);
};

/// Reads decimal text with an optional leading sign, as the project's integer attributes do.
std::optional<std::int64_t> parseDecimal(std::string_view text);
/// Reads hexadecimal text (no prefix) with an optional leading sign, into 64 signed bits.
std::optional<std::int64_t> parseHex(std::string_view text);
/// Reads "$"-prefixed hexadecimal (optional sign after "$") or decimal text.
std::optional<std::int64_t> parseNumber(std::string_view text);

} // namespace tarvik
