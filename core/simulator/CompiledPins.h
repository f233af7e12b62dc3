#pragma once

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledBlock.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tarvik {

/// The data inputs and outputs of a compiled block, with the members of BlockContext that
/// the data-input behaviours use, so that one template body serves both. A kernel for a known
/// data input count gives it as `knownCount`, which lets the behaviour's loops unroll.
template <int knownCount = -1> class CompiledPins {
public:
    /// A data input as BlockContext::Pin has it, its state read in place.
    struct Pin {
        const PinState& state;
        bool inverted;

        bool markedTruth() const { return state.value.isTrue(inverted); }
    };

    explicit CompiledPins(const CompiledBlock& block) : m_block(block) {}

    int dataInputCount() const {
        if constexpr (knownCount >= 0) {
            return knownCount;
        } else {
            return m_block.operandCount;
        }
    }
    /// Data input k, 0 <= k < dataInputCount().
    Pin dataInput(int k) const {
        const CompiledOperand& operand = m_block.operands[k];
        return {*operand.state, operand.inverted};
    }

    int outputCount() const { return m_block.outputCount; }
    /// Output n becomes (value, error); an index outside the outputs is ignored.
    void setOutput(int n, const SimValue& value, std::uint8_t error = 0) const {
        if (n >= 0 && n < m_block.outputCount) {
            m_block.outputs[n] = {value, error};
        }
    }
    /// Output n becomes the zero of its type with the error code.
    void fail(int n, std::uint8_t error) const {
        if (n >= 0 && n < m_block.outputCount) {
            m_block.outputs[n] = {SimValue::zero(m_block.outputTypes[n]), error};
        }
    }

private:
    const CompiledBlock& m_block;
};

/// Runs `Logic` on a compiled block.
template <typename Logic, int knownCount> void runKernel(const CompiledBlock& block) {
    CompiledPins<knownCount> pins(block);
    Logic::run(pins);
}

/// Registers a behaviour that reads only its data inputs and writes only its outputs, written
/// once as `Logic::run(pins)`: it runs through a BlockContext, and through CompiledPins
/// wherever the simulator can compile the block.
template <typename Logic>
void addCompilable(BehaviourRegistry& registry, std::initializer_list<std::string_view> names) {
    registry.add(
        names, [](BlockContext& context) { Logic::run(context); },
        Kernels{runKernel<Logic, -1>, runKernel<Logic, 2>});
}

} // namespace tarvik
