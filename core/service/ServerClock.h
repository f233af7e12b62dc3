#pragma once

#include "service/HttpRequest.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace tarvik {

/// The correction from the local clock to the service's, learnt from the "Date" header of its
/// answers, so that signing times follow the service even when the local clock is wrong.
class ServerClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using LocalClock = std::function<TimePoint()>;

    /// Offset 0; the local clock is the system clock unless a test hands in its own.
    explicit ServerClock(LocalClock local = [] { return std::chrono::system_clock::now(); });

    /// The process-wide clock, created on first use; its offset is never stored.
    static ServerClock& shared();

    /// The local time plus the offset.
    TimePoint now() const;
    /// The service's time minus the local time, in seconds.
    double offset() const;
    /// Adopts the Date of an answer (none: no HTTP answer): the offset jumps to the new
    /// difference when it is off by more than 30 s, and snaps to 0 when the clocks agree within
    /// 2 s. True when it moved by more than 30 s; false, changing nothing, without a readable
    /// Date.
    bool update(const HttpResponse* response);

    /// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), read strictly and whole.
    static std::optional<TimePoint> parseHttpDate(std::string_view text);

private:
    LocalClock m_local;
    mutable std::mutex m_lock;
    double m_offset = 0;
};

} // namespace tarvik
