#pragma once

#include "Error.h"
#include "project/XmlNode.h"

#include <string>
#include <string_view>

namespace tarvik {

/// The native JSON project format of .jzt files, history snapshots and local cloud copies: the
/// same tree as the XML form, losslessly (attribute order, repeated names, text presence).
///
/// Layout, written compactly (no white space) with a final LF, keys always in this order:
///   {"format":"tarvik-project","version":1,"root":NODE}
///   NODE = {"name":"QVN_PROJ","attrs":[["NAME","Semafor"],...],"children":[NODE,...],"text":"…"}
/// "attrs" and "children" are left out when empty, "text" when absent. The bytes are those
/// nlohmann::ordered_json::dump() gives for that document: UTF-8 as is, \" \\ \b \f \n \r \t
/// and \u00xx for the other control characters; bytes that are not UTF-8 become U+FFFD.
///
/// Reading accepts a leading BOM, white space and keys in any order, and empty "attrs" or
/// "children". It refuses (FormatError) invalid JSON or UTF-8, another "format", a "version"
/// other than 1, missing, repeated, unknown or wrong-typed keys, names that are not XML names
/// (so that every tree read can be written as XML), nesting deeper than XmlReader::maxDepth
/// and more than XmlReader::maxElements elements, checked as the parser opens each one.
class TarvikFileFormat {
public:
    /// A native file that cannot be read; what() says why in Czech.
    class FormatError : public Error {
    public:
        using Error::Error;
    };

    /// True when the bytes are a JSON document: the first byte after an optional BOM and
    /// white space is "{".
    static bool looksLikeJson(std::string_view bytes);
    /// Reads a native document and returns its root element; throws FormatError.
    static XmlNodePtr read(std::string_view bytes);
    /// Writes the tree; the same tree always gives the same bytes.
    static std::string write(const XmlNode& root);
};

} // namespace tarvik
