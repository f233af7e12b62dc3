#pragma once

#include "ai/PlanBuilder.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvik {

/// Lays built blocks out in columns by wire depth: sources left, each column top to bottom.
namespace PlanLayout {

/// Places every block of the map; the wires are (source id, target id) pairs, also those of
/// blocks that were not built.
void place(const PlanBuilder::Known& blocks,
           const std::vector<std::pair<std::string, std::string>>& wires);

} // namespace PlanLayout

} // namespace tarvik
