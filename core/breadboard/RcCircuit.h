#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

/// A capacitor charged (and perhaps discharged) through a resistor by the board's digital
/// outputs, whose voltage goes to an analog and perhaps a digital input. Not drawn on the
/// breadboard; its live voltage is kept by the breadboard model under its id.
struct RcCircuit {
    /// Upper-case UUID text.
    std::string id;
    /// Index into the capacitor table.
    std::int64_t capacitor = 1;
    /// Index into the resistor table.
    std::int64_t resistor = 2;
    /// The digital output that charges the capacitor.
    std::int64_t charge = 0;
    /// The digital output that discharges it while on.
    std::optional<std::int64_t> discharge;
    /// The analog input that reads its voltage.
    std::optional<std::int64_t> measure = 3;
    /// The digital input that reads its voltage as a level.
    std::optional<std::int64_t> digital;

    bool operator==(const RcCircuit&) const = default;

    /// A circuit with a fresh id and the defaults.
    static RcCircuit make();

    /// The time constant in seconds, R × C; 1 s when an index is outside its table.
    double tau() const;
    /// "4,70 s" from one second on, "5 ms" below.
    static std::string durationText(double seconds);
};

} // namespace tarvik
