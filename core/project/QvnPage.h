#pragma once

#include "project/XmlNode.h"

#include <string>

namespace tarvik {

/// One PAGE element; a caption beginning with "*" names a macro page.
struct QvnPage {
    XmlNodePtr node;

    /// CAPTION, empty when missing.
    std::string caption() const { return node->attribute("CAPTION").value_or(""); }
    bool isMacro() const { return caption().starts_with('*'); }
};

} // namespace tarvik
