/*
 * Supplies the real clock as one shared, stateless instance that reads steady_clock, unaffected by
 * wall-clock changes, and blocks the calling thread when pausing.
 */
#include "comm/CommClock.h"

#include <thread>

namespace tarvik {

namespace {

class SteadyCommClock : public CommClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(Duration length) const override { std::this_thread::sleep_for(length); }
};

} // namespace

const CommClock& CommClock::steady() {
    static const SteadyCommClock clock;
    return clock;
}

} // namespace tarvik
