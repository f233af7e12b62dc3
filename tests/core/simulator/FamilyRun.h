#pragma once

// BlockRun for the families outside the standard set of BlockRun.h: the block under test takes
// its behaviour from a registry of those families and may carry an element with attributes.

#include "BlockRun.h"

#include "simulator/HeatingBlocks.h"
#include "simulator/SmoothingBlocks.h"
#include "simulator/SystemBlocks.h"
#include "simulator/TimerBlocks.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

/// The timing, counter, calendar, system and process families in one registry.
inline const BehaviourRegistry& laterFamilies() {
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry r;
        TimerBlocks::registerBehaviours(r);
        SystemBlocks::registerCounters(r);
        SmoothingBlocks::registerBehaviours(r);
        HeatingBlocks::registerBehaviours(r);
        SystemBlocks::registerCalendarAndSystem(r);
        return r;
    }();
    return registry;
}

/// A BlockRun whose block runs the behaviours of `families` (by default laterFamilies()), with
/// `node` as its element.
class FamilyRun : public BlockRun {
public:
    FamilyRun(std::string type, std::vector<TestPin> inputs, std::vector<PinDataType> outputs,
              std::vector<TestPin> params = {}, XmlNodePtr node = nullptr,
              const BehaviourRegistry& families = laterFamilies())
        : BlockRun(std::move(type), std::move(inputs), std::move(outputs), std::move(params)) {
        block().node = std::move(node);
        families.attach(block());
    }
};

/// A block element with the given attributes.
inline XmlNodePtr element(std::vector<XmlAttribute> attributes) {
    return XmlNode::make("MODULE", std::move(attributes));
}

} // namespace tarvik::testing
