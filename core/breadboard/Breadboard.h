#pragma once

#include "breadboard/BreadboardCircuit.h"
#include "breadboard/BreadboardLayout.h"
#include "breadboard/RcCircuit.h"
#include "simulator/BoardTarget.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class SettingsStore;

/// The live breadboard behind every view of it: the circuit, the editor's tool, pending holes
/// and selection, the RC circuits with their live voltages and the binding to a running board.
/// It decides when a change changes the layout, then saves it (the shared breadboard, into the
/// user's defaults) and calls `onLayoutChange`. Listeners hear which field changed; the app
/// turns that into signals. Main thread only.
class Breadboard {
public:
    /// The fields views follow.
    enum class Field {
        circuit,
        persists,
        activeTool,
        pendingPin1,
        pendingPin2,
        pendingPlcPin,
        selectedComponentID,
        selectedCableID,
        hoveredHole,
        circuits,
        volts,
        lastDigital,
        target,
        ticking,
        last
    };
    using Listener = std::function<void(Field)>;
    using Clock = std::chrono::steady_clock;

    static constexpr double digitalThreshold = 2.5;
    static constexpr std::size_t maxCircuits = 3;
    /// The longest step a tick advances, in seconds.
    static constexpr double longestStep = 0.5;

    /// A project-bound breadboard: never touches the user's defaults; the layout applied when
    /// given.
    explicit Breadboard(const std::optional<BreadboardLayout>& layout = std::nullopt);
    /// A breadboard kept in a settings store: read from it once, written on every layout change.
    static std::shared_ptr<Breadboard> persistent(SettingsStore& store);
    /// The one shared breadboard, kept in the user's defaults; made on first use.
    static std::shared_ptr<Breadboard> shared();

    Breadboard(const Breadboard&) = delete;
    Breadboard& operator=(const Breadboard&) = delete;

    /// Called after each saved layout change.
    std::function<void()> onLayoutChange;

    /// Adds a listener told of every change a view may show; its handle.
    int addListener(Listener listener);
    void removeListener(int handle);

    // ---- State ----

    const BreadboardCircuit& circuit() const { return m_circuit; }
    /// Replaces the circuit; views hear of it only when some field differs.
    void setCircuit(BreadboardCircuit circuit);
    bool persists() const { return m_persists; }
    /// Off: no later change reaches the user's defaults; it cannot be turned back on.
    void stopPersisting() { assign(m_persists, false, Field::persists); }
    const std::optional<ComponentKind>& activeTool() const { return m_activeTool; }
    void setActiveTool(std::optional<ComponentKind> tool);
    const std::optional<BreadboardHole>& pendingPin1() const { return m_pendingPin1; }
    void setPendingPin1(std::optional<BreadboardHole> hole);
    const std::optional<BreadboardHole>& pendingPin2() const { return m_pendingPin2; }
    void setPendingPin2(std::optional<BreadboardHole> hole);
    const std::optional<PlcPinSource>& pendingPlcPin() const { return m_pendingPlcPin; }
    void setPendingPlcPin(std::optional<PlcPinSource> source);
    const std::optional<std::string>& selectedComponentID() const { return m_selectedComponentID; }
    void setSelectedComponentID(std::optional<std::string> id);
    const std::optional<std::string>& selectedCableID() const { return m_selectedCableID; }
    void setSelectedCableID(std::optional<std::string> id);
    const std::optional<BreadboardHole>& hoveredHole() const { return m_hoveredHole; }
    void setHoveredHole(std::optional<BreadboardHole> hole);
    const std::vector<RcCircuit>& circuits() const { return m_circuits; }
    /// Saves and reports even an equal list.
    void setCircuits(std::vector<RcCircuit> circuits);
    const std::map<std::string, double>& volts() const { return m_volts; }
    const std::map<std::string, bool>& lastDigital() const { return m_lastDigital; }
    const std::optional<BoardTarget>& target() const { return m_target; }
    /// Attached to a running board and advanced by a timer.
    bool isTicking() const { return m_ticking; }
    Clock::time_point last() const { return m_last; }

    // ---- Pass-through to the circuit ----

    const std::vector<PlacedComponent>& components() const { return m_circuit.components; }
    void setComponents(std::vector<PlacedComponent> components);
    const std::vector<PlcCable>& cables() const { return m_circuit.cables; }
    void setCables(std::vector<PlcCable> cables);
    std::int64_t supplyIndex() const { return m_circuit.supplyIndex; }
    void setSupplyIndex(std::int64_t index);
    /// The analog scale, within the range of int.
    int scale() const;
    void setScale(std::int64_t scale);
    bool braxo() const { return m_circuit.braxo; }
    void setBraxo(bool braxo);
    double supplyVoltage() const { return m_circuit.supplyVoltage(); }

    // ---- Storage ----

    /// The stored form: transistors off, momentary buttons released.
    BreadboardLayout layout() const;
    /// Replaces the layout and the RC circuits without saving or calling `onLayoutChange`.
    void apply(const BreadboardLayout& layout);
    /// Writes the user's defaults when the breadboard persists.
    void save();
    /// Clears the tool, the pending holes and board pin and the selection.
    void resetSelection();

    // ---- Queries ----

    /// True when an RC circuit measures the input or a cable feeds it.
    bool isAnalogInputWired(int input) const;
    int analogValue(double volts) const { return m_circuit.analogValue(volts); }
    int analogFullScale(bool braxoBoard) const { return m_circuit.analogFullScale(braxoBoard); }

    // ---- Editing ----

    void removeComponent(const std::string& id);
    void removeCable(const std::string& id);
    /// A capacitor or an RC circuit starts again from 0 V.
    void discharge(const std::string& id);
    // The circuit's own edits, with nothing of the editor's to follow them.
    void movePin(const std::string& id, int pin, const BreadboardHole& hole) {
        edit(&BreadboardCircuit::movePin, id, pin, hole);
    }
    void shiftComponent(const std::string& id, std::int64_t columns) {
        edit(&BreadboardCircuit::shiftComponent, id, columns);
    }
    void moveCable(const std::string& id, const BreadboardHole& hole) {
        edit(&BreadboardCircuit::moveCable, id, hole);
    }
    void toggleButton(const std::string& id) { edit(&BreadboardCircuit::toggleButton, id); }
    void setButton(const std::string& id, bool pressed) {
        edit(&BreadboardCircuit::setButton, id, pressed);
    }

    // The circuit's sample circuits, each replacing what the editor had chosen.
    void loadRCExample() { loadSample(&BreadboardCircuit::loadRCExample); }
    void loadLedButtonExample() { loadSample(&BreadboardCircuit::loadLedButtonExample); }
    void loadTransistorExample() { loadSample(&BreadboardCircuit::loadTransistorExample); }
    void loadTMP36Example() { loadSample(&BreadboardCircuit::loadTMP36Example); }
    void loadServoExample() { loadSample(&BreadboardCircuit::loadServoExample); }
    void loadDallasExample() { loadSample(&BreadboardCircuit::loadDallasExample); }
    void clearBoard() { loadSample(&BreadboardCircuit::clear); }

    // ---- Running ----

    /// Attaches to a running board: school-board mode and pin map from it; starts ticking
    /// unless it already does.
    void start(const BoardTarget& target, bool braxo);
    /// Stops ticking and detaches; the live voltages and the last solution stay.
    void stop();
    /// One timer tick at `now`: a step with the target's snapshot over the time since the last
    /// tick (0 to 0.5 s), or, while no simulation runs, the live readings cleared.
    void tick(Clock::time_point now);
    /// Advances the RC circuits and exchanges the circuit's pins with the simulation.
    void step(const VirtualBoard::Snapshot& snapshot, double dt);
    /// Adds an RC circuit on free pins of the board (at most three circuits).
    void addCircuit(const std::optional<VirtualBoard::Snapshot>& snapshot);
    void removeCircuit(const std::string& id);

private:
    struct Persistent {};
    Breadboard(Persistent, SettingsStore& store);

    void notify(Field field) const;
    /// Runs an in-place change of the circuit and its change handling.
    void changeCircuit(const std::function<void(BreadboardCircuit&)>& change);
    /// One of the circuit's edits, run as such a change.
    template <typename... Params, typename... Args>
    void edit(void (BreadboardCircuit::*change)(Params...), Args&&... args) {
        changeCircuit([&](BreadboardCircuit& c) { (c.*change)(std::forward<Args>(args)...); });
    }
    void layoutChanged(const BreadboardCircuit& before);
    void circuitsChanged();
    /// Sets a field and tells the listeners, unless it already holds the value.
    template <typename T> void assign(T& field, T value, Field which) {
        if (field == value) {
            return;
        }
        field = std::move(value);
        notify(which);
    }
    void loadSample(void (BreadboardCircuit::*loader)());
    BoardPerform perform() const;

    BreadboardCircuit m_circuit;
    bool m_loading = false;
    bool m_persists = false;
    SettingsStore* m_store = nullptr;
    std::optional<ComponentKind> m_activeTool;
    std::optional<BreadboardHole> m_pendingPin1;
    std::optional<BreadboardHole> m_pendingPin2;
    std::optional<PlcPinSource> m_pendingPlcPin;
    std::optional<std::string> m_selectedComponentID;
    std::optional<std::string> m_selectedCableID;
    std::optional<BreadboardHole> m_hoveredHole;
    std::vector<RcCircuit> m_circuits;
    std::map<std::string, double> m_volts;
    std::map<std::string, bool> m_lastDigital;
    std::optional<BoardTarget> m_target;
    bool m_ticking = false;
    Clock::time_point m_last = Clock::now();
    std::map<int, Listener> m_listeners;
    int m_nextListener = 0;
};

} // namespace tarvik
