#pragma once

#include "catalog/BlockDef.h"

#include <string_view>
#include <vector>

namespace tarvik {

/// Where the catalog finds the blocks of installed extensions. The extension library implements
/// it; the catalog holds only this interface so that it never links the library itself.
///
/// Both calls are safe from any thread and take no lock: every block of every project is looked
/// up here, from several threads at once. A list or definition handed out stays valid and
/// unchanged for the life of the source (an install keeps the lists it replaces), because
/// catalog look-ups return plain pointers.
class ExtensionSource {
public:
    virtual ~ExtensionSource() = default;
    /// The definitions of every block of the latest install, whole, in registration order.
    virtual const std::vector<BlockDef>& defs() const = 0;
    /// The definition of an upper-cased GUID; nullptr when no extension block has it.
    virtual const BlockDef* definition(std::string_view guid) const = 0;
};

} // namespace tarvik
