#pragma once

#include <functional>

namespace tarvik {

/// Runs `work` on a thread of the connection workers: the board watch's poll loops, its writes
/// and the release of stopped LOGO! monitors. The application waits for them when it ends.
void runOnConnectionWorker(std::function<void()> work);

/// Runs `work` on the main thread's event loop, after what is queued there already; nothing
/// once the application has gone.
void postToMainThread(std::function<void()> work);

} // namespace tarvik
