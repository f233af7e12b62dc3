#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The robot car blocks: they command and read the simulator's virtual car and mark it used,
/// so the views know the program drives a car. Most end with output 0 true, the signal of an
/// accepted command.
namespace tarvik::CarBlocks {

/// Adds "CutebotMotors", "CutebotSpeed", "CutebotDrive", "CutebotTurn", "CutebotWheels",
/// "CutebotLights", "CutebotLeds", "CutebotLine", "CutebotSonar", "CutebotIR", "CutebotServo",
/// "CutebotMotor" and "CutebotInfo".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::CarBlocks
