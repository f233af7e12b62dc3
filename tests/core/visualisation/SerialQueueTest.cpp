#include "visualisation/SerialQueue.h"

#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace tarvik {
namespace {

using testing_support::awaitThreadsAtMost;
using testing_support::threadCount;
using namespace std::chrono_literals;

// A poll loop holds its own queue through the task it queued last: when its owner is gone,
// that task is the queue's last handle.
TEST(SerialQueueTest, AQueueReleasedByOneOfItsOwnTasksRunsTheRestAndEndsItsThread) {
    for (const bool delayed : {false, true}) {
        const std::size_t before = threadCount();
        auto queue = std::make_shared<SerialQueue>("tarvik.test.queue");
        SerialQueue& raw = *queue;
        // Everything is queued while the first task holds the thread, so that the queue is
        // still there to take it.
        std::promise<void> gate;
        raw.async([opened = gate.get_future().share()] { opened.wait(); });

        // Shared with the tasks, which may outlive a failed test.
        struct Log {
            std::vector<int> ran;
            std::promise<void> last;
        };
        const auto log = std::make_shared<Log>();
        auto holder = [handle = std::move(queue), log] { log->ran.push_back(1); };
        if (delayed) {
            raw.asyncAfter(1ms, std::move(holder));
        } else {
            raw.async(std::move(holder));
        }
        raw.asyncAfter(5ms, [log] {
            log->ran.push_back(2);
            log->last.set_value();
        });
        std::future<void> last = log->last.get_future();
        gate.set_value();

        ASSERT_EQ(last.wait_for(30s), std::future_status::ready)
            << "the tasks behind the one holding the queue never ran; delayed " << delayed;
        EXPECT_EQ(log->ran, (std::vector<int>{1, 2})) << "delayed " << delayed;
        EXPECT_LE(awaitThreadsAtMost(before), before) << "delayed " << delayed;
    }
}

} // namespace
} // namespace tarvik
