#pragma once

#include "simulator/ScopeCapture.h"
#include "simulator/Simulator.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// The board channels of a running simulator as the oscilloscope samples them.
class SimulatorScopeBoard : public ScopeCapture::Board {
public:
    /// The simulator outlives the adapter.
    explicit SimulatorScopeBoard(const Simulator& sim) : m_sim(sim) {}

    std::vector<std::optional<bool>> digitalOutputs() const override;
    std::vector<std::optional<bool>> digitalInputs() const override;
    std::optional<std::int16_t> analogInput(int channel) const override;

    /// The probe that records `capture` after every tick in which a thread ran, with the
    /// tick's time; the capture outlives the simulator it is installed in.
    static Simulator::Probe recorder(ScopeCapture& capture);

private:
    const Simulator& m_sim;
};

} // namespace tarvik
