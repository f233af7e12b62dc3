#pragma once

#include "breadboard/BreadboardHole.h"
#include "breadboard/ComponentKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One part on the breadboard with its holes and settings; results are keyed by its id.
struct PlacedComponent {
    /// Upper-case UUID text.
    std::string id;
    ComponentKind kind = ComponentKind::resistor;
    BreadboardHole pin1;
    BreadboardHole pin2;
    std::optional<BreadboardHole> pin3;
    std::optional<BreadboardHole> pin4;
    std::int64_t resistanceIndex = 2;
    std::int64_t capacitanceIndex = 0;
    LedColor ledColor = LedColor::red;
    ButtonMode buttonMode = ButtonMode::momentary;
    bool isPressed = false;
    bool isTransistorOn = false;
    double temperatureCelsius = 25.0;
    JumperColor wireColor = JumperColor::blue;
    /// Wiper of a potentiometer, 0 at pin 1 to 1 at pin 3.
    std::optional<double> position;
    std::optional<double> lux;
    /// Relative humidity in per cent.
    std::optional<double> humidity;
    /// Obstacle distance in centimetres.
    std::optional<double> distance;

    bool operator==(const PlacedComponent&) const = default;

    /// A part with those holes and every setting at its default.
    static PlacedComponent make(std::string id, ComponentKind kind, BreadboardHole pin1,
                                BreadboardHole pin2,
                                std::optional<BreadboardHole> pin3 = std::nullopt);
    /// A four-pin module with a fresh id in one row from the hole on; none for other kinds,
    /// rail holes and holes too far right for four pins.
    static std::optional<PlacedComponent> module(ComponentKind kind, const BreadboardHole& at);

    /// The occupied holes in pin order.
    std::vector<BreadboardHole> holes() const;
    double effectivePosition() const { return position.value_or(0.5); }
    double effectiveLux() const { return lux.value_or(300); }
    double effectiveHumidity() const { return humidity.value_or(45); }
    double effectiveDistance() const { return distance.value_or(100); }
};

} // namespace tarvik
