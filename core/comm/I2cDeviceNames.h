#pragma once

#include <optional>
#include <string>

namespace tarvik {

/// Names of the common I2C modules by their seven-bit bus address, for the bus scan.
namespace I2cDeviceNames {

/// The Czech description of the modules that use `address`, none for an unknown address.
std::optional<std::string> name(int address);
/// The address as "0x3C (60)".
std::string format(int address);

} // namespace I2cDeviceNames
} // namespace tarvik
