#pragma once

#include "simulator/PlcMemory.h"
#include "simulator/SimModule.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvik {

/// The flow control of one simulator: If/Else/EndIf and Switch/Case/Default/EndSwitch blocks
/// interpreted with a stack of open regions and a mask of skip bits, and the compiled jumps of
/// modules decoded from a program image.
class FlowControl {
public:
    /// Forgets the open regions; called before every thread run. Switch selectors and the
    /// Cases met per Switch stay.
    void startRun();
    /// Some enclosing region is not executed: modules whose call takes an enable are skipped.
    bool skipping() const { return m_skipMask != 0; }
    std::uint64_t skipMask() const { return m_skipMask; }

    /// Applies a flow-control block (its kind is not none) to the regions.
    void apply(const SimModule& module, const PlcMemory* memory);
    /// The position a module with a compiled jump sends its thread's run to.
    std::size_t jump(const SimModule& module, std::size_t position, const PlcMemory* memory) const;
    /// Whether a Case block's value list (its first VALUE child's text, else its VALUE
    /// attribute: "1,3..5,-2") holds the value.
    static bool caseMatches(const SimModule& caseModule, int value);

private:
    struct Region {
        std::int64_t id = 0;
        bool isSwitch = false;
    };

    void setInnermostSkipped(bool skipped);
    /// The selector of a Switch while it is enabled and error-free.
    std::optional<int>& switchValue(std::int64_t id) { return m_switchValues[id]; }

    std::uint64_t m_skipMask = 0;
    std::vector<Region> m_regions;
    std::unordered_map<std::int64_t, std::optional<int>> m_switchValues;
    std::unordered_map<std::int64_t, std::vector<const SimModule*>> m_switchCases;
};

} // namespace tarvik
