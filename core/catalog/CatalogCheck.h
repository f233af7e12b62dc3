#pragma once

#include "catalog/BlockDef.h"

#include <string>
#include <vector>

namespace tarvik {

/// The consistency rules a block catalog must keep so that compiled programs, decoded images,
/// simulator behaviours and template networks agree on it: the types the system relies on are
/// present, identities are unique, function ids and header bits do not collide, layout pin
/// names equal the pin labels, defaults fit their operand words.
class CatalogCheck {
public:
    /// Every problem found in the definitions, as Czech sentences; empty when there is none.
    static std::vector<std::string> problems(const std::vector<BlockDef>& blocks);
};

} // namespace tarvik
