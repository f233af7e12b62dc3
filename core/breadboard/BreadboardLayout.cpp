/*
 * Converts a breadboard layout to JSON text and back. Writing runs from jsonText through a list
 * writer to one writer per record; reading runs the other way, from a project's bytes through
 * fromJson to one reader per record. The record code signals trouble by throwing, and jsonText and
 * fromJson turn those exceptions into an empty optional, so a caller gets a whole layout or none.
 * normalised stands apart: neither direction calls it, so a caller that wants the stored form
 * applies it before writing.
 */
#include "breadboard/BreadboardLayout.h"

#include "breadboard/BreadboardJson.h"
#include "project/QvnProject.h"

namespace tarvik {

namespace BreadboardLayoutJson {

using nlohmann::json;

json write(const RcCircuit& circuit) {
    json out = {{"id", circuit.id},
                {"capacitor", circuit.capacitor},
                {"resistor", circuit.resistor},
                {"charge", circuit.charge}};
    const std::pair<const char*, const std::optional<std::int64_t>*> optionals[] = {
        {"discharge", &circuit.discharge},
        {"measure", &circuit.measure},
        {"digital", &circuit.digital}};
    // An empty field writes no key, and that missing key is what reads back as none. A circuit
    // with only discharge set, say to 12, gets five keys: the four fixed ones and "discharge".
    for (const auto& [key, value] : optionals) {
        if (*value) {
            out[key] = **value;
        }
    }
    return out;
}

RcCircuit readCircuit(const json& value) {
    RcCircuit circuit;
    circuit.id = BreadboardJson::uuid(BreadboardJson::required(value, "id"));
    circuit.capacitor = BreadboardJson::integer(BreadboardJson::required(value, "capacitor"));
    circuit.resistor = BreadboardJson::integer(BreadboardJson::required(value, "resistor"));
    circuit.charge = BreadboardJson::integer(BreadboardJson::required(value, "charge"));
    // A stored circuit without "measure" measures nothing, unlike a new one.
    const std::pair<const char*, std::optional<std::int64_t>*> optionals[] = {
        {"discharge", &circuit.discharge},
        {"measure", &circuit.measure},
        {"digital", &circuit.digital}};
    for (const auto& [key, field] : optionals) {
        // Both outcomes are assigned, so a default that RcCircuit starts with is overwritten by
        // none when the key is missing.
        const json* stored = BreadboardJson::optional(value, key);
        *field = stored ? std::optional(BreadboardJson::integer(*stored)) : std::nullopt;
    }
    return circuit;
}

template <typename T> json writeAll(const std::vector<T>& records, json (*one)(const T&)) {
    // Starts as an array so that an empty list is written as [] and not as null, which a default
    // json value would give.
    json out = json::array();
    for (const T& record : records) {
        out.push_back(one(record));
    }
    return out;
}

// Keeps the order of the array. An exception from one record ends the loop, so a single unreadable
// record loses the whole list.
template <typename T> std::vector<T> readAll(const json& value, T (*one)(const json&)) {
    std::vector<T> records;
    for (const json& record : BreadboardJson::array(value)) {
        records.push_back(one(record));
    }
    return records;
}

json writeComponents(const std::vector<PlacedComponent>& parts) {
    // The explicit type argument fixes the type of the function pointer, which selects the write
    // that takes this kind of record.
    return writeAll<PlacedComponent>(parts, BreadboardJson::write);
}
json writeCables(const std::vector<PlcCable>& cables) {
    return writeAll<PlcCable>(cables, BreadboardJson::write);
}
json writeCircuits(const std::vector<RcCircuit>& circuits) {
    return writeAll<RcCircuit>(circuits, write);
}
std::vector<PlacedComponent> readComponents(const json& value) {
    return readAll<PlacedComponent>(value, BreadboardJson::readComponent);
}
std::vector<PlcCable> readCables(const json& value) {
    return readAll<PlcCable>(value, BreadboardJson::readCable);
}
std::vector<RcCircuit> readCircuits(const json& value) {
    return readAll<RcCircuit>(value, readCircuit);
}

} // namespace BreadboardLayoutJson

std::optional<std::string> BreadboardLayout::jsonText() const {
    try {
        const nlohmann::json document = {
            {"components", BreadboardLayoutJson::writeComponents(components)},
            {"cables", BreadboardLayoutJson::writeCables(cables)},
            {"supplyIndex", supplyIndex},
            {"scale", scale},
            {"circuits", BreadboardLayoutJson::writeCircuits(circuits)}};
        // nlohmann keeps object keys in a byte-sorted map, so the text comes out sorted.
        return document.dump();
    } catch (const BreadboardEncodeError&) {
        return std::nullopt;
    }
}

std::optional<BreadboardLayout> BreadboardLayout::fromJson(std::string_view text) {
    // With exceptions switched off, malformed text gives a discarded value, which has to be tested
    // before a key is looked up.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    try {
        BreadboardLayout layout;
        layout.components =
            BreadboardLayoutJson::readComponents(BreadboardJson::required(document, "components"));
        layout.cables =
            BreadboardLayoutJson::readCables(BreadboardJson::required(document, "cables"));
        layout.supplyIndex =
            BreadboardJson::integer(BreadboardJson::required(document, "supplyIndex"));
        layout.scale = BreadboardJson::integer(BreadboardJson::required(document, "scale"));
        layout.circuits =
            BreadboardLayoutJson::readCircuits(BreadboardJson::required(document, "circuits"));
        return layout;
    } catch (const BreadboardFormatError&) {
        return std::nullopt;
    }
}

std::optional<BreadboardLayout> BreadboardLayout::read(const QvnProject& project) {
    const auto bytes = project.breadboardDocument();
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    // The view borrows the bytes with an explicit length, so no terminator is needed; bytes stays
    // alive until fromJson has returned.
    return fromJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

BreadboardLayout BreadboardLayout::normalised() const {
    BreadboardLayout stored = *this;
    for (PlacedComponent& part : stored.components) {
        part.isTransistorOn = false;
        // Only a momentary button is released. A pressed button of another mode stays pressed in
        // the copy, while the transistor flag above is cleared on every part whatever its kind.
        if (part.buttonMode == ButtonMode::momentary) {
            part.isPressed = false;
        }
    }
    return stored;
}

} // namespace tarvik
