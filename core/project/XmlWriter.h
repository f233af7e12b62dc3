#pragma once

#include "project/XmlNode.h"

#include <string>

namespace tarvik {

/// Writes a tree as a UTF-8 XML document, deterministically: the same tree always gives the
/// same bytes (saved-block hashes depend on it).
class XmlWriter {
public:
    /// The whole document, with the XML declaration.
    static std::string write(const XmlNode& root);
};

} // namespace tarvik
