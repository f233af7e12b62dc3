#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik {

/// The simulated two-wheeled robot car the robot-car blocks drive: a differential drive on a
/// 200 x 140 field with lines to follow and obstacles, with line sensors, a sonar and wheel
/// counters answered from that geometry. Lengths are field units, speeds units per second,
/// the heading degrees from +x towards +y. Used by one thread at a time; it takes no lock.
class VirtualCutebot {
public:
    /// A point of the field.
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };

    /// A solid rectangle covering x ... x + w and y ... y + h.
    struct Rect {
        double x = 0;
        double y = 0;
        double w = 0;
        double h = 0;
        bool operator==(const Rect&) const = default;
    };

    /// One value per wheel.
    template <typename T> struct Wheels {
        T left{};
        T right{};
        bool operator==(const Wheels&) const = default;
    };

    /// The layouts of the field.
    enum class Track { oval, eight, square, empty };
    static constexpr std::array<Track, 4> allTracks{Track::oval, Track::eight, Track::square,
                                                    Track::empty};
    /// The Czech name of a track for the car panel.
    static std::string_view title(Track track);

    /// Each wheel driven with a power in percent.
    struct Pwm {
        int left = 0;
        int right = 0;
        bool operator==(const Pwm&) const = default;
    };
    /// Each wheel driven at a commanded speed in units per second.
    struct Cruise {
        int left = 0;
        int right = 0;
        bool operator==(const Cruise&) const = default;
    };
    /// A bounded manoeuvre: each wheel rolls its distance, the longer way at `speed`.
    struct Move {
        double left = 0;
        double right = 0;
        double speed = 0;
        bool operator==(const Move&) const = default;
    };
    /// What the wheels are told to do.
    using Drive = std::variant<Pwm, Cruise, Move>;

    static constexpr double wheelBase = 9.6;
    static constexpr double wheelCircumference = 15;
    static constexpr double topSpeed = 60;
    static constexpr Point fieldSize{200, 140};
    /// Sideways offsets of the four line sensors from the car's centre line, left to right.
    static constexpr std::array<double, 4> sensorOffsets{-2.4, -0.8, 0.8, 2.4};

    /// A car on the oval at its start, standing.
    VirtualCutebot();

    // ---- Track and placement ----

    Track track() const { return m_track; }
    /// The lines to follow; a closed line repeats its first point at the end.
    const std::vector<std::vector<Point>>& lines() const { return m_lines; }
    const std::vector<Rect>& obstacles() const { return m_obstacles; }
    /// Builds the track's lines and obstacles and puts the car at the track's start.
    void setTrack(Track track);
    /// The track's start, heading 0, standing and not crashed; drive, counters and lights stay.
    void placeAtStart();

    // ---- Driving (each marks the car used) ----

    void setPwm(int left, int right) { setDrive(left, right, false); }
    void setCruise(int left, int right) { setDrive(left, right, true); }
    void setDrive(int left, int right, bool cruise);
    /// Both wheels roll `distance` (clamped to +-6000) at 25 units per second; negative
    /// distances drive backwards.
    void move(int distance);
    /// Turns by `degrees` (clamped to +-3600; positive towards increasing heading) at 20 units
    /// per second: around the standing inner wheel when `pivot`, else spinning on the spot.
    void turn(int degrees, bool pivot);
    /// Only marks the car used.
    void touch() { m_used = true; }
    /// True while a manoeuvre runs.
    bool isMoving() const { return std::holds_alternative<Move>(m_drive); }

    // ---- State ----

    Point position() const { return m_position; }
    /// Puts the car there; heading, speeds and the crash flag stay as they are.
    void setPosition(Point position) { m_position = position; }
    /// In [0, 360).
    double heading() const { return m_heading; }
    const Drive& drive() const { return m_drive; }
    /// Distance rolled by each wheel since the last counter reset, signed.
    Wheels<double> travelled() const { return m_travelled; }
    Wheels<double> wheelSpeed() const { return m_wheelSpeed; }
    /// The last step ran into the field edge or an obstacle.
    bool crashed() const { return m_crashed; }
    /// Some robot-car block has touched the car.
    bool used() const { return m_used; }
    double moveLeft() const { return m_moveLeft; }
    double moveRight() const { return m_moveRight; }
    /// Time of the last step in milliseconds; none before the first.
    std::optional<double> lastStep() const { return m_lastStep; }

    // ---- Sensors ----

    /// The shortest distance from the point to any line; infinity without lines.
    double distanceToLine(double x, double y) const;
    /// Whether each of the four line sensors (left to right in offset order) sees a line.
    std::array<bool, 4> lineSensors() const;
    /// The analog readings of the line sensors: 30 on a line, 200 from 1.6 away.
    std::array<int, 4> lineSensorValues() const;
    /// Where the line lies across the sensor bar, -3000 ... 3000; 0 when no line is seen.
    int linePosition() const;
    /// Distance to the field edge or an obstacle ahead, at least 2; 0 when nothing is in range.
    int sonarDistance() const;
    /// The wheel counters in degrees of wheel rotation.
    Wheels<std::int32_t> encoderDegrees() const;
    /// Clears the wheel counters and marks the car used.
    void resetEncoders();

    // ---- Time ----

    /// Moves the car by the time since the last step (at most 0.1 s); `now` is the simulator's
    /// time in milliseconds. The first step only records the time.
    void step(double now);

    // Plain state that blocks and views read and write directly.

    /// Headlight colours as 0xRRGGBB, 0 = off.
    Wheels<std::uint32_t> headlights;
    /// Under-body light colours as 0xRRGGBB, 0 = off.
    Wheels<std::uint32_t> underLights;
    /// Servo angles in degrees of the four servo ports.
    std::array<int, 4> servos{90, 90, 90, 90};
    /// Speed of the extension-port motor, -100 ... 100.
    int extensionMotor = 0;
    /// Code of the infrared remote key held down, 0 = none.
    int remoteKey = 0;

private:
    /// The point a line sensor looks at: `ahead` in front of the centre, `lateral` across.
    Point lookAt(double ahead, double lateral) const;
    Wheels<double> driveSpeeds(double dt);
    bool collides(Point point) const;

    Track m_track = Track::oval;
    std::vector<std::vector<Point>> m_lines;
    std::vector<Rect> m_obstacles;
    Point m_position{100, 30};
    double m_heading = 0;
    Drive m_drive = Pwm{};
    Wheels<double> m_travelled;
    Wheels<double> m_wheelSpeed;
    bool m_crashed = false;
    bool m_used = false;
    double m_moveLeft = 0;
    double m_moveRight = 0;
    std::optional<double> m_lastStep;
};

} // namespace tarvik
