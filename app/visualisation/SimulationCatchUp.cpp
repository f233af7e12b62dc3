/*
 * Steps a simulator until simulated time meets or passes the target, or the step budget runs out.
 */
#include "visualisation/SimulationCatchUp.h"

#include "simulator/Simulator.h"

namespace tarvik {

bool catchUpSimulation(Simulator& sim, double& t, double target, int maxSteps) {
    for (int steps = 0; steps < maxSteps && t < target; ++steps) {
        sim.step(t);
        t += sim.cycleDelay();
    }
    return t >= target;
}

} // namespace tarvik
