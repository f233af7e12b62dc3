#pragma once

#include "simulator/BoardTarget.h"

namespace tarvik {

class QvnProject;

/// The board target of a project window: snapshots and writes through the given functions of
/// the window's simulation, the flags and pin map of the project's board profile, and the
/// window's breadboard.
BoardTarget editorBoardTarget(const QvnProject& project,
                              std::function<std::optional<VirtualBoard::Snapshot>()> snapshot,
                              std::function<void(const std::function<void(Simulator&)>&)> perform,
                              std::shared_ptr<Breadboard> breadboard);

} // namespace tarvik
