/*
 * Runs queued tasks on detached worker threads. async() puts a task at the back of a locked queue
 * and wakes one worker, which takes the front task and runs it without the lock, so tasks may
 * overlap and finish out of order.
 */
#include "visualisation/BackgroundPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tarvik {

struct BackgroundPool::State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
};

BackgroundPool::BackgroundPool() : m_state(new State) {
    for (int i = 0; i < threads; ++i) {
        std::thread([state = m_state] {
            std::unique_lock guard(state->lock);
            while (true) {
                state->wake.wait(guard, [&] { return !state->tasks.empty(); });
                std::function<void()> task = std::move(state->tasks.front());
                state->tasks.pop_front();
                // Running unlocked lets other workers take tasks and lets a task queue more. An
                // exception that left the task would end the process.
                guard.unlock();
                task();
                guard.lock();
            }
        }).detach();
    }
}

BackgroundPool& BackgroundPool::shared() {
    // Never destroyed: its threads may still run a task while the process exits.
    static BackgroundPool* const pool = new BackgroundPool;
    return *pool;
}

void BackgroundPool::async(std::function<void()> task) {
    {
        const std::lock_guard guard(m_state->lock);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

} // namespace tarvik
