/*
 * Passes channel reads straight to the simulator; the recorder wraps the simulator it is handed on
 * each call, so one capture needs no stored adapter.
 */
#include "simulator/SimulatorScopeBoard.h"

namespace tarvik {

std::vector<std::optional<bool>> SimulatorScopeBoard::digitalOutputs() const {
    return m_sim.digitalOutputs();
}

std::vector<std::optional<bool>> SimulatorScopeBoard::digitalInputs() const {
    return m_sim.digitalInputs();
}

std::optional<std::int16_t> SimulatorScopeBoard::analogInput(int channel) const {
    return m_sim.analogInput(channel);
}

Simulator::Probe SimulatorScopeBoard::recorder(ScopeCapture& capture) {
    return [&capture](Simulator& sim, double now) {
        // This adapter is a temporary that ends with the statement, so no reference to it may be
        // kept.
        capture.record(sim, SimulatorScopeBoard(sim), now);
    };
}

} // namespace tarvik
