#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The blocks that route values: the selectors, the demultiplexers, the blocks that write a
/// value into the variables their parameters name, the sample-and-hold on a rising edge and the
/// change detector.
namespace tarvik::SwitchBlocks {

/// Adds "Switch2", "Switch8", "ISwitch" / "LSwitch" / "FSwitch" (one behaviour), "IDemux" /
/// "LDemux" / "FDemux" (one behaviour), "Set", "SetIdx", "Move" and "Trigger".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::SwitchBlocks
