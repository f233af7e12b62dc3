#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tarvik {

/// Runs tasks one at a time, in the order they were queued, on a thread of its own; delayed
/// tasks wait on the steady clock, one delayed past what the clock can hold for its last
/// moment. Dropping the queue joins nothing: its thread finishes every task queued (delayed
/// ones at their time) and then ends by itself, also when the last handle was dropped by one
/// of its own tasks.
class SerialQueue {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    /// Queues the task behind every task queued before it.
    void async(Task task);
    /// Queues the task to run once the delay has passed, behind the tasks due before it.
    void asyncAfter(std::chrono::milliseconds delay, Task task);
    /// Runs the task on the queue after everything queued before it and waits for it; never
    /// call it from a task of the same queue.
    void sync(const Task& task);

private:
    struct State;

    std::string m_label;
    std::shared_ptr<State> m_state;
};

} // namespace tarvik
