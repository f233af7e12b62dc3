#pragma once

#include "Error.h"
#include "project/XmlNode.h"

#include <cstddef>
#include <string_view>

namespace tarvik {

/// Malformed XML, or a document that is not what the caller asked for; what() says why in Czech.
class XMLParseError : public Error {
public:
    using Error::Error;
};

/// A small, lossless XML reader for project files and clipboard text: keeps attribute order and
/// repeated attribute names, distinguishes absent from empty text, skips a leading BOM, and refuses
/// DTDs and entity declarations outright.
class XmlReader {
public:
    /// Deepest element nesting a document may have.
    static constexpr std::size_t maxDepth = 512;

    /// Parses a whole UTF-8 document and returns its root element; throws XMLParseError.
    static XmlNodePtr parse(std::string_view bytes);
};

} // namespace tarvik
