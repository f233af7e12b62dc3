/*
 * Stands in for a PLC's memory so that slave code can be tested without hardware. A test creates
 * areas with addArea, lets the slave read, write, start and stop, and then inspects the result
 * through area and runChanges.
 */
#pragma once

#include "comm/QbnSlaveMemory.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvik::testing_support {

/// A board memory for the slave-side tests: byte arrays per area code, a run flag, and a
/// counter of start and stop requests; every call is guarded because the slave calls it from
/// its own thread.
class InMemoryBoard : public QbnSlaveMemory {
public:
    static constexpr std::uint8_t runningState = 0x20;
    static constexpr std::uint8_t stoppedState = 0x21;

    std::uint8_t boardState() override {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_running ? runningState : stoppedState;
    }
    bool isRunning() override {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_running;
    }
    void start() override {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_running = true;
        // Counts requests, not transitions: starting a board that already runs still adds one.
        ++m_runChanges;
    }
    void stop() override {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
        ++m_runChanges;
    }
    // Positions and counts are in elements, two bytes wide for kind 0 and four otherwise. With
    // kind 0, first 3 and count 2, it returns bytes 6 to 9. An unknown area or a range past its
    // end gives no value.
    std::optional<std::vector<std::uint8_t>> read(std::uint16_t area, std::uint32_t first,
                                                  std::uint32_t count, std::uint8_t kind) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_areas.find(area);
        const std::size_t size = kind == 0 ? 2 : 4;
        if (found == m_areas.end() || (first + count) * size > found->second.size()) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(found->second.begin() + first * size,
                                         found->second.begin() + (first + count) * size);
    }
    bool write(std::uint16_t area, std::uint32_t first, std::uint8_t kind,
               std::span<const std::uint8_t> bytes) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_areas.find(area);
        const std::size_t size = kind == 0 ? 2 : 4;
        // The range is checked before copying, so a refused write leaves the area unchanged.
        if (found == m_areas.end() || first * size + bytes.size() > found->second.size()) {
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), found->second.begin() + first * size);
        return true;
    }

    void addArea(std::uint16_t area, std::size_t bytes) {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Adding an existing area again resizes it and clears it to zeros.
        m_areas[area].assign(bytes, 0);
    }
    std::vector<std::uint8_t> area(std::uint16_t code) {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Returns a copy, and asking for an unknown code creates an empty area under it.
        return m_areas[code];
    }
    int runChanges() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_runChanges;
    }

private:
    // This mutex is not recursive, so a method holding it must use the fields directly and not
    // call another locking method.
    std::mutex m_lock;
    std::map<std::uint16_t, std::vector<std::uint8_t>> m_areas;
    bool m_running = true;
    int m_runChanges = 0;
};

} // namespace tarvik::testing_support
