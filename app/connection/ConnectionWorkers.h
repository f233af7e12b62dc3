#pragma once

#include <functional>

namespace tarvik {

/// Runs `work` on a thread of the connection workers: the board watch's poll loops, its writes
/// and the release of stopped LOGO! monitors. The application waits for them when it ends.
void runOnConnectionWorker(std::function<void()> work);

} // namespace tarvik
