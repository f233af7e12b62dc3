#pragma once

#include "breadboard/BreadboardSolver.h"
#include "breadboard/PlacedComponent.h"
#include "breadboard/PlcCable.h"
#include "catalog/BoardPinout.h"
#include "simulator/VirtualBoard.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class Simulator;
struct SimModule;

/// Runs an action on the running simulator at once; does nothing while none runs.
using BoardPerform = std::function<void(const std::function<void(Simulator&)>&)>;

/// One breadboard: its layout, the board it is attached to and its last solution. A plain
/// value; the live model updates a copy on every tick and takes it back when it differs.
struct BreadboardCircuit {
    // The layout, as projects store it.
    std::vector<PlacedComponent> components;
    std::vector<PlcCable> cables;
    std::int64_t supplyIndex = 0;
    std::int64_t scale = 0;
    // The board it is attached to.
    /// School-board mode: the by-board analog scale reports 0 to 100.
    bool braxo = true;
    BoardPinout pinout = BoardPinout::braxoP();
    // The last solution and what was last written to the board; never stored.
    std::map<std::string, double> componentVolts;
    std::map<std::string, double> ledCurrents;
    std::map<std::string, bool> transistorStates;
    std::map<std::string, double> netVoltages;
    std::map<std::string, double> servoAngles;
    std::map<std::string, bool> activeParts;
    std::set<std::string> displaysOn;
    std::map<std::string, std::string> deviceNotes;
    std::map<std::int64_t, bool> lastPlcDigitalInputs;

    /// Field by field; pin maps count as equal when their names are.
    bool operator==(const BreadboardCircuit& other) const;

    // ---- Queries ----

    /// The rail voltage: the chosen bench supply on a 5 V board (5 V for an unknown choice),
    /// 3.3 V on every other board.
    double supplyVoltage() const;
    /// What the program reads on an analog input at that voltage, in the chosen scale.
    int analogValue(double volts) const;
    /// The largest value of the chosen scale.
    int analogFullScale(bool braxoBoard) const;
    /// Whether a cable feeds that analog input.
    bool isAnalogInputWired(std::int64_t input) const;
    /// Same parts, cables, supply and scale.
    bool hasSameLayout(const BreadboardCircuit& other) const;

    // ---- Edits; an id that matches nothing changes nothing ----

    void removeComponent(const std::string& id);
    void removeCable(const std::string& id);
    /// Moves one pin; a module dropped with a pin into the terminal field follows as a whole.
    void movePin(const std::string& id, int pin, const BreadboardHole& hole);
    /// Moves every hole of the part sideways, each clamped to the board on its own.
    void shiftComponent(const std::string& id, std::int64_t columns);
    void moveCable(const std::string& id, const BreadboardHole& hole);
    void toggleButton(const std::string& id);
    void setButton(const std::string& id, bool pressed);
    /// The capacitor starts again from 0 V.
    void discharge(const std::string& id);
    /// Forgets the voltages, currents, transistor states and the digital inputs written.
    void resetReadings();

    // ---- Solving ----

    /// Solves the circuit against the board's outputs, writes what the breadboard does to the
    /// board's inputs through `perform` (only values the snapshot does not already show) and
    /// feeds the device blocks. Never fails.
    void update(const VirtualBoard::Snapshot& snapshot, double dt, const BoardPerform& perform);

    // ---- Sample circuits, fitted to the board's pins ----

    std::int64_t exampleOutputPin() const;
    std::int64_t exampleServoPin() const;
    std::int64_t exampleDallasPin() const;
    /// The cable source that reaches analog input 0 on this board.
    PlcPinSource analogInput0Source() const;

    void loadRCExample();
    void loadLedButtonExample();
    void loadTransistorExample();
    void loadTMP36Example();
    void loadServoExample();
    void loadDallasExample();
    /// Empties the board.
    void clear();

private:
    /// A device block of the program and whether its pins match exactly.
    using DeviceBlock = std::pair<const SimModule*, bool>;
    using Links = std::map<std::string, BreadboardSolver::DeviceLink>;

    bool isFiveVolt() const;
    bool isMicrobit() const;
    void releaseUnpluggedInputs(const BoardPerform& perform);
    std::vector<PlcCable> solverCables() const;
    void writeAnalogInputs(const BreadboardSolver::SimulationResult& result,
                           const VirtualBoard::Snapshot& snapshot,
                           const BoardPerform& perform) const;
    void writeDigitalInputs(const BreadboardSolver::SimulationResult& result,
                            const VirtualBoard::Snapshot& snapshot, const BoardPerform& perform);

    void applyDevices(const Links& devices, const BoardPerform& perform);
    void applySensors(Simulator& sim, const std::vector<const PlacedComponent*>& parts,
                      const Links& devices, std::map<std::string, double>& angles,
                      std::map<std::string, std::string>& notes) const;
    void applyModules(Simulator& sim, const std::vector<const PlacedComponent*>& parts,
                      const Links& devices, std::map<std::string, std::string>& notes,
                      std::set<std::string>& displays) const;
    std::optional<DeviceBlock> findDeviceBlock(const Simulator& sim, const std::string& type,
                                               std::int64_t pin, std::int64_t second,
                                               bool singlePin, std::int64_t index) const;

    void replaceLayout(std::vector<PlacedComponent> parts, std::vector<PlcCable> wires);
};

} // namespace tarvik
