#pragma once

#include "catalog/BlockDef.h"

#include <string_view>

namespace tarvik {

/// What the project model needs of the block catalog: definitions by GUID and by type name.
/// The catalog implements it; tests can hand in a small table of their own.
class CatalogView {
public:
    virtual ~CatalogView() = default;
    /// The definition of a GUID in any letter case; nullptr when unknown or empty.
    virtual const BlockDef* block(std::string_view guid) const = 0;
    /// The first definition whose type equals the name; nullptr when none.
    virtual const BlockDef* blockOfType(std::string_view type) const = 0;
};

} // namespace tarvik
