/*
 * Copies the readings of a simulated car into one plain value that can be drawn later.
 */
#include "simulation/CutebotCar.h"

namespace tarvik {

CutebotCar CutebotCar::of(const VirtualCutebot& car) {
    // Filled by position, so this order must match the field declarations.
    return {car.track(),        car.lines(),         car.obstacles(),   car.position(),
            car.heading(),      car.headlights,      car.underLights,   car.lineSensors(),
            car.linePosition(), car.sonarDistance(), car.wheelSpeed(),  car.encoderDegrees(),
            car.crashed(),      car.servos,          car.extensionMotor};
}

} // namespace tarvik
