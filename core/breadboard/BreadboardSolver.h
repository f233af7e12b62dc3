#pragma once

#include "breadboard/PlacedComponent.h"
#include "breadboard/PlcCable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

/// Turns one breadboard layout and the board's output levels into net voltages and part
/// states. Pure: the only state carried from tick to tick, the capacitor voltages, goes in
/// and comes back out.
class BreadboardSolver {
public:
    BreadboardSolver() = delete;

    /// How the solver found a sensor, servo or module wired.
    struct DeviceLink {
        /// The board pin on the first data line.
        std::optional<std::int64_t> dio;
        bool powered = false;
        /// The data line has a pull-up.
        bool pullUp = false;
        /// The board pin on a module's second data line.
        std::optional<std::int64_t> dio2;

        bool operator==(const DeviceLink&) const = default;
    };

    struct SimulationResult {
        std::map<std::string, double> netVoltages;
        std::map<std::string, double> capVoltages;
        std::map<std::string, double> ledCurrents;
        std::map<std::string, bool> transistorStates;
        std::map<std::string, bool> activeParts;
        /// Analog input -> volts.
        std::map<std::int64_t, double> aiVoltages;
        /// Board pin -> level, for pins that are not outputs.
        std::map<std::int64_t, bool> diStates;
        std::map<std::string, DeviceLink> devices;
        /// The voltages are the ones every relaxation pass leaves unchanged.
        bool settled = false;
    };

    struct Inputs {
        const std::vector<PlacedComponent>& components;
        const std::vector<PlcCable>& cables;
        /// Output levels by board pin: true high, false low, none where the pin is no output.
        const std::vector<std::optional<bool>>& dout;
        const std::map<std::string, double>& capVoltages;
        /// Board pin -> the analog input reading the same pin.
        const std::map<int, int>& sharedAnalogPins;
        /// Pins pulled up to the logic level while they are not outputs.
        const std::set<int>& pullUpPins;
        double supplyVoltage = 5;
        double dt = 0.04;
        double logicLevel = 5;
        /// Board pin -> volts an analog output puts on it.
        const std::map<int, double>& dacVolts;
    };

    static SimulationResult solve(const Inputs& inputs);
};

} // namespace tarvik
