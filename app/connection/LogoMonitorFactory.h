#pragma once

#include "comm/LogoMonitor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

/// What a LOGO! monitor is made for: where it connects, what it reads and how often.
struct LogoMonitorRequest {
    std::string host;
    std::uint16_t port = 102;
    LogoMap map;
    std::chrono::milliseconds interval{250};
    std::vector<S7Client::Tsap> tsaps;
};

/// Makes the monitors of the LOGO! controllers; a test hands in its own to see the request or
/// to shorten the monitor's pauses.
using LogoMonitorFactory = std::function<std::shared_ptr<LogoMonitor>(const LogoMonitorRequest&)>;

/// A monitor exactly as asked.
std::shared_ptr<LogoMonitor> makeLogoMonitor(const LogoMonitorRequest& request);

/// Stops the monitor now and lets it go off the main thread: its poll thread may still be in a
/// network call, and the window does not wait for the network.
void retireLogoMonitor(std::shared_ptr<LogoMonitor> monitor);

/// True when both point to the same monitor (also after it was let go).
bool sameMonitor(const std::weak_ptr<LogoMonitor>& a, const std::shared_ptr<LogoMonitor>& b);

} // namespace tarvik
