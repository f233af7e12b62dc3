#pragma once

#include "macros/Template.h"

#include <optional>
#include <string_view>

namespace tarvik::BuiltinMacros {

/// Where template look-ups find the templates of installed extensions. The extension library
/// implements it, so that the templates never link the library itself. Both calls are safe from
/// any thread.
class ExtensionTemplates {
public:
    virtual ~ExtensionTemplates() = default;
    /// The template of an extension block whose GUID equals this one, compared upper-cased.
    virtual std::optional<Template> templateWithGUID(std::string_view guid) = 0;
    /// The template whose name equals this one exactly.
    virtual std::optional<Template> templateNamed(std::string_view name) = 0;
};

} // namespace tarvik::BuiltinMacros
