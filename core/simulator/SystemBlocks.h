#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The blocks of no larger family: the two counters, the calendar blocks (days count from
/// 1 January 1980), the system command and the macro pass-through.
namespace tarvik::SystemBlocks {

/// Adds "Counter" and "AdvCounter".
void registerCounters(BehaviourRegistry& registry);
/// Adds "DateTime", "DecodeDate", "EncodeDate", "SystemCmd" and "Macro".
void registerCalendarAndSystem(BehaviourRegistry& registry);

} // namespace tarvik::SystemBlocks
