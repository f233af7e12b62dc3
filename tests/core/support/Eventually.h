#pragma once

#include <chrono>
#include <thread>

namespace tarvik::testing_support {

/// Waits for a condition that another thread makes true; the minute is only a safety net, far
/// beyond what the work takes even on a busy machine, so that a broken test does not hang.
template <typename Condition> bool eventually(Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tarvik::testing_support
