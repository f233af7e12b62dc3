#include "simulator/I2cBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <cstdint>

namespace tarvik::I2cBlocks {

namespace {

const SimValue zero{std::int16_t{0}};
const SimValue ok{true};

void configureOrWrite(BlockContext& context) {
    context.setOutput(0, ok);
}

/// Output 0 is the error count of the transfer.
void writeBytes(BlockContext& context) {
    context.setOutput(0, zero);
    context.setOutput(1, ok);
}

// The read blocks go through setOutputs, so a value the user forced stands as the reading.

void readRegister(BlockContext& context) {
    context.setOutputs({zero, ok});
}

/// Eight bytes, the error count and the success flag.
void readBytes(BlockContext& context) {
    context.setOutputs({zero, zero, zero, zero, zero, zero, zero, zero, zero, ok});
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"I2CConfig", "I2CWrite"}, configureOrWrite);
    registry.add({"I2CWriteN"}, writeBytes);
    registry.add({"I2CRead"}, readRegister);
    registry.add({"I2CReadN"}, readBytes);
}

} // namespace tarvik::I2cBlocks
