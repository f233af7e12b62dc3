#pragma once

#include "comm/LogoMap.h"
#include "comm/LogoWatchItem.h"
#include "comm/S7Client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {

/// Watches one LOGO! 8 over S7 on a poll thread of its own: connects by probing TSAP pairs,
/// reads the VM areas and the watch entries cycle after cycle, in drive mode writes the output
/// byte, reports a fresh State after every cycle and every failure, and reconnects by itself.
class LogoMonitor {
public:
    /// The last known situation, handed out as a copy.
    struct State {
        bool connected = false;
        std::optional<S7Client::Tsap> tsap;
        int pdu = 0;
        std::map<std::string, std::vector<int>> values; ///< decoded elements by area prefix
        std::map<std::string, std::string> watch;       ///< value text by watch entry id
        std::optional<std::string> error;               ///< why the connection is down
        int reads = 0;                                  ///< completed cycles since the start
        int latencyMs = 0;
        std::optional<std::chrono::system_clock::time_point> updated;
        bool controlling = false;
        std::uint8_t outputsSent = 0;
        std::optional<std::string> writeError;
    };
    /// Output control is on while a monitor holds one.
    struct Control {
        bool operator==(const Control&) const = default;
    };
    /// Pauses after failures and the S7 time-out.
    struct Timing {
        std::chrono::milliseconds connectRetry{2000};
        std::chrono::milliseconds cycleRetry{1000};
        int timeoutMs = 2000;
    };
    using StateCallback = std::function<void(const State&)>;

    /// A stopped monitor reading every area of the map; `interval` is the pause between the end
    /// of one cycle and the start of the next.
    LogoMonitor(std::string host, std::uint16_t port, LogoMap map,
                std::chrono::milliseconds interval, std::vector<S7Client::Tsap> tsaps);
    /// The same with other pauses (a test keeps its waits short).
    LogoMonitor(std::string host, std::uint16_t port, LogoMap map,
                std::chrono::milliseconds interval, std::vector<S7Client::Tsap> tsaps,
                Timing timing);
    /// Stops and waits for the poll thread.
    ~LogoMonitor();
    LogoMonitor(const LogoMonitor&) = delete;
    LogoMonitor& operator=(const LogoMonitor&) = delete;

    /// Starts the poll thread unless it runs; `onState` is called on it.
    void start(StateCallback onState);
    /// Returns at once; the thread ends after its current network call and a final report.
    void stop();
    bool isRunning() const;

    void setWatchItems(std::vector<LogoWatchItem> items);
    /// The areas of the map whose prefix is in the set, in map order.
    void selectAreas(const std::set<std::string>& prefixes);
    /// Turning control off writes 0 once at the next cycle.
    void setControl(std::optional<Control> control);
    /// The output byte written while control is on; bit n is Q(n+1).
    void setOutputs(std::uint8_t outputs);
    /// Output 1 to 8; any other number is ignored.
    void setOutput(int number, bool on);

    /// The user text for a connection error's displayed text.
    static std::string describe(const std::string& error);
    /// The TSAP pairs every user tries.
    static const std::vector<S7Client::Tsap>& defaultTsaps();

private:
    void poll(const StateCallback& report);
    void cycle(S7Client& client, State& state);
    void pause(std::chrono::milliseconds length);

    const std::string m_host;
    const std::uint16_t m_port;
    const LogoMap m_map;
    const std::chrono::milliseconds m_interval;
    const std::vector<S7Client::Tsap> m_tsaps;
    const Timing m_timing;

    mutable std::mutex m_lock;
    bool m_running = false;
    std::vector<LogoWatchItem> m_watchItems;
    std::vector<LogoArea> m_areas;
    std::optional<Control> m_control;
    std::uint8_t m_outputs = 0;
    bool m_releaseOutputs = false;

    std::counting_semaphore<> m_wake{0};
    std::mutex m_threadLock; ///< serialises starting and joining the poll thread
    std::thread m_thread;
};

} // namespace tarvik
