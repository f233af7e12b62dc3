#pragma once

#include "simulator/PinState.h"
#include "simulator/SimModule.h"
#include "simulator/SimValue.h"
#include "simulator/Simulator.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace tarvik {

/// The first non-zero error code among pins already read (each named pin read once however
/// often the behaviour looks at it), in the order given; absent pins are skipped; 0 when there
/// is none. For the pins of a BlockContext and of a compiled block alike.
template <typename... Pins> std::uint8_t firstPinError(const Pins&... pins) {
    std::uint8_t error = 0;
    // Left to right, stopping at the first error.
    static_cast<void>(
        ((pins && pins->state.error != 0 && (error = pins->state.error, true)) || ...));
    return error;
}

/// What a behaviour gets for one run of one block: typed pin reads, output writes and the
/// block's private memory. Made afresh for every call.
///
/// Named pins are addressed by their slot: the position of their label in the list the
/// behaviour was registered with. Data inputs are the inputs without a leading "En".
///
/// Every block runs through here on every tick, so the pin reads and output writes are
/// defined in this header, where the behaviours inline them.
class BlockContext {
public:
    /// A pin's state with its inverted mark; the mark is never applied here.
    struct Pin {
        PinState state;
        bool inverted = false;

        /// The read with inversion: the truth of the value exclusive-or the mark.
        bool markedTruth() const { return state.value.isTrue(inverted); }
    };

    BlockContext(SimModule& block, Simulator& sim)
        : m_block(block), m_sim(sim), m_memory(sim.memory().get()) {}

    SimModule& block() const { return m_block; }
    Simulator& sim() const { return m_sim; }
    /// What the behaviour's settings reader took from the block's element when the simulator
    /// was built (0 when the behaviour has none).
    std::uint32_t settings() const { return m_block.settings; }

    // ---- Named pins ----

    /// The pin under the slot's label; none when the block has no such input or parameter.
    std::optional<Pin> pin(int slot) const {
        const SimInput* input = namedInput(slot);
        if (input == nullptr) {
            return std::nullopt;
        }
        return Pin{input->value(m_memory), input->inverted};
    }
    /// The typed reads of a named pin: an absent pin reads false or 0; error codes are not
    /// looked at.
    bool readBool(int slot) const { return named(slot).isTrue(); }
    /// The bool read with inversion, for the pins whose block honours the mark.
    bool readMarkedBool(int slot) const {
        const SimInput* input = namedInput(slot);
        return input != nullptr && input->value(m_memory).value.isTrue(input->inverted);
    }
    std::int16_t readInt16(int slot) const { return named(slot).intValue(); }
    std::int32_t readInt32(int slot) const { return named(slot).longValue(); }
    float readFloat(int slot) const { return named(slot).floatValue(); }
    /// The first non-zero error code among the named pins in the order given; absent pins are
    /// skipped; 0 when there is none.
    std::uint8_t firstError(std::initializer_list<int> slots) const {
        for (int slot : slots) {
            if (const SimInput* input = namedInput(slot)) {
                if (const std::uint8_t error = input->value(m_memory).error) {
                    return error;
                }
            }
        }
        return 0;
    }

    // ---- Data inputs ----

    int dataInputCount() const {
        return static_cast<int>(m_block.inputs.size()) - (m_block.hasEnable ? 1 : 0);
    }
    /// Data input k, 0 <= k < dataInputCount().
    Pin dataInput(int k) const {
        const SimInput& input =
            m_block.inputs[static_cast<std::size_t>(k + (m_block.hasEnable ? 1 : 0))];
        return {input.value(m_memory), input.inverted};
    }

    // ---- Outputs ----

    int outputCount() const { return static_cast<int>(m_block.outputs.size()); }
    /// Output n's current state, 0 <= n < outputCount().
    const PinState& output(int n) const { return m_block.outputs[static_cast<std::size_t>(n)]; }
    /// Output n becomes (value, error); an index outside the outputs is ignored.
    void setOutput(int n, const SimValue& value, std::uint8_t error = 0) {
        if (inside(n, m_block.outputs.size())) {
            m_block.outputs[static_cast<std::size_t>(n)] = {value, error};
        }
    }
    /// Output n becomes the zero of its type with the error code.
    void fail(int n, std::uint8_t error) {
        if (inside(n, m_block.outputs.size())) {
            m_block.outputs[static_cast<std::size_t>(n)] = {
                SimValue::zero(m_block.outputTypes[static_cast<std::size_t>(n)]), error};
        }
    }
    /// Writes each value to its output with error 0, or the user's value where the user forced
    /// that output (sensor and input blocks the views may override).
    void setOutputs(std::initializer_list<SimValue> values);

    // ---- Memory ----

    std::int64_t state(std::string_view key) const { return m_block.state.get(key); }
    void setState(std::string_view key, std::int64_t value) { m_block.state.set(key, value); }
    /// True once per false-to-true change of `current`, remembered under the key.
    bool risingEdge(bool current, std::string_view key) {
        const bool rising = current && state(key) == 0;
        setState(key, current ? 1 : 0);
        return rising;
    }

private:
    static bool inside(int n, std::size_t size) {
        return n >= 0 && static_cast<std::size_t>(n) < size;
    }
    /// The input or parameter under the slot's label; nullptr when the block has none.
    const SimInput* namedInput(int slot) const {
        return inside(slot, m_block.namedPins.size())
                   ? m_block.namedPins[static_cast<std::size_t>(slot)]
                   : nullptr;
    }
    /// The named pin's value; false when absent.
    SimValue named(int slot) const {
        const SimInput* input = namedInput(slot);
        return input != nullptr ? input->value(m_memory).value : SimValue(false);
    }

    SimModule& m_block;
    Simulator& m_sim;
    /// The simulator's board memory, looked up once for all the pin reads of the run.
    const PlcMemory* m_memory;
};

} // namespace tarvik
