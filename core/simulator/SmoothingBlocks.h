#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The process blocks that smooth a 16-bit signal over runs of the block: the ramp, the
/// first-order low-pass filter and the moving average.
namespace tarvik::SmoothingBlocks {

/// Adds "Ramp", "Filter" and "Mean".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::SmoothingBlocks
