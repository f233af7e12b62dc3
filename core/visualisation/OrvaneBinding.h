#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// The address of one live value: an output of a block of the project's program, or of a
/// further station's program when a station is named. An absent station differs from "".
struct OrvaneBinding {
    std::int64_t moduleID = 0;
    int pin = 0;
    std::optional<std::string> station;

    OrvaneBinding() = default;
    OrvaneBinding(std::int64_t moduleID, int pin, std::optional<std::string> station = std::nullopt)
        : moduleID(moduleID), pin(pin), station(std::move(station)) {}

    /// The binding a block pin key ("12.0", "Hala:12.0") names; none for any other key.
    static std::optional<OrvaneBinding> fromKey(std::string_view key);
    /// The key of the binding: station and ":" when there is one, module ".", pin.
    std::string key() const;

    /// Reads {"module", "pin", "station"}: module and pin must be integral numbers (a pin beyond
    /// the int range saturates); the station counts only when it is a text.
    static std::optional<OrvaneBinding> fromJson(const nlohmann::json& value);
    /// {"module", "pin"} and "station" only when there is one.
    nlohmann::json toJson() const;

    /// A pin index read as 64 bits, saturated to the int range of pins.
    static int clampedPin(std::int64_t value);

    /// The same binding without its station.
    OrvaneBinding withoutStation() const { return {moduleID, pin}; }

    bool operator==(const OrvaneBinding&) const = default;
};

/// Hashes all three fields, so bindings differing only in their station hash apart.
struct OrvaneBindingHash {
    std::size_t operator()(const OrvaneBinding& binding) const;
};

} // namespace tarvik
