#include "visualisation/SerialQueue.h"

#include "visualisation/SaturatingTime.h"

#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvik {

// Shared by the handle and the worker thread, so that the thread can outlive the handle.
struct SerialQueue::State {
    std::mutex lock;
    std::condition_variable wake;
    /// Due time and queueing number: tasks due at the same moment keep their order.
    std::map<std::pair<Clock::time_point, std::uint64_t>, Task> tasks;
    std::uint64_t next = 0;
    bool closed = false;
    std::thread::id worker;

    void put(Clock::time_point due, Task task) {
        {
            const std::lock_guard guard(lock);
            tasks.emplace(std::make_pair(due, next++), std::move(task));
        }
        wake.notify_one();
    }

    void run() {
        std::unique_lock guard(lock);
        while (true) {
            if (tasks.empty()) {
                if (closed) {
                    return;
                }
                wake.wait(guard);
                continue;
            }
            const auto first = tasks.begin();
            if (first->first.first > Clock::now()) {
                wake.wait_until(guard, first->first.first);
                continue;
            }
            Task task = std::move(first->second);
            tasks.erase(first);
            guard.unlock();
            task();
            // A task may hold the last handle of this very queue, and dropping the handle takes
            // the lock: let go of the task before taking the lock again.
            task = nullptr;
            guard.lock();
        }
    }
};

SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label)), m_state(std::make_shared<State>()) {
    std::thread worker([state = m_state] { state->run(); });
    m_state->worker = worker.get_id();
    worker.detach();
}

SerialQueue::~SerialQueue() {
    {
        const std::lock_guard guard(m_state->lock);
        m_state->closed = true;
    }
    m_state->wake.notify_one();
}

void SerialQueue::async(Task task) {
    m_state->put(Clock::now(), std::move(task));
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
    m_state->put(saturatingAfter(Clock::now(), delay), std::move(task));
}

void SerialQueue::sync(const Task& task) {
    assert(std::this_thread::get_id() != m_state->worker && "sync from the queue's own task");
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    async([&] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

} // namespace tarvik
