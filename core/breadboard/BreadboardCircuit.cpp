/*
 * Holds the circuit's queries, its in-place edits and the update that solves it against a running
 * board. An update first releases inputs whose cable has gone, then builds pin levels, rerouted
 * cables, pull-ups and analog output voltages for the solver. It stores the solution in the
 * circuit's maps and writes the resulting analog and digital inputs back through `perform`. The
 * stored capacitor voltages are the starting point of the next update, and the digital inputs last
 * written decide which ones need writing or releasing later.
 */
#include "breadboard/BreadboardCircuit.h"

#include "breadboard/BreadboardParts.h"
#include "simulator/Simulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvik {

namespace {

/// The integer nearest to x (halves away from zero) within lo...hi; x is limited first so that
/// no value is out of range when converted.
int nearestWithin(double x, int lo, int hi) {
    // std::clamp passes NaN through, and converting NaN to int is undefined, so it is caught
    // first.
    if (std::isnan(x)) {
        return lo;
    }
    return static_cast<int>(std::round(std::clamp(x, double(lo), double(hi))));
}

// Empty when the value does not fit an int, so that a huge stored pin number cannot wrap round and
// match a real pin.
std::optional<int> asInt(std::int64_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// A copy of the value under the key; empty when the key is absent or does not fit an int.
template <typename V> std::optional<V> lookup(const std::map<int, V>& map, std::int64_t key) {
    const auto k = asInt(key);
    if (!k) {
        return std::nullopt;
    }
    const auto it = map.find(*k);
    return it == map.end() ? std::nullopt : std::optional<V>(it->second);
}

// An index outside the list and an entry without a value both come back empty, so callers need
// only one test.
template <typename T>
std::optional<T> entry(const std::vector<std::optional<T>>& list, std::int64_t at) {
    if (at < 0 || at >= static_cast<std::int64_t>(list.size())) {
        return std::nullopt;
    }
    return list[static_cast<std::size_t>(at)];
}

// The first record with that id, or null. It points into the vector, so adding or removing records
// may invalidate it.
template <typename Record> Record* first(std::vector<Record>& list, const std::string& id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
    return it == list.end() ? nullptr : &*it;
}

/// The pin that shares the analog input, from the inverse of sharedAnalogPins.
std::optional<int> pinOfInput(const BoardPinout& pinout, std::int64_t input) {
    for (const auto& [pin, channel] : pinout.sharedAnalogPins) {
        if (channel == input) {
            return pin;
        }
    }
    return std::nullopt;
}

} // namespace

// Readings count as well as the layout, and voltages are compared exactly, so even a tiny step of
// a charging capacitor makes two circuits differ.
bool BreadboardCircuit::operator==(const BreadboardCircuit& other) const {
    return components == other.components && cables == other.cables &&
           supplyIndex == other.supplyIndex && scale == other.scale && braxo == other.braxo &&
           pinout.name == other.pinout.name && componentVolts == other.componentVolts &&
           ledCurrents == other.ledCurrents && transistorStates == other.transistorStates &&
           netVoltages == other.netVoltages && servoAngles == other.servoAngles &&
           activeParts == other.activeParts && displaysOn == other.displaysOn &&
           deviceNotes == other.deviceNotes && lastPlcDigitalInputs == other.lastPlcDigitalInputs;
}

// Depends on the exact supply label; a pinout with any other text is handled as a 3.3 V board.
bool BreadboardCircuit::isFiveVolt() const {
    return pinout.supply == "+5V";
}

bool BreadboardCircuit::isMicrobit() const {
    return pinout.name == BoardPinout::microbit().name;
}

double BreadboardCircuit::supplyVoltage() const {
    if (!isFiveVolt()) {
        return 3.3;
    }
    const auto& supplies = BreadboardParts::supplyVoltages();
    // The stored index may be out of range; it is checked before the cast, where a negative number
    // would become a huge one.
    if (supplyIndex < 0 || supplyIndex >= static_cast<std::int64_t>(supplies.size())) {
        return 5.0;
    }
    return supplies[static_cast<std::size_t>(supplyIndex)];
}

// Scale 0 follows the board mode: 0 to 100 in school-board mode, else 0 to 1023. At 2.5 V the
// first gives 50, the second with a 5 V reference 511.5, rounded to 512, and any other scale gives
// 2500 millivolts. Results are limited to the scale's range, so a negative voltage reads 0.
int BreadboardCircuit::analogValue(double volts) const {
    const std::int64_t chosen = scale == 0 ? (braxo ? 1 : 2) : scale;
    if (chosen == 1) {
        return nearestWithin(volts / 5 * 100, 0, 100);
    }
    if (chosen == 2) {
        return nearestWithin(volts / pinout.adcReference.value_or(5.0) * 1023, 0, 1023);
    }
    return nearestWithin(volts * 1000, 0, 32767);
}

// For scale 0 the board mode comes from the argument, not from the circuit's own `braxo`.
int BreadboardCircuit::analogFullScale(bool braxoBoard) const {
    switch (scale) {
    case 0:
        return braxoBoard ? 100 : 1023;
    case 1:
        return 100;
    case 2:
        return 1023;
    default:
        return 10000;
    }
}

// An input that shares a pin can be fed by a cable to either name, because solverCables turns both
// into the same pin. An input without a shared pin does not count on a micro:bit, where
// solverCables drops such a cable.
bool BreadboardCircuit::isAnalogInputWired(std::int64_t input) const {
    const auto fed = [&](PlcPinSource source) {
        return std::any_of(cables.begin(), cables.end(),
                           [&](const PlcCable& cable) { return cable.source == source; });
    };
    if (const auto pin = pinOfInput(pinout, input)) {
        return fed(PlcPinSource::dio(*pin)) || fed(PlcPinSource::ai(input));
    }
    return !isMicrobit() && fed(PlcPinSource::ai(input));
}

// Leaves out the readings, the board mode and the pinout, so a solver step that only changes
// voltages is not taken for a layout change.
bool BreadboardCircuit::hasSameLayout(const BreadboardCircuit& other) const {
    return components == other.components && cables == other.cables &&
           supplyIndex == other.supplyIndex && scale == other.scale;
}

void BreadboardCircuit::removeComponent(const std::string& id) {
    std::erase_if(components, [&](const PlacedComponent& part) { return part.id == id; });
    // These maps are keyed by component id; without this a later part with the same id would start
    // from the old charge.
    componentVolts.erase(id);
    ledCurrents.erase(id);
    transistorStates.erase(id);
}

void BreadboardCircuit::removeCable(const std::string& id) {
    std::erase_if(cables, [&](const PlcCable& cable) { return cable.id == id; });
}

// The named pin is moved first. For a four-pin module dropped on a terminal hole, all four pins
// are then placed again from the column where pin 1 must lie.
void BreadboardCircuit::movePin(const std::string& id, int pin, const BreadboardHole& hole) {
    PlacedComponent* part = first(components, id);
    if (part == nullptr || pin < 1 || pin > 4) {
        return;
    }
    switch (pin) {
    case 1:
        part->pin1 = hole;
        break;
    case 2:
        part->pin2 = hole;
        break;
    case 3:
        part->pin3 = hole;
        break;
    default:
        part->pin4 = hole;
        break;
    }
    if (!isFourPinModule(part->kind) || !hole.isTerminal()) {
        return;
    }
    // Pin 1 is kept within columns 1 to 27 so that pin 4, three columns on, stays within 30. Pin 3
    // dropped at column 2 gives 0 and so starts at 1; pin 1 dropped at column 29 starts at 27.
    std::int64_t start = 27;
    if (hole.column - (pin - 1) < 27) {
        start = std::max<std::int64_t>(hole.column - (pin - 1), 1);
    }
    // When no module can be placed there, the single pin moved above keeps its new hole.
    if (const auto placed =
            PlacedComponent::module(part->kind, BreadboardHole::row(hole.letter, start))) {
        part->pin1 = placed->pin1;
        part->pin2 = placed->pin2;
        part->pin3 = placed->pin3;
        part->pin4 = placed->pin4;
    }
}

void BreadboardCircuit::shiftComponent(const std::string& id, std::int64_t columns) {
    PlacedComponent* part = first(components, id);
    if (part == nullptr) {
        return;
    }
    part->pin1 = part->pin1.shifted(columns);
    part->pin2 = part->pin2.shifted(columns);
    if (part->pin3) {
        part->pin3 = part->pin3->shifted(columns);
    }
    if (part->pin4) {
        part->pin4 = part->pin4->shifted(columns);
    }
}

void BreadboardCircuit::moveCable(const std::string& id, const BreadboardHole& hole) {
    if (PlcCable* cable = first(cables, id)) {
        cable->hole = hole;
    }
}

void BreadboardCircuit::toggleButton(const std::string& id) {
    PlacedComponent* part = first(components, id);
    if (part != nullptr && part->kind == ComponentKind::button) {
        part->isPressed = !part->isPressed;
    }
}

// Sets a state instead of flipping it, so repeated press or release events do no harm.
void BreadboardCircuit::setButton(const std::string& id, bool pressed) {
    PlacedComponent* part = first(components, id);
    if (part != nullptr && part->kind == ComponentKind::button) {
        part->isPressed = pressed;
    }
}

// The solver takes its starting voltages from this map, so the next update charges from zero.
void BreadboardCircuit::discharge(const std::string& id) {
    componentVolts[id] = 0;
}

void BreadboardCircuit::resetReadings() {
    componentVolts.clear();
    ledCurrents.clear();
    transistorStates.clear();
    netVoltages.clear();
    // With no record of an earlier write, the next update writes every solved digital input that
    // has a channel, even one the snapshot already shows.
    lastPlcDigitalInputs.clear();
}

// The solver works with pin numbers, while the snapshot's inputs and outputs go by channel. The
// converted levels therefore go only to the solver, and the original snapshot is used when inputs
// are compared and written.
void BreadboardCircuit::update(const VirtualBoard::Snapshot& snapshot, double dt,
                               const BoardPerform& perform) {
    // Must run before the early return: removing the last cable can leave the board empty while an
    // input is still held on.
    releaseUnpluggedInputs(perform);
    if (components.empty() && cables.empty()) {
        return;
    }
    const VirtualBoard::Snapshot levels = pinout.pinLevels(snapshot);
    const std::vector<PlcCable> wires = solverCables();
    std::set<int> pullUps;
    // An active-low pin gets a pull-up unless it shares an analog input for which the snapshot
    // holds a value.
    for (const int pin : pinout.activeLowInputs) {
        const auto input = lookup(pinout.sharedAnalogPins, pin);
        if (!input || !entry(snapshot.ai, *input)) {
            pullUps.insert(pin);
        }
    }
    const double logic = isFiveVolt() ? 5.0 : 3.3;
    std::map<int, double> dac;
    for (const auto& [pin, channel] : pinout.dacChannel) {
        if (const auto value = entry(snapshot.ao, channel)) {
            // Cuts a 10-bit output value to 8 bits before scaling. For example 512 becomes 128,
            // which at 3.3 V logic gives 3.3 * 128 / 255, about 1.66 V.
            const int shifted = std::clamp<int>(*value, 0, 1023) >> 2;
            dac[pin] = logic * shifted / 255;
        }
    }
    const BreadboardSolver::SimulationResult result = BreadboardSolver::solve(
        {components, wires, levels.dout, componentVolts, pinout.sharedAnalogPins, pullUps,
         supplyVoltage(), dt, logic, dac});
    // The map is replaced as a whole and is passed back in on the next update, which is how a
    // capacitor's charge carries over from step to step.
    componentVolts = result.capVoltages;
    ledCurrents = result.ledCurrents;
    transistorStates = result.transistorStates;
    netVoltages = result.netVoltages;
    if (activeParts != result.activeParts) {
        activeParts = result.activeParts;
    }
    writeAnalogInputs(result, snapshot, perform);
    writeDigitalInputs(result, snapshot, perform);
    applyDevices(result.devices, perform);
}

// Switches off active-low inputs the breadboard had turned on and no cable reaches any longer. The
// solver reports levels only for what it is given, so this cannot be left to writeDigitalInputs.
void BreadboardCircuit::releaseUnpluggedInputs(const BoardPerform& perform) {
    std::set<std::int64_t> cabled;
    for (const PlcCable& cable : cables) {
        if (cable.source.kind == PlcPinSource::Kind::dio) {
            cabled.insert(cable.source.number);
        } else if (cable.source.kind == PlcPinSource::Kind::ai) {
            // A cable to an analog input also occupies the pin sharing it, so that pin must not be
            // released.
            if (const auto pin = pinOfInput(pinout, cable.source.number)) {
                cabled.insert(*pin);
            }
        }
    }
    const std::map<int, int> channels = pinout.inputChannelsByPin();
    for (const int pin : pinout.activeLowInputs) {
        const auto it = lastPlcDigitalInputs.find(pin);
        if (cabled.contains(pin) || it == lastPlcDigitalInputs.end()) {
            continue;
        }
        // Read before the erase, which invalidates the iterator. Forgetting the entry also makes
        // the input be written afresh once it is cabled again.
        const bool wasHigh = it->second;
        lastPlcDigitalInputs.erase(it);
        if (const auto channel = lookup(channels, pin); wasHigh && channel) {
            perform([ch = *channel](Simulator& sim) { sim.setDigitalInput(ch, false); });
        }
    }
}

// The cables as the solver should see them; the stored ones stay unchanged. A cable to an analog
// input that shares a pin is moved to that pin, so both names lead to one node.
std::vector<PlcCable> BreadboardCircuit::solverCables() const {
    if (pinout.sharedAnalogPins.empty()) {
        return cables;
    }
    std::vector<PlcCable> wires;
    wires.reserve(cables.size());
    for (const PlcCable& cable : cables) {
        if (cable.source.kind == PlcPinSource::Kind::ai) {
            if (const auto pin = pinOfInput(pinout, cable.source.number)) {
                PlcCable routed = cable;
                routed.source = PlcPinSource::dio(*pin);
                // An analog input with no shared pin keeps its cable on other boards, but is
                // dropped on a micro:bit.
                wires.push_back(std::move(routed));
            } else if (!isMicrobit()) {
                wires.push_back(cable);
            }
        } else if (cable.source.kind == PlcPinSource::Kind::dio && isMicrobit()) {
            const auto pin = asInt(cable.source.number);
            // On a micro:bit a cable to a pin number the pinout does not have is left out of the
            // solution.
            if (pin && pinout.pin(*pin) != nullptr) {
                wires.push_back(cable);
            }
        } else {
            wires.push_back(cable);
        }
    }
    return wires;
}

void BreadboardCircuit::writeAnalogInputs(const BreadboardSolver::SimulationResult& result,
                                          const VirtualBoard::Snapshot& snapshot,
                                          const BoardPerform& perform) const {
    for (const auto& [input, volts] : result.aiVoltages) {
        const auto channel = asInt(input);
        // The cast cannot overflow, since analogValue returns at most 32767.
        const auto value = static_cast<std::int16_t>(analogValue(volts));
        // A missing snapshot entry never equals the value, so such an input is still written.
        if (!channel || entry(snapshot.ai, input) == value) {
            continue;
        }
        perform([ch = *channel, value](Simulator& sim) { sim.setAnalogInput(ch, value); });
    }
}

void BreadboardCircuit::writeDigitalInputs(const BreadboardSolver::SimulationResult& result,
                                           const VirtualBoard::Snapshot& snapshot,
                                           const BoardPerform& perform) {
    const std::map<int, int> channels = pinout.inputChannelsByPin();
    for (const auto& [pin, level] : result.diStates) {
        const auto channel = lookup(channels, pin);
        if (!channel) {
            continue;
        }
        // Inverts the level for active-low pins: a button pulling the pin to ground gives a low
        // level and writes true. The cast is exact because the lookup above already found the pin
        // as an int.
        const bool value = level != pinout.activeLowInputs.contains(static_cast<int>(pin));
        const auto last = lastPlcDigitalInputs.find(pin);
        // A write is skipped only when both the last written value and the snapshot agree, so an
        // input changed by something else is set again.
        if (last != lastPlcDigitalInputs.end() && last->second == value &&
            entry(snapshot.di, *channel) == value) {
            continue;
        }
        lastPlcDigitalInputs[pin] = value;
        perform([ch = *channel, value](Simulator& sim) { sim.setDigitalInput(ch, value); });
    }
}

} // namespace tarvik
