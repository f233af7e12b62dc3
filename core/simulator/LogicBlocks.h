#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The Boolean blocks: the gates And, Or, Xor and Not, the pass-through Yes / Copy and the RS
/// flip-flop. Every Boolean input honours its inverted mark.
namespace tarvik::LogicBlocks {

/// Adds "And", "Or", "Xor", "Not", "Yes" and "Copy" (one behaviour) and "RS".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::LogicBlocks
