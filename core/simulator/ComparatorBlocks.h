#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The comparators: greater, equal and less of two integers (16 or 32 bits), the comparator
/// with a hysteresis band, the range test and the multiple compare by parameter position.
namespace tarvik::ComparatorBlocks {

/// Adds "Comparator", "LComparator", "HystComparator", "InRange" and "MCompare".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::ComparatorBlocks
