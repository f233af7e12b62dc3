#pragma once

#include "catalog/BoardPinout.h"
#include "simulator/VirtualBoard.h"

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class Breadboard;
class Simulator;

/// What a board view is bound to: where its snapshots come from and where its writes go. The
/// view keeps no simulator of its own, so the same view serves the editor's simulation and the
/// emulated school board.
struct BoardTarget {
    /// The running program at this moment; none while no simulation runs.
    std::function<std::optional<VirtualBoard::Snapshot>()> snapshot;
    /// Runs the given action on the running simulator at once; does nothing without one.
    std::function<void(const std::function<void(Simulator&)>&)> perform;
    bool braxo = false;
    bool zariZez = false;
    bool microbit = false;
    BoardPinout pinout;
    /// The breadboard shown with this board; none when the window has none.
    std::shared_ptr<Breadboard> breadboard;
};

} // namespace tarvik
