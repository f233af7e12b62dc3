/*
 * Turns drive commands into motion of a two-wheeled car on a flat field and answers its sensors
 * from the resulting pose. setDrive, move and turn store a command in m_drive; the car rolls when
 * step runs, which asks driveSpeeds for wheel speeds, adds them to the wheel counters and derives
 * heading and position. The line and sonar methods measure from that pose to m_lines and
 * m_obstacles at the time of the call. setTrack rebuilds both lists and then places the car.
 */
#include "simulator/VirtualCutebot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarvik {

namespace {

constexpr double fieldMargin = 6;
constexpr double maxStepSeconds = 0.1;
constexpr double sensorAhead = 6;
constexpr double sensorReach = 1;
constexpr double sonarAhead = 7;
constexpr double sonarRange = 400;
constexpr double moveSpeed = 25;
constexpr double turnSpeed = 20;
/// A manoeuvre with less than this left to roll is over.
constexpr double moveDone = 0.05;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// The outline becomes 72 chords; i runs up to and including segments so that the last point comes
// back to the first and closes the line.
std::vector<VirtualCutebot::Point> ellipse(double cx, double cy, double rx, double ry) {
    constexpr int segments = 72;
    std::vector<VirtualCutebot::Point> points;
    points.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double t = 2 * std::numbers::pi * i / segments;
        points.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    return points;
}

// The line tracks start with the sensor bar on the line at heading 0: on the oval 94 + sensorAhead
// is 100, and (100, 28) is the top of the ellipse.
VirtualCutebot::Point startOf(VirtualCutebot::Track track) {
    switch (track) {
    case VirtualCutebot::Track::oval:
        return {94, 28};
    case VirtualCutebot::Track::eight:
        return {52, 30};
    case VirtualCutebot::Track::square:
        return {60, 25};
    case VirtualCutebot::Track::empty:
        break;
    }
    return {50, 70};
}

double distanceToSegment(VirtualCutebot::Point p, VirtualCutebot::Point a,
                         VirtualCutebot::Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    // Clamping t keeps the nearest point on the segment, not on its endless extension. Equal end
    // points would divide by zero, so t stays 0 and the distance to a results.
    if (length2 > 0) {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    }
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double pwmSpeed(int power) {
    // Powers under 10 leave the wheel standing: 9 gives 0, 10 gives 6 units per second, 50 gives
    // 30, and 100 or more gives 60.
    const int clamped = std::clamp(power, -100, 100);
    return std::abs(clamped) < 10 ? 0.0 : clamped / 100.0 * VirtualCutebot::topSpeed;
}

// Maps 5 to 20, 35 to 35 and 80 to 50, mirrored for negative commands. Zero is caught before the
// minimum applies, or a stop would creep.
double cruiseSpeed(int speed) {
    if (speed > 49) {
        return 50;
    }
    if (speed < -50) {
        return -50;
    }
    if (speed == 0) {
        return 0;
    }
    // Slow commands run at the lowest steady speed.
    const double magnitude = std::max(std::abs(speed), 20);
    return speed < 0 ? -magnitude : magnitude;
}

} // namespace

std::string_view VirtualCutebot::title(Track track) {
    switch (track) {
    case Track::oval:
        return "Ovál";
    case Track::eight:
        return "Osmička";
    case Track::square:
        return "Čtverec s překážkou";
    case Track::empty:
        break;
    }
    return "Prázdná plocha";
}

VirtualCutebot::VirtualCutebot() {
    setTrack(Track::oval);
}

void VirtualCutebot::setTrack(Track track) {
    m_track = track;
    m_lines.clear();
    m_obstacles.clear();
    switch (track) {
    case Track::oval:
        m_lines.push_back(ellipse(100, 70, 70, 42));
        break;
    case Track::eight:
        m_lines.push_back(ellipse(58, 70, 40, 40));
        m_lines.push_back(ellipse(142, 70, 40, 40));
        break;
    case Track::square:
        m_lines.push_back({{30, 25}, {170, 25}, {170, 115}, {30, 115}, {30, 25}});
        m_obstacles.push_back({92, 60, 16, 20});
        break;
    case Track::empty:
        m_obstacles.push_back({150, 50, 18, 40});
        break;
    }
    placeAtStart();
}

void VirtualCutebot::placeAtStart() {
    m_position = startOf(m_track);
    m_heading = 0;
    m_crashed = false;
    m_wheelSpeed = {};
}

// Replaces a running manoeuvre at once; its leftover stays in m_moveLeft and m_moveRight, which
// driveSpeeds reads only while m_drive holds a Move.
void VirtualCutebot::setDrive(int left, int right, bool cruise) {
    m_used = true;
    if (cruise) {
        m_drive = Cruise{left, right};
    } else {
        m_drive = Pwm{left, right};
    }
}

void VirtualCutebot::move(int distance) {
    m_used = true;
    const double clamped = std::clamp(distance, -6000, 6000);
    m_moveLeft = clamped;
    m_moveRight = clamped;
    m_drive = Move{clamped, clamped, moveSpeed};
}

void VirtualCutebot::turn(int degrees, bool pivot) {
    m_used = true;
    const int angle = std::clamp(degrees, -3600, 3600);
    // The outer wheel of a pivot rolls angle times wheelBase: 90 degrees give 1.571 * 9.6 = 15.08
    // units. On the spot the wheels roll 7.54 each in opposite directions, which is the same
    // difference and so the same heading change.
    const double arc = std::abs(radians(angle)) * wheelBase;
    double left = 0;
    double right = 0;
    if (pivot) {
        (angle > 0 ? left : right) = arc;
    } else {
        const double half = arc / 2;
        left = angle > 0 ? half : -half;
        right = -left;
    }
    m_moveLeft = left;
    m_moveRight = right;
    m_drive = Move{left, right, turnSpeed};
}

VirtualCutebot::Point VirtualCutebot::lookAt(double ahead, double lateral) const {
    const double h = radians(m_heading);
    const double c = std::cos(h);
    const double s = std::sin(h);
    return {m_position.x + ahead * c - lateral * s, m_position.y + ahead * s + lateral * c};
}

double VirtualCutebot::distanceToLine(double x, double y) const {
    double best = std::numeric_limits<double>::infinity();
    for (const std::vector<Point>& line : m_lines) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            best = std::min(best, distanceToSegment({x, y}, line[i - 1], line[i]));
        }
    }
    return best;
}

std::array<bool, 4> VirtualCutebot::lineSensors() const {
    std::array<bool, 4> seen{};
    for (std::size_t k = 0; k < sensorOffsets.size(); ++k) {
        const Point p = lookAt(sensorAhead, sensorOffsets[k]);
        seen[k] = distanceToLine(p.x, p.y) <= sensorReach;
    }
    return seen;
}

std::array<int, 4> VirtualCutebot::lineSensorValues() const {
    std::array<int, 4> readings{};
    for (std::size_t k = 0; k < sensorOffsets.size(); ++k) {
        const Point p = lookAt(sensorAhead, sensorOffsets[k]);
        // A ramp across the line's edge: distance 0.4 gives 30, 1 gives 115 and 1.6 gives 200.
        // Without lines the distance is infinite, and the test v < 1 keeps that out of the int
        // conversion.
        const double v = (distanceToLine(p.x, p.y) - 1) / 1.2 + 0.5;
        readings[k] = v < 1 ? static_cast<int>(30 + 170 * std::max(v, 0.0)) : 200;
    }
    return readings;
}

int VirtualCutebot::linePosition() const {
    double sum = 0;
    int count = 0;
    for (int k = 0; k < 60; ++k) {
        const double offset = std::fma(0.1, k, -3.0);
        const Point p = lookAt(sensorAhead, offset);
        if (distanceToLine(p.x, p.y) <= sensorReach) {
            sum += offset;
            ++count;
        }
    }
    // Averages the offsets that see a line and scales 3 units to 3000, so a line centred 0.6
    // across gives about 600. No hits would divide by zero.
    return count == 0 ? 0 : static_cast<int>(std::lround(sum / count / 3 * 3000));
}

int VirtualCutebot::sonarDistance() const {
    const double h = radians(m_heading);
    const double c = std::cos(h);
    const double s = std::sin(h);
    const Point origin = lookAt(sonarAhead, 0);
    // Probing by index keeps every probe distance an exact multiple of half a unit.
    for (int i = 0; i * 0.5 < sonarRange; ++i) {
        const double t = i * 0.5;
        const Point p{origin.x + t * c, origin.y + t * s};
        // Leaving the field counts as a hit just as a box does; the loop returns at the first,
        // thus nearest, one.
        bool hit = p.x < 0 || p.x > fieldSize.x || p.y < 0 || p.y > fieldSize.y;
        for (const Rect& r : m_obstacles) {
            hit = hit || (p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h);
        }
        if (hit) {
            return std::max(static_cast<int>(std::lround(t)), 2);
        }
    }
    return 0;
}

VirtualCutebot::Wheels<std::int32_t> VirtualCutebot::encoderDegrees() const {
    const auto degrees = [](double distance) {
        return static_cast<std::int32_t>(std::llround(distance / wheelCircumference * 360));
    };
    return {degrees(m_travelled.left), degrees(m_travelled.right)};
}

void VirtualCutebot::resetEncoders() {
    m_travelled = {};
    m_used = true;
}

VirtualCutebot::Wheels<double> VirtualCutebot::driveSpeeds(double dt) {
    if (const auto* pwm = std::get_if<Pwm>(&m_drive)) {
        return {pwmSpeed(pwm->left), pwmSpeed(pwm->right)};
    }
    if (const auto* cruise = std::get_if<Cruise>(&m_drive)) {
        return {cruiseSpeed(cruise->left), cruiseSpeed(cruise->right)};
    }
    const double speed = std::get<Move>(m_drive).speed;
    const double remaining = std::max(std::abs(m_moveLeft), std::abs(m_moveRight));
    // A zero-length command such as move(0) ends here, before remaining serves as a divisor.
    if (remaining < moveDone) {
        m_drive = Pwm{};
        return {};
    }
    // Both wheels roll the same fraction of what they have left, so they finish together and the
    // arc keeps its shape. move(10) in steps of 0.1 s rolls 2.5 units each time, with k 1/4, 1/3,
    // 1/2 and 1.
    const double k = std::min(speed * dt / remaining, 1.0);
    const Wheels<double> rolled{k * m_moveLeft, k * m_moveRight};
    m_moveLeft -= rolled.left;
    m_moveRight -= rolled.right;
    if (std::max(std::abs(m_moveLeft), std::abs(m_moveRight)) < moveDone) {
        m_drive = Pwm{};
        m_moveLeft = 0;
        m_moveRight = 0;
    }
    // step passes a dt above zero and multiplies by it again, so the counters gain just the
    // distance taken off here.
    return {rolled.left / dt, rolled.right / dt};
}

bool VirtualCutebot::collides(Point p) const {
    if (p.x > fieldSize.x - fieldMargin || p.x < fieldMargin || p.y < fieldMargin ||
        p.y > fieldSize.y - fieldMargin) {
        return true;
    }
    // The car is a point tested against boxes grown by the margin: the 16 x 20 box at (92, 60)
    // blocks centres from x 86 to 114 and y 54 to 86.
    return std::any_of(m_obstacles.begin(), m_obstacles.end(), [&](const Rect& r) {
        return r.x - fieldMargin <= p.x && p.x <= r.x + r.w + fieldMargin &&
               r.y - fieldMargin <= p.y && p.y <= r.y + r.h + fieldMargin;
    });
}

void VirtualCutebot::step(double now) {
    if (!m_lastStep) {
        m_lastStep = now;
        return;
    }
    double dt = (now - *m_lastStep) / 1000;
    m_lastStep = now;
    // Also catches NaN. The time is already stored, so a clock that jumped back becomes the new
    // starting point.
    if (!(dt > 0)) {
        return;
    }
    // After a long pause the car covers a tenth of a second, at most 6 units, and the remaining
    // time is dropped.
    dt = std::min(dt, maxStepSeconds);

    const Wheels<double> v = driveSpeeds(dt);
    m_wheelSpeed = v;
    m_travelled.left += v.left * dt;
    m_travelled.right += v.right * dt;

    const double speed = (v.left + v.right) / 2;
    // A faster left wheel raises the heading: 60 against 0 over 0.1 s gives 60 / 9.6 * 0.1 = 0.625
    // rad, about 36 degrees.
    const double turned = (v.left - v.right) / wheelBase * dt;
    // Moving along the mid-step direction keeps arcs round at coarse steps.
    const double direction = radians(m_heading) + turned / 2;
    const Point candidate{m_position.x + speed * dt * std::cos(direction),
                          m_position.y + speed * dt * std::sin(direction)};
    double heading = std::fmod(m_heading + turned * 180 / std::numbers::pi, 360.0);
    if (heading < 0) {
        heading += 360;
    }
    // A turn of a hair below zero rounds up to 360 when brought into range.
    m_heading = heading < 360 ? heading : 0;

    // A blocked car still turns and counts wheel distance; only its position stays.
    m_crashed = collides(candidate);
    if (!m_crashed) {
        m_position = candidate;
    }
}

} // namespace tarvik
