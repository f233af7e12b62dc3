#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvik {

class WatchSession;

/// Polls one watched station's board on a thread of its own: a poll, then a pause of 0.2 s on
/// the monotonic clock, so a cycle lasts the poll time plus the pause. The owner's stop never
/// waits for a board that is slow to answer: the thread ends after the poll under way.
class StationPoller {
public:
    static constexpr std::chrono::milliseconds pause{200};

    explicit StationPoller(std::shared_ptr<WatchSession> session);
    /// Stops the polling without waiting for it.
    ~StationPoller();
    StationPoller(const StationPoller&) = delete;
    StationPoller& operator=(const StationPoller&) = delete;

private:
    struct Wake {
        std::mutex lock;
        std::condition_variable_any changed;
    };

    std::shared_ptr<Wake> m_wake = std::make_shared<Wake>();
    std::jthread m_thread;
};

} // namespace tarvik
