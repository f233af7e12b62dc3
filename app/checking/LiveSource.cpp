/*
 * Joins two sources into one callable that owns both and asks the second only when the first
 * yields nullptr.
 */
#include "checking/LiveSource.h"

namespace tarvik {

LiveSource preferredLiveSource(LiveSource simulator, LiveSource watch) {
    return [simulator = std::move(simulator), watch = std::move(watch)]() -> const LiveValues* {
        // Calling an empty std::function throws, hence the test before the call.
        if (const LiveValues* simulated = simulator ? simulator() : nullptr) {
            return simulated;
        }
        return watch ? watch() : nullptr;
    };
}

} // namespace tarvik
