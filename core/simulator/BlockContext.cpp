#include "simulator/BlockContext.h"

namespace tarvik {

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
