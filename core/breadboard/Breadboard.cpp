/*
 * Holds the state of one breadboard, tells listeners about changes and can keep the layout in a
 * SettingsStore. setCircuit and changeCircuit update m_circuit, notify the listeners and then call
 * layoutChanged, which saves a changed layout and reports it through onLayoutChange. The RC
 * circuits are a separate list with its own path through setCircuits and circuitsChanged. While
 * m_loading is set, listeners still hear of changes, but nothing is saved or reported. The
 * selection, the pending pins and the hovered hole are not among the saved values.
 */
#include "breadboard/Breadboard.h"

#include "breadboard/BreadboardJson.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <limits>

namespace tarvik {

namespace {

constexpr const char* circuitsKey = "breadboardCircuits";
constexpr const char* componentsKey = "breadboardComponents";
constexpr const char* cablesKey = "breadboardCables";
constexpr const char* supplyKey = "breadboardSupply";
constexpr const char* scaleKey = "breadboardScale";

/// A stored JSON array read with its reader; an empty list when missing or damaged.
template <typename T>
std::vector<T> readStored(const SettingsStore& store, const char* key,
                          std::vector<T> (*reader)(const nlohmann::json&)) {
    const std::optional<std::string> text = store.stringValue(key);
    if (!text) {
        return {};
    }
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // refusing it is left to the reader.
    const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    try {
        return reader(value);
    } catch (const BreadboardFormatError&) {
        return {};
    }
}

} // namespace

Breadboard::Breadboard(const std::optional<BreadboardLayout>& layout) {
    if (layout) {
        apply(*layout);
    }
}

Breadboard::Breadboard(Persistent, SettingsStore& store) : m_persists(true), m_store(&store) {
    // The RC circuits must be in place before setCircuit below, because that call can reach
    // save(), which writes them too. In the other order an empty list could replace the stored
    // one.
    m_circuits = readStored<RcCircuit>(store, circuitsKey, BreadboardLayoutJson::readCircuits);
    BreadboardCircuit stored;
    stored.supplyIndex = store.integerValue(supplyKey);
    stored.scale = store.integerValue(scaleKey);
    stored.components =
        readStored<PlacedComponent>(store, componentsKey, BreadboardLayoutJson::readComponents);
    stored.cables = readStored<PlcCable>(store, cablesKey, BreadboardLayoutJson::readCables);
    setCircuit(std::move(stored));
}

std::shared_ptr<Breadboard> Breadboard::persistent(SettingsStore& store) {
    return std::shared_ptr<Breadboard>(new Breadboard(Persistent{}, store));
}

std::shared_ptr<Breadboard> Breadboard::shared() {
    static const std::shared_ptr<Breadboard> board = persistent(SettingsStore::shared());
    return board;
}

// Handles count upwards and are not given out again, so removing an old handle late cannot hit a
// newer listener.
int Breadboard::addListener(Listener listener) {
    const int handle = m_nextListener++;
    m_listeners.emplace(handle, std::move(listener));
    return handle;
}

void Breadboard::removeListener(int handle) {
    m_listeners.erase(handle);
}

void Breadboard::notify(Field field) const {
    // A listener may add or remove listeners while it is told.
    const auto listeners = m_listeners;
    // Going through the copy means that a listener removed during this round may still be called
    // in it, and one added now waits for the next notification.
    for (const auto& [handle, listener] : listeners) {
        listener(field);
    }
}

// Compares the earlier circuit with the current m_circuit, so it has to run after the change.
// Differences that hasSameLayout disregards reach the listeners but are not saved.
void Breadboard::layoutChanged(const BreadboardCircuit& before) {
    if (before.hasSameLayout(m_circuit) || m_loading) {
        return;
    }
    save();
    if (onLayoutChange) {
        onLayoutChange();
    }
}

void Breadboard::setCircuit(BreadboardCircuit circuit) {
    // An equal circuit ends here without a notification. changeCircuit has no such test and
    // notifies even when the change left everything as it was.
    if (circuit == m_circuit) {
        return;
    }
    // The new circuit is in place before anyone is told, so a listener that reads the board
    // already sees it.
    const BreadboardCircuit before = std::exchange(m_circuit, std::move(circuit));
    notify(Field::circuit);
    layoutChanged(before);
}

// The function edits m_circuit in place; the copy taken first is what layoutChanged needs to tell
// whether the layout differs.
void Breadboard::changeCircuit(const std::function<void(BreadboardCircuit&)>& change) {
    const BreadboardCircuit before = m_circuit;
    change(m_circuit);
    notify(Field::circuit);
    layoutChanged(before);
}

// Unlike layoutChanged this has no earlier state to compare with, so each call outside a load
// saves and reports.
void Breadboard::circuitsChanged() {
    if (m_loading) {
        return;
    }
    save();
    if (onLayoutChange) {
        onLayoutChange();
    }
}

void Breadboard::setActiveTool(std::optional<ComponentKind> tool) {
    assign(m_activeTool, tool, Field::activeTool);
}
void Breadboard::setPendingPin1(std::optional<BreadboardHole> hole) {
    assign(m_pendingPin1, std::move(hole), Field::pendingPin1);
}
void Breadboard::setPendingPin2(std::optional<BreadboardHole> hole) {
    assign(m_pendingPin2, std::move(hole), Field::pendingPin2);
}
void Breadboard::setPendingPlcPin(std::optional<PlcPinSource> source) {
    assign(m_pendingPlcPin, source, Field::pendingPlcPin);
}
void Breadboard::setSelectedComponentID(std::optional<std::string> id) {
    assign(m_selectedComponentID, std::move(id), Field::selectedComponentID);
}
void Breadboard::setSelectedCableID(std::optional<std::string> id) {
    assign(m_selectedCableID, std::move(id), Field::selectedCableID);
}
void Breadboard::setHoveredHole(std::optional<BreadboardHole> hole) {
    assign(m_hoveredHole, std::move(hole), Field::hoveredHole);
}

void Breadboard::setCircuits(std::vector<RcCircuit> circuits) {
    // Listeners hear only of a real difference, while circuitsChanged below runs in either case.
    if (circuits != m_circuits) {
        m_circuits = std::move(circuits);
        notify(Field::circuits);
    }
    circuitsChanged();
}

void Breadboard::setComponents(std::vector<PlacedComponent> components) {
    changeCircuit([&](BreadboardCircuit& c) { c.components = std::move(components); });
}
void Breadboard::setCables(std::vector<PlcCable> cables) {
    changeCircuit([&](BreadboardCircuit& c) { c.cables = std::move(cables); });
}
void Breadboard::setSupplyIndex(std::int64_t index) {
    changeCircuit([&](BreadboardCircuit& c) { c.supplyIndex = index; });
}
void Breadboard::setScale(std::int64_t scale) {
    changeCircuit([&](BreadboardCircuit& c) { c.scale = scale; });
}
void Breadboard::setBraxo(bool braxo) {
    changeCircuit([&](BreadboardCircuit& c) { c.braxo = braxo; });
}

int Breadboard::scale() const {
    // The circuit keeps the scale in 64 bits. A value outside the range of int is held at its
    // limit, so with a 32-bit int 5000000000 gives 2147483647 and does not wrap.
    return static_cast<int>(std::clamp<std::int64_t>(
        m_circuit.scale, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

BreadboardLayout Breadboard::layout() const {
    // The values are matched to the members of BreadboardLayout by position. The supply index and
    // the scale are both integers, so swapping them would still compile.
    return BreadboardLayout{m_circuit.components, m_circuit.cables, m_circuit.supplyIndex,
                            m_circuit.scale, m_circuits}
        .normalised();
}

void Breadboard::apply(const BreadboardLayout& layout) {
    // Set for the whole exchange, because changeCircuit and setCircuits would otherwise save and
    // report a half-applied layout. It is cleared only after the last step.
    m_loading = true;
    changeCircuit([&](BreadboardCircuit& c) {
        c.components = layout.components;
        c.cables = layout.cables;
        c.supplyIndex = layout.supplyIndex;
        c.scale = layout.scale;
    });
    setCircuits(layout.circuits);
    // The voltages are keyed by the ids of the previous contents, so they are dropped along with
    // the selection.
    assign(m_volts, {}, Field::volts);
    resetSelection();
    m_loading = false;
}

void Breadboard::save() {
    if (!m_persists || m_store == nullptr) {
        return;
    }
    // An array that cannot be encoded keeps its stored value; the others are still written.
    std::vector<std::pair<std::string, SettingValue>> values;
    // The encoding runs inside the try, so a list that fails adds no entry at all and the lambda
    // moves on. Other exceptions still leave save().
    const auto add = [&](const char* key, const auto& write) {
        try {
            values.emplace_back(key, write().dump());
        } catch (const BreadboardEncodeError&) {
        }
    };
    add(circuitsKey, [&] { return BreadboardLayoutJson::writeCircuits(m_circuits); });
    add(componentsKey, [&] { return BreadboardLayoutJson::writeComponents(m_circuit.components); });
    add(cablesKey, [&] { return BreadboardLayoutJson::writeCables(m_circuit.cables); });
    values.emplace_back(supplyKey, m_circuit.supplyIndex);
    values.emplace_back(scaleKey, m_circuit.scale);
    // All entries go to the store in a single call, after the encoding is finished. The circuit's
    // braxo value is not among them, just as layout() leaves it out.
    m_store->setAll(std::move(values));
}

// Clears the selection, the tool and the pending pins one setter at a time; the hovered hole stays
// as it is.
void Breadboard::resetSelection() {
    setSelectedComponentID(std::nullopt);
    setSelectedCableID(std::nullopt);
    setActiveTool(std::nullopt);
    setPendingPin1(std::nullopt);
    setPendingPin2(std::nullopt);
    setPendingPlcPin(std::nullopt);
}

bool Breadboard::isAnalogInputWired(int input) const {
    // An input counts as wired when an RC circuit measures on it, even if no part of m_circuit is
    // connected to it.
    const bool measured = std::any_of(m_circuits.begin(), m_circuits.end(),
                                      [&](const RcCircuit& rc) { return rc.measure == input; });
    return measured || m_circuit.isAnalogInputWired(input);
}

void Breadboard::removeComponent(const std::string& id) {
    edit(&BreadboardCircuit::removeComponent, id);
    // Checked after the removal, so the selection does not keep the id of a component that is
    // gone. Another selected component stays selected.
    if (m_selectedComponentID == id) {
        setSelectedComponentID(std::nullopt);
    }
}

void Breadboard::removeCable(const std::string& id) {
    edit(&BreadboardCircuit::removeCable, id);
    if (m_selectedCableID == id) {
        setSelectedCableID(std::nullopt);
    }
}

void Breadboard::discharge(const std::string& id) {
    // Works on a copy so that the new map can be handed to assign as one change. An id without an
    // entry gets one with 0, and the same id then goes to the circuit's own discharge.
    std::map<std::string, double> volts = m_volts;
    volts[id] = 0;
    assign(m_volts, std::move(volts), Field::volts);
    edit(&BreadboardCircuit::discharge, id);
}

void Breadboard::loadSample(void (BreadboardCircuit::*loader)()) {
    // The loader is a member of BreadboardCircuit, so it cannot reach the separate list of RC
    // circuits. The selection is cleared afterwards because its ids may belong to the previous
    // circuit.
    edit(loader);
    resetSelection();
}

} // namespace tarvik
