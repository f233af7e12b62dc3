#pragma once

#include "checking/BlockExplanation.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <optional>

namespace tarvik {

class LiveValues;

/// Explains one placed block in plain Czech from its wiring in the project and, given a
/// live-value source (a simulation or a watched board), its present output values. Reads the
/// project afresh on every call and keeps nothing.
class BlockExplainer {
public:
    /// None when no block of the project has that identifier.
    static std::optional<BlockExplanation> explain(std::int64_t moduleID, QvnProject project,
                                                   const LiveValues* live = nullptr);
};

} // namespace tarvik
