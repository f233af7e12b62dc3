/*
 * Writes one run's results to the outputs, position by position.
 */
#include "simulator/BlockContext.h"

namespace tarvik {

void BlockContext::setOutputs(std::initializer_list<SimValue> values) {
    int n = 0;
    for (const SimValue& value : values) {
        // Surplus values are dropped; outputs beyond the list keep their state.
        if (!inside(n, m_block.outputs.size())) {
            return;
        }
        const auto forced = m_block.userValues.find(n);
        setOutput(n, forced != m_block.userValues.end() ? forced->second : value);
        ++n;
    }
}

} // namespace tarvik
