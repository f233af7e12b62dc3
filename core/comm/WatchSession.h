#pragma once

#include "comm/LiveValues.h"
#include "comm/QbnMaster.h"
#include "compiler/CompiledProgram.h"
#include "simulator/PlcMemory.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace tarvik {

struct CommSettings;
class QbnUdpMaster;
class QvnProject;

/// A running board as a source of live pin values: a local copy of the board's variable
/// areas, refreshed on request by block reads, and the writes of a clicked variable block.
/// Views read values on their own threads while a refresh stores them.
class WatchSession : public LiveValues {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// Reply time-out of the master the session makes from the settings.
    static constexpr int settingsTimeoutMs = 500;

    WatchSession(QvnProject& project, CompiledProgram program, std::shared_ptr<QbnMaster> master);
    /// Over masterFor(settings); throws CommError.
    WatchSession(QvnProject& project, CompiledProgram program, const CommSettings& settings);
    /// A new UDP master to the board of the settings with the session's own reply time-out,
    /// settingsTimeoutMs, whatever the settings say; throws CommError.
    static std::shared_ptr<QbnUdpMaster> masterFor(const CommSettings& settings);

    /// Reads the program's integer, long and float variables; true after a complete refresh.
    /// A failed refresh keeps what it stored before the missing answer.
    bool poll();
    /// Writes a value into the variable of a block output, converted to the variable's type;
    /// true when the board acknowledged it. A bit is written with its whole word, so a change
    /// the board makes to the other bits of that word meanwhile is lost.
    bool write(std::int64_t module, int pin, const SimValue& value);

    std::optional<PinState> outputValue(std::int64_t module, int output) const override;
    std::optional<PinState> inputValue(std::int64_t module, int index, bool isParam) const override;
    const SimDisplays* displays() const override { return nullptr; }

    const CompiledProgram& program() const { return m_program; }
    const PlcMemory& memory() const { return m_memory; }
    /// Text of the last failed refresh; none after a good one.
    std::optional<std::string> lastError() const;
    /// Number of good refreshes.
    int reads() const;
    std::optional<TimePoint> lastSuccess() const;

private:
    using WireKey = std::tuple<std::int64_t, int, int>;

    bool refreshArea(std::uint16_t area, std::uint8_t kind, int elements, int perRequest);
    std::optional<VarRef> variableOf(std::int64_t module, int output) const;

    // Fixed at creation.
    CompiledProgram m_program;
    std::shared_ptr<QbnMaster> m_master;
    std::map<WireKey, std::pair<std::int64_t, int>> m_wires;
    int m_longCount = 0;
    int m_floatCount = 0;

    PlcMemory m_memory;

    mutable std::mutex m_statusLock;
    std::optional<std::string> m_lastError;
    int m_reads = 0;
    std::optional<TimePoint> m_lastSuccess;
};

} // namespace tarvik
