#pragma once

#include "visualisation/OrvaneSource.h"
#include "visualisation/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing_support {

/// Takes the delayed passes of device sources instead of their queues: the test sees each
/// delay and runs the next pass when it wants, so no test waits for a poll cycle to pass.
class PassScheduler {
public:
    struct Pass {
        SerialQueue* queue = nullptr;
        std::chrono::milliseconds delay{0};
        std::function<void()> task;

        /// Runs the pass on its device's queue now.
        void run() const { queue->async(task); }
    };

    OrvaneSourceSeams seams() {
        OrvaneSourceSeams seams;
        seams.after = [this](SerialQueue& queue, std::chrono::milliseconds delay,
                             std::function<void()> task) {
            {
                const std::lock_guard guard(m_lock);
                m_passes.push_back({&queue, delay, std::move(task)});
            }
            m_changed.notify_all();
        };
        return seams;
    }

    /// The next pass the device asked for, once its current pass has ended.
    Pass next(const std::string& device) {
        const std::string label = std::string("tarvik.orvane.device.") + device;
        std::unique_lock guard(m_lock);
        std::optional<Pass> found;
        // The bound only keeps a broken test from hanging; a poll ends within seconds.
        const bool arrived = m_changed.wait_for(guard, std::chrono::seconds(60), [&] {
            for (auto it = m_passes.begin(); it != m_passes.end(); ++it) {
                if (it->queue->label() == label) {
                    found = std::move(*it);
                    m_passes.erase(it);
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(arrived) << "no pass of " << device;
        return found.value_or(Pass{});
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Pass> m_passes;
};

} // namespace tarvik::testing_support
