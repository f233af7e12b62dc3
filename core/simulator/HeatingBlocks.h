#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The building-services blocks: the calibration table, the heating curve, the valve
/// integrator and the three-state water temperature controller.
namespace tarvik::HeatingBlocks {

/// Adds "CalibTransf", "Equitherm", "Valve" and "WaterRegulator".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::HeatingBlocks
