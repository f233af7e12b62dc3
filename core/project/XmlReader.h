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
///
/// Accepted: UTF-8 only (a leading BOM skipped), the XML declaration, comments and processing
/// instructions (skipped), CDATA sections, the five predefined entities and character
/// references (any code point but the surrogates, NUL included), single or double quotes.
/// Line ends CR LF and CR become LF; in attribute values a literal TAB, LF or CR (CR LF counts
/// once) becomes a space, while &#9; &#10; &#13; keep their characters. Names are a letter,
/// "_", ":" or any non-ASCII character, then also digits, "-" and ".".
///
/// Text: <A/> has no text, <A></A> the empty text, and a leaf keeps its character data
/// exactly. In an element with children, character data between two tags that is nothing but
/// literal white space is indentation and dropped; any other run (one holding a non-space
/// character, a reference or a CDATA section, even an empty one) is kept whole, and the text is
/// these runs joined; no run kept means no text. XmlWriter writes every tree so that this reads
/// it back unchanged.
///
/// Refused, with an XMLParseError naming line and column: a DOCTYPE or entity declaration
/// (nothing is ever expanded), unknown entities, bytes that are not UTF-8, C0 control
/// characters other than TAB, LF and CR, mismatched or unclosed tags, anything after the root,
/// nesting deeper than maxDepth, more than maxElements elements, and truncated input. The
/// reader does not recurse, so the limit alone bounds nesting; memory stays proportional to
/// the input (about six times its size for a typical project).
class XmlReader {
public:
    /// Deepest element nesting a document may have.
    static constexpr std::size_t maxDepth = 512;
    /// Most elements a document may have (far beyond any real project; it bounds the memory a
    /// hostile file of empty elements can take, about 150 bytes per element).
    static constexpr std::size_t maxElements = 1'000'000;

    /// Parses a whole UTF-8 document and returns its root element; throws XMLParseError.
    static XmlNodePtr parse(std::string_view bytes);
};

} // namespace tarvik
