/*
 * Reads the seconds since boot from Linux's sysinfo call; a failed call yields nullopt.
 */
#include "SystemUptime.h"

#include <sys/sysinfo.h>

namespace tarvik {

std::optional<std::chrono::seconds> systemUptime() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(info.uptime);
}

} // namespace tarvik
