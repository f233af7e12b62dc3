#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tarvik {

/// The short waits of the board views (a clap, a shake, an encoder's phases) on one seam, so
/// that tests move time by hand. The real one is a precise single-shot timer on the main
/// thread's monotonic clock.
class BoardTimer {
public:
    virtual ~BoardTimer() = default;
    /// Runs the callback once, after the wait, on the main thread.
    virtual void after(std::chrono::milliseconds wait, std::function<void()> callback) = 0;

    static BoardTimer& current();
    /// A test's own timer; nullptr puts back the real one.
    static void install(BoardTimer* timer);
};

/// Pulses that end after their wait, or at once when their owner goes away first; each end runs
/// exactly once.
class PendingPulses {
public:
    PendingPulses() = default;
    PendingPulses(const PendingPulses&) = delete;
    PendingPulses& operator=(const PendingPulses&) = delete;
    ~PendingPulses() { finishAll(); }

    void start(std::chrono::milliseconds wait, std::function<void()> end);
    /// Ends every pulse still running now.
    void finishAll();
    bool running() const;

private:
    struct Pulse {
        std::function<void()> end;
        bool done = false;
    };
    static void finish(Pulse& pulse);

    std::vector<std::shared_ptr<Pulse>> m_pulses;
};

} // namespace tarvik
