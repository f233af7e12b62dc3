#include "simulator/BlockContext.h"

namespace tarvik {

namespace {

bool inside(int n, std::size_t size) {
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

} // namespace

std::optional<BlockContext::Pin> BlockContext::pin(int slot) const {
    if (!inside(slot, m_block.namedPins.size()) ||
        m_block.namedPins[static_cast<std::size_t>(slot)] == nullptr) {
        return std::nullopt;
    }
    const SimInput& input = *m_block.namedPins[static_cast<std::size_t>(slot)];
    return Pin{input.value(m_sim.memory().get()), input.inverted};
}

SimValue BlockContext::named(int slot) const {
    const auto found = pin(slot);
    return found ? found->state.value : SimValue(false);
}

bool BlockContext::readMarkedBool(int slot) const {
    const auto found = pin(slot);
    return found && found->markedTruth();
}

std::uint8_t BlockContext::firstError(std::initializer_list<int> slots) const {
    for (int slot : slots) {
        if (const auto found = pin(slot); found && found->state.error != 0) {
            return found->state.error;
        }
    }
    return 0;
}

void BlockContext::setOutput(int n, const SimValue& value, std::uint8_t error) {
    if (inside(n, m_block.outputs.size())) {
        m_block.outputs[static_cast<std::size_t>(n)] = {value, error};
    }
}

void BlockContext::fail(int n, std::uint8_t error) {
    if (inside(n, m_block.outputs.size())) {
        m_block.outputs[static_cast<std::size_t>(n)] = {
            SimValue::zero(m_block.outputTypes[static_cast<std::size_t>(n)]), error};
    }
}

void BlockContext::setOutputs(std::initializer_list<SimValue> values) {
    int n = 0;
    for (const SimValue& value : values) {
        if (!inside(n, m_block.outputs.size())) {
            return;
        }
        const auto forced = m_block.userValues.find(n);
        setOutput(n, forced != m_block.userValues.end() ? forced->second : value);
        ++n;
    }
}

bool BlockContext::risingEdge(bool current, std::string_view key) {
    const bool rising = current && state(key) == 0;
    setState(key, current ? 1 : 0);
    return rising;
}

} // namespace tarvik
