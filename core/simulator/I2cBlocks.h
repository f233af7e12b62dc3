#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The I2C bus blocks. The simulator has no devices on the bus: every transfer succeeds and
/// reads zeros, which the user overrides on the read blocks' outputs to enter a reading.
namespace tarvik::I2cBlocks {

/// Adds "I2CConfig", "I2CWrite", "I2CWriteN", "I2CRead" and "I2CReadN".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::I2cBlocks
