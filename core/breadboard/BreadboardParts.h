#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

/// The fixed catalogue values of the breadboard. Layouts store indices into these lists, so
/// their order is part of the stored format: entries are only ever appended.
namespace BreadboardParts {

/// (label, ohms); a new resistor takes index 2.
const std::vector<std::pair<std::string, double>>& resistors();
/// (label, farads); a new capacitor takes index 0.
const std::vector<std::pair<std::string, double>>& capacitors();
/// Bench-supply voltages offered for the rails on 5 V boards.
const std::vector<double>& supplyVoltages();
/// Names of the scales in which an analog input reports a voltage.
const std::vector<std::string>& analogScales();
/// A level at or above this many volts is high.
inline constexpr double digitalThreshold = 2.5;

/// The table value at the index, none outside the table.
const double* resistance(std::int64_t index);
const double* capacitance(std::int64_t index);

/// The photoresistor's resistance at a light level in lux.
double photoresistorOhms(double lux);

} // namespace BreadboardParts

} // namespace tarvik
