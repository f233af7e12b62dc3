#pragma once

#include "visualisation/OrvaneDeviceType.h"

#include <cstdint>

namespace tarvik {

/// Two 16-bit words (high word first) as one 32-bit value: an IEEE 754 single for float, a
/// signed 32-bit integer for every other type.
double deviceWordValue(std::uint16_t high, std::uint16_t low, OrvaneDeviceType type);
/// The 32-bit pattern of a value: the single-precision bits for float, else the value rounded
/// (halves away from zero) and clamped to 32 bits, in two's complement.
std::uint32_t deviceWordPattern(OrvaneDeviceType type, double value);

} // namespace tarvik
