#pragma once

#include "catalog/BlockDef.h"

#include <string_view>
#include <vector>

namespace tarvik {

/// Reads the block definitions of a blocks.json text, in document order. Throws ResourceError
/// naming the file and the line of the fault (for a bad entry, the line where its block starts).
std::vector<BlockDef> loadBlockDefs(std::string_view json, std::string_view fileName);

} // namespace tarvik
