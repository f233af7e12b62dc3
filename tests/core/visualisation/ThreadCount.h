#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

namespace tarvik::testing_support {

/// The threads of this process at this moment.
inline std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

/// Looks again and again until the process has at most `most` threads, and gives the last
/// count seen. Threads end on their own time, so the test waits for them; the bound only keeps
/// a broken test from hanging.
inline std::size_t awaitThreadsAtMost(std::size_t most) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t count = threadCount();
    while (count > most && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = threadCount();
    }
    return count;
}

} // namespace tarvik::testing_support
