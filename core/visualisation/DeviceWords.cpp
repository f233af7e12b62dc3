/*
 * Converts between word pairs and numbers by reinterpreting 32-bit patterns; swapped word order is
 * left to the caller.
 */
#include "visualisation/DeviceWords.h"

#include "visualisation/OrvaneRounding.h"

#include <bit>

namespace tarvik {

double deviceWordValue(std::uint16_t high, std::uint16_t low, OrvaneDeviceType type) {
    // 0x3F80 and 0x0000 form 0x3F800000, which is 1.0 as a float but 1065353216 as an integer.
    const std::uint32_t pattern = (std::uint32_t{high} << 16) | low;
    if (type == OrvaneDeviceType::floating) {
        return std::bit_cast<float>(pattern);
    }
    return std::bit_cast<std::int32_t>(pattern);
}

std::uint32_t deviceWordPattern(OrvaneDeviceType type, double value) {
    if (type == OrvaneDeviceType::floating) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(value));
    }
    return std::bit_cast<std::uint32_t>(roundedInto<std::int32_t>(value));
}

} // namespace tarvik
