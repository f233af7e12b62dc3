#pragma once

#include "macros/Template.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace tarvik::BuiltinMacros {

/// Where template look-ups find the templates of installed extensions. The extension library
/// implements it, so that the templates never link the library itself.
class ExtensionTemplates {
public:
    virtual ~ExtensionTemplates() = default;
    /// Guards the registry; not re-entrant.
    virtual std::mutex& lock() = 0;
    /// The template of an extension block whose GUID equals this one, compared upper-cased;
    /// called with lock() held.
    virtual std::optional<Template> templateWithGUID(std::string_view guid) = 0;
    /// The template whose name equals this one exactly; takes lock() itself.
    virtual std::optional<Template> templateNamed(std::string_view name) = 0;
};

} // namespace tarvik::BuiltinMacros
