/*
 * Reads the computer's clock as whole local seconds, by adding the zone's offset to the UTC count
 * (1000 with offset 3600 gives 4600), or as fractional milliseconds without that offset.
 */
#include "simulator/SimClock.h"

#include <chrono>

namespace tarvik {

namespace {

class SystemClock : public SimClock {
public:
    std::int64_t localSeconds() const override { return localSecondsAt(std::time(nullptr)); }
    double milliseconds() const override {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double, std::milli>(now).count();
    }
};

} // namespace

const SimClock& SimClock::system() {
    // Built on the first call, once even if threads race to it.
    static const SystemClock clock;
    return clock;
}

std::int64_t SimClock::localSecondsAt(std::time_t utc) {
    // localtime_r, not localtime: the emulated board's thread reads the clock too.
    std::tm local{};
    // A time that cannot be converted counts as UTC.
    if (localtime_r(&utc, &local) == nullptr) {
        return static_cast<std::int64_t>(utc);
    }
    return static_cast<std::int64_t>(utc) + local.tm_gmtoff;
}

} // namespace tarvik
