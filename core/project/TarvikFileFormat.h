#pragma once

#include "Error.h"
#include "project/XmlNode.h"

#include <string>
#include <string_view>

namespace tarvik {

/// The native JSON project format of .jzt files, history snapshots and local cloud copies: the
/// same tree as the XML form, losslessly (attribute order, repeated names, text presence).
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
