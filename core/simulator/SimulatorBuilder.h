#pragma once

#include "simulator/Simulator.h"

#include <memory>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// Builds a simulator that runs a project's blocks directly: templates materialised, macros
/// expanded into their blocks, wires turned into sources, everything in one execution order.
class SimulatorBuilder {
public:
    /// Never fails: missing attributes, unknown blocks and dangling wires fall back to
    /// defaults. The simulator starts reset, every thread due at the first tick.
    static std::unique_ptr<Simulator> build(const QvnProject& project, const BlockCatalog& catalog,
                                            Simulator::Services services = {});
};

} // namespace tarvik
