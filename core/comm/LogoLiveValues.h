#pragma once

#include "comm/LiveValues.h"
#include "comm/LogoMonitor.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// A watched LOGO! 8 as a source of live pin values: the project's input and output blocks
/// are tied to LOGO! signals by their pin labels (DI0 is I1, AI3 is AI4, DO2 is Q3), its wires
/// carry those values to the inputs they feed, and the values come from the latest monitor
/// state. Nothing of the program itself is computed.
class LogoLiveValues : public LiveValues {
public:
    /// Builds the ties and the wire map; never fails.
    explicit LogoLiveValues(QvnProject& project);
    LogoLiveValues(QvnProject& project, const BlockCatalog& catalog);

    /// Stores the monitor's latest report (called on the monitor's poll thread).
    void update(const LogoMonitor::State& state);
    LogoMonitor::State state() const;
    /// The value of one area element while the LOGO! is connected.
    std::optional<PinState> value(const std::string& area, int index) const;

    std::optional<PinState> outputValue(std::int64_t module, int output) const override;
    std::optional<PinState> inputValue(std::int64_t module, int index, bool isParam) const override;
    const SimDisplays* displays() const override { return nullptr; }

private:
    struct Tie {
        std::string area;
        int index = 0;
    };
    using WireKey = std::tuple<std::int64_t, int, int>;

    // Fixed at creation, read without the lock afterwards.
    std::map<std::int64_t, std::map<int, Tie>> m_outputs;
    std::map<std::int64_t, std::map<int, int>> m_doInputs;
    std::map<WireKey, std::pair<std::int64_t, int>> m_wires;

    mutable std::mutex m_lock;
    LogoMonitor::State m_state;
};

} // namespace tarvik
