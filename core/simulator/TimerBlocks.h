#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The timing blocks: on-delay and pulse timers, the pulse generator, the single pulse, the
/// debounce filter and the pulse length meter. Every delay is a count of runs of the block.
namespace tarvik::TimerBlocks {

/// Adds "Timer", "PulseGen", "SinglePulse", "DelayFilter" and "PulseLen".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::TimerBlocks
