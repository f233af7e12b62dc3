/*
 * Makes monitors, retires them without holding up the caller, and tells whether two pointers share
 * one monitor.
 */
#include "connection/LogoMonitorFactory.h"

#include "connection/ConnectionWorkers.h"

#include <utility>

namespace tarvik {

std::shared_ptr<LogoMonitor> makeLogoMonitor(const LogoMonitorRequest& request) {
    return std::make_shared<LogoMonitor>(request.host, request.port, request.map, request.interval,
                                         request.tsaps);
}

void retireLogoMonitor(std::shared_ptr<LogoMonitor> monitor) {
    if (!monitor) {
        return;
    }
    monitor->stop();
    // The last owner joins the poll thread.
    runOnConnectionWorker([monitor = std::move(monitor)]() mutable { monitor.reset(); });
}

// Ownership is compared instead of the address, so an expired `a` still matches its monitor; an
// empty `b` gives false.
bool sameMonitor(const std::weak_ptr<LogoMonitor>& a, const std::shared_ptr<LogoMonitor>& b) {
    return b && !a.owner_before(b) && !b.owner_before(a);
}

} // namespace tarvik
