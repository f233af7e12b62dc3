#pragma once

#include "simulator/VirtualCutebot.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarvik {

/// What the robot car panel shows of the simulated car at one redraw.
struct CutebotCar {
    VirtualCutebot::Track track = VirtualCutebot::Track::oval;
    std::vector<std::vector<VirtualCutebot::Point>> lines;
    std::vector<VirtualCutebot::Rect> obstacles;
    VirtualCutebot::Point position;
    double heading = 0;
    VirtualCutebot::Wheels<std::uint32_t> headlights;
    VirtualCutebot::Wheels<std::uint32_t> underLights;
    std::array<bool, 4> sensors{};
    int offset = 0;
    int sonar = 0;
    VirtualCutebot::Wheels<double> speeds;
    VirtualCutebot::Wheels<std::int32_t> angles;
    bool crashed = false;
    std::array<int, 4> servos{90, 90, 90, 90};
    int motor = 0;

    static CutebotCar of(const VirtualCutebot& car);
    /// Points per cm of the field.
    static constexpr double scale = 1.9;
};

} // namespace tarvik
