/*
 * Keeps one connection to the controller on a background thread and turns each read cycle into a
 * State handed to the callback. start launches poll, which connects, runs cycle, reports and
 * pauses until stop clears the running flag and wakes it. The State and the client belong to the
 * poll thread alone. What the setters change lies behind m_lock, and the poll thread copies it out
 * under that lock, so no network call runs while it is held. A change made from another thread
 * therefore takes effect when a cycle next copies it.
 */
#include "comm/LogoMonitor.h"

#include "comm/S7Error.h"

#include <utility>

namespace tarvik {

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::uint8_t>& zeroByte() {
    static const std::vector<std::uint8_t> zero{0};
    return zero;
}

} // namespace

LogoMonitor::LogoMonitor(std::string host, std::uint16_t port, LogoMap map,
                         std::chrono::milliseconds interval, std::vector<S7Client::Tsap> tsaps)
    : LogoMonitor(std::move(host), port, std::move(map), interval, std::move(tsaps), Timing{}) {}

// m_areas copies from m_map, not from the parameter, which has been moved from by then. This
// relies on m_map being declared before m_areas in the class.
LogoMonitor::LogoMonitor(std::string host, std::uint16_t port, LogoMap map,
                         std::chrono::milliseconds interval, std::vector<S7Client::Tsap> tsaps,
                         Timing timing)
    : m_host(std::move(host)), m_port(port), m_map(std::move(map)), m_interval(interval),
      m_tsaps(std::move(tsaps)), m_timing(timing), m_areas(m_map.areas) {}

// stop only asks the thread to end, so the join is what keeps the members alive until the final
// report is done. The monitor must not be destroyed from its own callback, because a thread cannot
// join itself.
LogoMonitor::~LogoMonitor() {
    stop();
    const std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

const std::vector<S7Client::Tsap>& LogoMonitor::defaultTsaps() {
    static const std::vector<S7Client::Tsap> tsaps{
        {0x0100, 0x0102}, {0x0100, 0x0200}, {0x0100, 0x0100}, {0x1000, 0x2000},
        {0x0300, 0x0200}, {0x0200, 0x0200}, {0x3000, 0x2000},
    };
    return tsaps;
}

// Takes m_threadLock first and m_lock inside it. stop uses m_lock alone, so it does not wait while
// a start is joining the previous thread.
void LogoMonitor::start(StateCallback onState) {
    const std::lock_guard<std::mutex> threadGuard(m_threadLock);
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_running) {
            return;
        }
    }
    // A thread told to stop may still be writing its final report: it ends before a new one
    // starts, so that there is never more than one poll thread.
    if (m_thread.joinable()) {
        // m_lock must be free during this wait: the ending thread still takes it to check the
        // running flag and to read m_control.
        m_thread.join();
    }
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Set before the thread exists, because poll tests the flag first and would otherwise
        // leave at once.
        m_running = true;
    }
    m_thread = std::thread([this, report = std::move(onState)] { poll(report); });
}

void LogoMonitor::stop() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // The flag falls before the semaphore is released, so a thread woken from its pause
        // already sees that it has to end.
        m_running = false;
    }
    // The semaphore keeps the release, so a stop that arrives during a network call still cuts
    // short the pause that follows it.
    m_wake.release();
}

// False as soon as stop was asked for, even while the thread is still finishing its last call and
// report.
bool LogoMonitor::isRunning() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_running;
}

void LogoMonitor::pause(std::chrono::milliseconds length) {
    (void)m_wake.try_acquire_for(length);
}

void LogoMonitor::setWatchItems(std::vector<LogoWatchItem> items) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_watchItems = std::move(items);
}

// m_map is constant, so the filtering needs no lock. A prefix the map does not know is ignored.
void LogoMonitor::selectAreas(const std::set<std::string>& prefixes) {
    std::vector<LogoArea> areas;
    for (const LogoArea& area : m_map.areas) {
        if (prefixes.count(area.prefix) != 0) {
            areas.push_back(area);
        }
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    m_areas = std::move(areas);
}

void LogoMonitor::setControl(std::optional<Control> control) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (control) {
        m_control = control;
        return;
    }
    // A release is requested only when control was really on, so switching off twice does not ask
    // for a second zero write. The output byte is cleared as well, so that the next control period
    // does not start with old outputs.
    if (m_control) {
        m_releaseOutputs = true;
    }
    m_control.reset();
    m_outputs = 0;
}

// The byte is kept even while control is off, and turning control on leaves it alone, so outputs
// can be prepared first.
void LogoMonitor::setOutputs(std::uint8_t outputs) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_outputs = outputs;
}

void LogoMonitor::setOutput(int number, bool on) {
    if (number < 1 || number > 8) {
        return;
    }
    // Output 3 gives mask 0x04: with 0x01 stored, switching it on makes 0x05 and switching it off
    // again leaves 0x01.
    const auto mask = static_cast<std::uint8_t>(1u << (number - 1));
    const std::lock_guard<std::mutex> guard(m_lock);
    m_outputs = static_cast<std::uint8_t>(on ? m_outputs | mask : m_outputs & ~mask);
}

// Recognises errors by pieces of their Czech text, so rewording those messages where they are made
// changes what is found here. The first match wins and an unmatched text comes back unchanged.
std::string LogoMonitor::describe(const std::string& error) {
    const auto contains = [&](const char* words) { return error.find(words) != std::string::npos; };
    if (contains("odmítl spojení")) {
        return "LOGO! odpovídá, ale přístup přes S7 (port 102) má zavřený. Přepni ho na panelu do "
               "režimu Slave (Stop ▸ Network ▸ Set M/S Mode ▸ Slave, jako IP mastera zadej "
               "adresu tohoto počítače) – pak ho Tarvik sleduje i řídí.";
    }
    if (contains("ukončila spojení")) {
        return "LOGO! spojení přijalo a hned ukončilo: v režimu Slave bere jen jedno spojení "
               "naráz. Zavři jiné sledování nebo řízení LOGO! (okno LOGO! 8, jiný projekt, jiný "
               "počítač) – uvolní se do minuty a Tarvik se připojí sám.";
    }
    if (contains("neodpovídá") || contains("není dostupný")) {
        return error + " – zkontroluj kabel a že je počítač ve stejné síti jako LOGO! (např. "
                       "192.168.0.x).";
    }
    return error;
}

void LogoMonitor::poll(const StateCallback& report) {
    // One State lives through all reconnects, so the last values and the cycle count survive a
    // lost connection.
    State state;
    std::unique_ptr<S7Client> client;
    std::optional<S7Client::Tsap> lastWorking;
    while (isRunning()) {
        if (!client) {
            try {
                // Once a pair has worked, only that pair is tried again.
                client = S7Client::connect(m_host, m_port,
                                           lastWorking ? std::vector<S7Client::Tsap>{*lastWorking}
                                                       : m_tsaps,
                                           m_timing.timeoutMs);
            } catch (const Error& error) {
                state.connected = false;
                state.error = describe(error.what());
                report(state);
                pause(m_timing.connectRetry);
                continue;
            }
            state.connected = true;
            state.tsap = client->tsap();
            state.pdu = client->pduLength();
            lastWorking = client->tsap();
        }
        try {
            cycle(*client, state);
        } catch (const Error& error) {
            // An error that leaves cycle costs the connection. The empty pointer sends the next
            // round through connecting again.
            client->close();
            client.reset();
            state.connected = false;
            state.error = describe(error.what());
            report(state);
            pause(m_timing.cycleRetry);
            continue;
        }
        report(state);
        pause(m_interval);
    }
    bool controlling = false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        controlling = m_control.has_value();
    }
    // Stopping while driving lets the LOGO!'s outputs fall off at once.
    if (controlling && client) {
        try {
            client->write(S7Area::Outputs, 0, 0, zeroByte());
        } catch (const Error&) {
            // The connection ends anyway; a Slave-mode LOGO! drops its outputs then.
        }
        state.outputsSent = 0;
    }
    state.connected = false;
    state.controlling = false;
    report(state);
    if (client) {
        client->close();
    }
}

// A failed area read leaves through an exception before anything is written. A refused watch entry
// or output write is recorded in the State instead, and the cycle goes on.
void LogoMonitor::cycle(S7Client& client, State& state) {
    std::vector<LogoWatchItem> items;
    std::vector<LogoArea> areas;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        items = m_watchItems;
        areas = m_areas;
    }
    const Clock::time_point started = Clock::now();

    std::vector<S7ReadItem> areaItems;
    for (const LogoArea& area : areas) {
        areaItems.push_back(area.readItem());
    }
    // Results are matched to areas by position, so areaItems must keep the order of areas.
    const std::vector<std::vector<std::uint8_t>> areaBytes = client.read(areaItems);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        state.values[areas[i].prefix] = areas[i].values(areaBytes[i]);
    }

    // Built afresh each cycle, so entries taken off the watch list also vanish from the State.
    std::map<std::string, std::string> watch;
    if (!items.empty()) {
        std::vector<S7ReadItem> watchItems;
        for (const LogoWatchItem& item : items) {
            watchItems.push_back(
                S7ReadItem::vm(item.address, LogoWatchItem::byteCount(item.format)));
        }
        try {
            const std::vector<std::vector<std::uint8_t>> bytes = client.read(watchItems);
            for (std::size_t i = 0; i < items.size(); ++i) {
                watch[items[i].id] = items[i].valueText(bytes[i]);
            }
        } catch (const S7Error&) {
            // One refused address spoils the combined read: ask for each entry alone.
            for (std::size_t i = 0; i < items.size(); ++i) {
                try {
                    watch[items[i].id] = items[i].valueText(client.read({watchItems[i]}).front());
                } catch (const S7Error& error) {
                    watch[items[i].id] = "chyba: " + error.message();
                }
            }
        }
    }
    state.watch = std::move(watch);

    // Control is fetched after the reads, so a change made during them is still written in this
    // cycle. A cycle that failed earlier has not consumed the release request, which then waits
    // for the next one.
    std::optional<Control> control;
    std::uint8_t outputs = 0;
    bool release = false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        control = m_control;
        outputs = m_outputs;
        release = std::exchange(m_releaseOutputs, false);
    }
    state.controlling = control.has_value();
    if (control || release) {
        // Control wins over a pending release: if it was switched off and on again between two
        // cycles, the current outputs go out instead of the zero.
        const std::uint8_t byte = control ? outputs : 0;
        try {
            client.write(S7Area::Outputs, 0, 0, {byte});
            state.outputsSent = byte;
            state.writeError.reset();
        } catch (const S7Error& error) {
            // The text stays until a later write succeeds.
            state.writeError = error.message();
        }
    }

    state.reads += 1;
    // The steady clock measures the duration, so setting the system time cannot distort it. It
    // covers the reads, the single retries and the write.
    state.latencyMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    state.updated = std::chrono::system_clock::now();
    state.error.reset();
}

} // namespace tarvik
