#pragma once

#include <functional>
#include <memory>

namespace tarvik {

class QbnMaster;
class QvnProject;
class WatchSession;

/// A watch session on the board of a project the visualisation runs on its own, or null when
/// the program has errors (it has no sound memory map: its values and writes would be wrong)
/// or the board cannot be reached; either way the caller counts the project as unhealthy.
std::shared_ptr<WatchSession>
openStationWatch(QvnProject& project,
                 const std::function<std::unique_ptr<QbnMaster>()>& openMaster);

} // namespace tarvik
