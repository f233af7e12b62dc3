/*
 * Answers pin queries from the latest monitor report through maps built once in the constructor. A
 * query for an output goes from block and pin to an area and index, then to the stored value; a
 * query for an input takes the Q signal of an output block or follows its wire back to the feeding
 * output. The report can be replaced while views read it, so it is guarded by a lock, whereas the
 * maps stay unchanged after construction.
 */
#include "comm/LogoLiveValues.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <algorithm>

namespace tarvik {

namespace {

// The signal number in a label such as "DI3"; none for another prefix or no number after it.
std::optional<int> channel(const std::string& label, std::string_view prefix) {
    if (label.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    // With prefix DI, DI3 gives 3, used later as a zero-based index, so it means the fourth
    // signal. The range test comes before the cast to int, which would otherwise alter large
    // numbers.
    const std::optional<std::int64_t> number = parseDecimal(label.substr(prefix.size()));
    if (!number || *number < INT32_MIN || *number > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

int intOr0(const std::optional<std::int64_t>& value) {
    return static_cast<int>(value.value_or(0));
}

} // namespace

LogoLiveValues::LogoLiveValues(QvnProject& project)
    : LogoLiveValues(project, BlockCatalog::shared()) {}

LogoLiveValues::LogoLiveValues(QvnProject& project, const BlockCatalog& catalog) {
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    for (const QvnModule& module : project.modules()) {
        if (module.page().rfind('*', 0) == 0) {
            continue; // inner pages of macros
        }
        const BlockDef* def = catalog.block(module.guid());
        if (!def) {
            continue;
        }
        const bool digitalIn = def->type == "8xDI";
        const bool analogIn = def->type == "8xAI";
        const bool digitalOut = def->type == "8xDO";
        if (!digitalIn && !analogIn && !digitalOut) {
            continue;
        }
        const ResolvedPins pins = catalog.resolvedPins(module, profile);
        const std::int64_t id = module.id();
        // An output block is fed by the program, so its signals sit on its input pins; input
        // blocks carry theirs on outputs.
        for (const ResolvedPin& pin : digitalOut ? pins.inputs : pins.outputs) {
            const std::optional<int> n = channel(pin.label, digitalIn  ? "DI"
                                                            : analogIn ? "AI"
                                                                       : "DO");
            if (!n) {
                continue;
            }
            if (digitalOut) {
                m_doInputs[id][pin.index] = *n;
            } else {
                m_outputs[id][pin.index] = Tie{digitalIn ? "I" : "AI", *n};
            }
        }
    }
    // The last key part, 0 for inputs and 1 for parameters, keeps input 2 and parameter 2 of one
    // block apart. The key is the receiving end, so a second wire into the same pin replaces the
    // first.
    for (const auto& [wires, kind] :
         {std::pair{project.inputConnections(), 0}, std::pair{project.paramConnections(), 1}}) {
        for (const QvnConnection& wire : wires) {
            m_wires[{wire.inModuleID().value_or(0), intOr0(wire.inPinID()), kind}] = {
                wire.outModuleID().value_or(0), intOr0(wire.outPinID())};
        }
    }
}

void LogoLiveValues::update(const LogoMonitor::State& state) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_state = state;
}

LogoMonitor::State LogoLiveValues::state() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

std::optional<PinState> LogoLiveValues::value(const std::string& area, int index) const {
    // Taken here, and a std::mutex must not be locked twice by one thread, so callers such as
    // outputValue must not hold it.
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_state.connected) {
        return std::nullopt;
    }
    const auto list = m_state.values.find(area);
    if (list == m_state.values.end() || index < 0 ||
        index >= static_cast<int>(list->second.size())) {
        return std::nullopt;
    }
    const int v = list->second[static_cast<std::size_t>(index)];
    if (area == "I" || area == "Q") {
        return PinState{v != 0, 0};
    }
    // Analog values are limited to 16 bits rather than wrapped: 40000 reads as 32767.
    return PinState{static_cast<std::int16_t>(std::clamp(v, -32768, 32767)), 0};
}

std::optional<PinState> LogoLiveValues::outputValue(std::int64_t module, int output) const {
    const auto block = m_outputs.find(module);
    if (block == m_outputs.end()) {
        return std::nullopt;
    }
    const auto tie = block->second.find(output);
    if (tie == block->second.end()) {
        return std::nullopt;
    }
    return value(tie->second.area, tie->second.index);
}

std::optional<PinState> LogoLiveValues::inputValue(std::int64_t module, int index,
                                                   bool isParam) const {
    if (!isParam) {
        // An output block shows what the LOGO! really switches.
        const auto block = m_doInputs.find(module);
        if (block != m_doInputs.end()) {
            const auto output = block->second.find(index);
            if (output != block->second.end()) {
                // Returned even when it is none, without falling back to the wire.
                return value("Q", output->second);
            }
        }
    }
    // Goes back one wire only: a value can come when the source is a tied input block, while a
    // wire from a logic block yields none, since m_outputs has no entry for it.
    const auto wire = m_wires.find({module, index, isParam ? 1 : 0});
    if (wire == m_wires.end()) {
        return std::nullopt;
    }
    return outputValue(wire->second.first, wire->second.second);
}

} // namespace tarvik
