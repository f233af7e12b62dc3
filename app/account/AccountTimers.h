#pragma once

#include <chrono>
#include <functional>

namespace tarvik {

/// The clocks and timers of the account's background checks: the wall clock that dates a
/// check, a one-shot timer that keeps counting while the computer sleeps, and the wake from
/// sleep. Callbacks arrive on the main thread.
class AccountTimers {
public:
    virtual ~AccountTimers() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    /// Calls back once, the delay after now.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    /// Calls back after every wake from sleep, for the timers' lifetime.
    virtual void onWake(std::function<void()> callback) = 0;
};

} // namespace tarvik
