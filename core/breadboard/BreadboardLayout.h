#pragma once

#include "breadboard/PlacedComponent.h"
#include "breadboard/PlcCable.h"
#include "breadboard/RcCircuit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class QvnProject;

/// The stored form of one breadboard: parts, cables from board pins, the bench supply, the
/// analog scale and the RC circuits. Projects keep it as compact JSON with sorted keys in their
/// TARVIK_BREADBOARD item.
struct BreadboardLayout {
    std::vector<PlacedComponent> components;
    std::vector<PlcCable> cables;
    std::int64_t supplyIndex = 0;
    std::int64_t scale = 0;
    std::vector<RcCircuit> circuits;

    bool operator==(const BreadboardLayout&) const = default;

    /// The text the project stores: compact, keys sorted by their bytes, UTF-8 as it is; none
    /// when a real of the layout is not finite, which JSON cannot carry.
    std::optional<std::string> jsonText() const;
    /// None unless the text is an object with all five keys whose records all read.
    static std::optional<BreadboardLayout> fromJson(std::string_view text);
    /// The layout of the project's first TARVIK_BREADBOARD item; none without one, without
    /// its text or when the text does not decode.
    static std::optional<BreadboardLayout> read(const QvnProject& project);

    /// As stored: no transistor switched on and no momentary button held.
    BreadboardLayout normalised() const;
};

/// The JSON of the layout's record lists; the writers throw BreadboardEncodeError, the readers
/// BreadboardFormatError.
namespace BreadboardLayoutJson {

nlohmann::json write(const RcCircuit& circuit);
RcCircuit readCircuit(const nlohmann::json& value);
nlohmann::json writeComponents(const std::vector<PlacedComponent>& parts);
nlohmann::json writeCables(const std::vector<PlcCable>& cables);
nlohmann::json writeCircuits(const std::vector<RcCircuit>& circuits);
std::vector<PlacedComponent> readComponents(const nlohmann::json& value);
std::vector<PlcCable> readCables(const nlohmann::json& value);
std::vector<RcCircuit> readCircuits(const nlohmann::json& value);

} // namespace BreadboardLayoutJson

} // namespace tarvik
