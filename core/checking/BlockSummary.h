#pragma once

#include <string>
#include <vector>

namespace tarvik {

struct ExplainContext;

/// The sentences on what a block does, by its type, worked out from its wiring and values.
std::vector<std::string> blockSummary(const ExplainContext& block);

} // namespace tarvik
