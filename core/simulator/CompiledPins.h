#pragma once

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CellContext.h"
#include "simulator/CompiledBlock.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarvik {

/// The pins, memory and outputs of a compiled block, with the members of BlockContext (and of
/// CellContext) that the compilable behaviours use, so that one template body serves both. A
/// kernel for a known data input count gives it as `knownCount`, which lets the behaviour's
/// loops unroll; a kernel for a block whose data inputs are settled (SettledKernels) gives
/// their type as `settled`.
template <int knownCount = -1, PinDataType settled = PinDataType::any> class CompiledPins {
public:
    static constexpr bool isSettled = settled != PinDataType::any;

    /// What a settled data input holds: its value, known to be of the settled type, and no
    /// error. Both are known when the kernel is compiled, so the behaviour's type and error
    /// checks fold away.
    struct SettledState {
        SimValue value;
        static constexpr std::uint8_t error = 0;
    };

    /// A data input as BlockContext::Pin has it, its state read in place (or settled).
    struct Pin {
        std::conditional_t<isSettled, SettledState, const PinState&> state;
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
        if constexpr (isSettled) {
            return {SettledState{operand.state->value.template known<settled>()}, operand.inverted};
        } else {
            return {*operand.state, operand.inverted};
        }
    }

    /// The pin under the slot's label, as BlockContext::pin has it: none when the block lacks
    /// it. The slot is one of the labels the behaviour was registered with.
    std::optional<Pin> pin(int slot) const {
        static_assert(!isSettled, "only data inputs are settled");
        const CompiledOperand& operand = m_block.operands[m_block.operandCount + slot];
        if (operand.state == nullptr) {
            return std::nullopt;
        }
        return Pin{*operand.state, operand.inverted};
    }
    std::uint32_t settings() const { return m_block.settings; }

    /// Cell `cell` of the behaviour's memory, 0 <= cell < Kernels::cells.
    std::int64_t state(int cell) const { return m_block.cells[cell]; }
    void setState(int cell, std::int64_t value) const { m_block.cells[cell] = value; }
    /// True once per false-to-true change of `current`, remembered in the cell.
    bool risingEdge(bool current, int cell) const {
        const bool rising = current && state(cell) == 0;
        setState(cell, current ? 1 : 0);
        return rising;
    }

    int outputCount() const { return m_block.outputCount; }
    /// Output n becomes (value, error); an index outside the outputs is ignored.
    void setOutput(int n, const SimValue& value, std::uint8_t error = 0) const {
        // A settled block has its first output, which holds a value of this type and no error
        // before the write already.
        if (isSettled && n == 0) {
            m_block.outputs[0].value.takePayload(value);
            if (error != 0) {
                m_block.outputs[0].error = error;
            }
        } else if (n >= 0 && n < m_block.outputCount) {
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
template <typename Logic, int knownCount, PinDataType settled = PinDataType::any>
void runKernel(const CompiledBlock& block) {
    CompiledPins<knownCount, settled> pins(block);
    Logic::run(pins);
}

/// Runs `Logic` on a settled block, then the next block of its run. The call of the next
/// block's form comes last, so that the compiler makes it a jump.
template <typename Logic, int knownCount, PinDataType settled>
void runOnward(const CompiledBlock& block) {
    runKernel<Logic, knownCount, settled>(block);
    const CompiledBlock& next = (&block)[1];
    next.kernel(next);
}

/// A behaviour that gives `Logic::inputType` and `Logic::outputType` promises what
/// SettledKernels describes: it reads its data inputs as that input type, gives its first
/// output that output type and raises no error of its own.
template <typename Logic>
concept Settleable = requires {
    { Logic::inputType } -> std::convertible_to<PinDataType>;
    { Logic::outputType } -> std::convertible_to<PinDataType>;
};

/// The settled forms of `Logic`, none when it makes no such promise.
template <typename Logic> constexpr SettledKernels settledKernels() {
    if constexpr (Settleable<Logic>) {
        constexpr PinDataType input = Logic::inputType;
        return {runKernel<Logic, -1, input>,
                runKernel<Logic, 2, input>,
                runOnward<Logic, -1, input>,
                runOnward<Logic, 2, input>,
                input,
                Logic::outputType};
    } else {
        return {};
    }
}

/// Registers a behaviour that reads only its data inputs and writes only its outputs, written
/// once as `Logic::run(pins)`: it runs through a BlockContext, and through CompiledPins
/// wherever the simulator can compile the block.
template <typename Logic>
void addCompilable(BehaviourRegistry& registry, std::initializer_list<std::string_view> names) {
    registry.add(
        names, [](BlockContext& context) { Logic::run(context); },
        Kernels{runKernel<Logic, -1>, runKernel<Logic, 2>, settledKernels<Logic>()});
}

/// Registers a behaviour that reads its pins by label, keeps a fixed few numbers and writes only
/// its outputs, written once as `Logic::run(pins)` over `Logic::labels` (the pin slots) and
/// `Logic::cellKeys` (the cells): it runs through a CellContext, and through CompiledPins
/// wherever the simulator can compile the block.
template <typename Logic>
void addStateful(BehaviourRegistry& registry, std::initializer_list<std::string_view> names,
                 BehaviourRegistry::SettingsReader settings = nullptr) {
    static_assert(Logic::cellKeys.size() <= 255);
    registry.add(names,
                 BehaviourRegistry::Entry{
                     [](BlockContext& context) {
                         CellContext cells(context, Logic::cellKeys);
                         Logic::run(cells);
                     },
                     std::vector<std::string>(Logic::labels.begin(), Logic::labels.end()), settings,
                     Kernels{.anyInputs = runKernel<Logic, -1>,
                             .twoInputs = nullptr,
                             .settled = {},
                             .cells = static_cast<std::uint8_t>(Logic::cellKeys.size())}});
}

} // namespace tarvik
