#pragma once

#include "project/XmlNode.h"

#include <string>

namespace tarvik {

/// Writes a tree as a UTF-8 XML document, deterministically: the same tree always gives the
/// same bytes (saved-block hashes depend on it).
///
/// Layout: the declaration <?xml version="1.0" encoding="UTF-8"?>, then one element per line
/// indented by two spaces per level, LF line ends and a final LF. Attributes in stored order,
/// repeated names included. <E/> without text and children, <E>text</E> with text only
/// (<E></E> for the empty text). The text of an element that also has children is written
/// right after its start tag with the first child on the same line; text made only of white
/// space is written as character references and the empty text as <![CDATA[]]>, so that
/// XmlReader does not take it for indentation.
///
/// Escaping: & < > " everywhere; CR always as &#13; (so that CR LF survives); TAB and LF in
/// attribute values as &#9; &#10;; other control characters as &#N;. Bytes that are not UTF-8
/// are written as U+FFFD. Names must be XML names (XmlReader's rule); null children are
/// skipped. Trees of any depth are written without recursion.
class XmlWriter {
public:
    /// The whole document, with the XML declaration.
    static std::string write(const XmlNode& root);
};

} // namespace tarvik
