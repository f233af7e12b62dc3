#pragma once

#include "ai/ProjectPlan.h"
#include "project/CatalogView.h"
#include "project/QvnModule.h"

#include <optional>
#include <set>
#include <vector>

namespace tarvik {

class QvnProject;

/// Fits placed blocks to the pins a plan or the user names. Here: the board channels an 8xDI
/// block reads or an 8xDO block drives.
class PlanBuilder {
public:
    /// The channels in use, ascending: for 8xDI the set bits 0-15 of PIN_MASK (default 255), for
    /// 8xDO the numbers below PIN_COUNT (default 8) not set in HIDDEN_PIN_MASK; none for other
    /// blocks and unknown GUIDs.
    static std::optional<std::vector<int>> activePins(const QvnModule& module,
                                                      const CatalogView& catalog);
    /// Makes exactly these channels the block's pins (8xDI: 0-15, 8xDO: 0-19; others are
    /// dropped, and none left changes nothing), keeping the element and the wires of every
    /// channel that stays; nothing for other blocks.
    static void setActivePins(const QvnModule& module, const std::set<int>& used,
                              const CatalogView& catalog, QvnProject& project);

    /// True when some block is a "SystemCmd" whose "Cmd" reads as 770 (0x302), the command
    /// that sets the directions of the board's pins.
    static bool hasPinDirectionCommand(const std::vector<ProjectPlan::Block>& blocks);
};

} // namespace tarvik
