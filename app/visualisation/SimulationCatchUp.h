#pragma once

namespace tarvik {

class Simulator;

/// Steps the simulation from simulated time `t` (milliseconds) towards `target`, one cycle a
/// step and at most `maxSteps` steps, advancing `t`; true when it reached the target.
bool catchUpSimulation(Simulator& sim, double& t, double target, int maxSteps);

} // namespace tarvik
