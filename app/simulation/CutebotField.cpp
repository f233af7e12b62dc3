/*
 * Draws the car's field from a stored copy of its state and turns mouse positions back into field
 * centimetres. setCar replaces the copy and schedules a repaint, which paints through the static
 * paint with no other widget state. The mouse handlers only emit dragged and leave the stored car
 * alone, so the picture moves once a new car is set.
 */
#include "simulation/CutebotField.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace tarvik {

namespace {

// At 1.9 points per cm the fixed 380 x 266 area covers 200 x 140 cm.
constexpr double s = CutebotCar::scale;

// Takes red, green and blue from bits 16-23, 8-15 and 0-7: 0xFF8000 gives 1, 0.502 and 0.
QColor lightColour(std::uint32_t value, double alpha = 1) {
    return QColor::fromRgbF(float((value >> 16) & 0xFF) / 255, float((value >> 8) & 0xFF) / 255,
                            float(value & 0xFF) / 255, float(alpha));
}

} // namespace

CutebotField::CutebotField(QWidget* parent) : QWidget(parent) {
    setFixedSize(380, 266);
    setToolTip(QStringLiteral("Přetáhni auto myší jinam; Na start ho vrátí"));
}

void CutebotField::setCar(const CutebotCar& car) {
    m_car = car;
    update();
}

void CutebotField::paint(QPainter& p, const CutebotCar& car) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 380, 266), 6, 6);
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, 380, 266), QColor::fromRgbF(1, 1, 1, 0.93f));
    QPen line(Qt::black, 3.8);
    line.setJoinStyle(Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    for (const auto& polyline : car.lines) {
        // A line needs two points, so shorter ones are skipped.
        if (polyline.size() < 2) {
            continue;
        }
        QPolygonF points;
        for (const VirtualCutebot::Point& point : polyline) {
            points << QPointF(point.x * s, point.y * s);
        }
        p.drawPolyline(points);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.62f, 0.45f, 0.30f));
    for (const VirtualCutebot::Rect& r : car.obstacles) {
        p.drawRoundedRect(QRectF(r.x * s, r.y * s, r.w * s, r.h * s), 3, 3);
    }
    // Heading 0 points right and, as y grows downwards, 90 points down; rotate below turns the
    // same way.
    const double radians = car.heading * std::numbers::pi / 180;
    const QPointF ahead(std::cos(radians), std::sin(radians));
    const QPointF centre(car.position.x * s, car.position.y * s);
    if (car.sonar > 0) {
        QPen beam(QColor::fromRgbF(0, 0.48f, 1, 0.35f), 1.5);
        // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 4 points and gaps
        // of 3.
        beam.setDashPattern({4 / 1.5, 3 / 1.5});
        p.setPen(beam);
        // 7 cm is 13.3 points, exactly the body's front edge.
        const QPointF start = centre + ahead * 7 * s;
        p.drawLine(start, start + ahead * car.sonar * s);
    }
    // From here the origin is the car's centre and x points ahead, so negative y is the car's left
    // side.
    p.translate(centre);
    p.rotate(car.heading);
    p.setPen(Qt::NoPen);
    if (car.underLights.left != 0) {
        p.setBrush(lightColour(car.underLights.left, 0.55));
        p.drawEllipse(QRectF(-5.32, -10.26, 10.64, 9.12));
    }
    if (car.underLights.right != 0) {
        p.setBrush(lightColour(car.underLights.right, 0.55));
        p.drawEllipse(QRectF(-5.32, 1.14, 10.64, 9.12));
    }
    p.setBrush(car.crashed ? QColor::fromRgbF(1, 0, 0, 0.8f)
                           : QColor::fromRgbF(0.20f, 0.24f, 0.30f));
    p.drawRoundedRect(QRectF(-13.3, -11.4, 26.6, 22.8), 4, 4);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(-5.852, -13.4, 11.704, 3), 1, 1);
    p.drawRoundedRect(QRectF(-5.852, 10.4, 11.704, 3), 1, 1);
    const QColor off = QColor::fromRgbF(1, 1, 1, 0.55f);
    p.setBrush(car.headlights.left != 0 ? lightColour(car.headlights.left) : off);
    p.drawEllipse(QRectF(8.3, -8.4, 4, 4));
    p.setBrush(car.headlights.right != 0 ? lightColour(car.headlights.right) : off);
    p.drawEllipse(QRectF(8.3, 4.4, 4, 4));
    for (std::size_t i = 0; i < 4; ++i) {
        p.setBrush(car.sensors[i] ? QColor(Qt::red) : QColor::fromRgbF(1, 1, 1, 0.75f));
        // Subtracting half the dot's 4 points centres it on the sensor's offset.
        p.drawEllipse(QRectF(9.4, VirtualCutebot::sensorOffsets[i] * s - 2, 4, 4));
    }
    p.restore();
}

void CutebotField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, m_car);
}

void CutebotField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit dragged({event->position().x() / s, event->position().y() / s});
    }
}

void CutebotField::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) {
        emit dragged({event->position().x() / s, event->position().y() / s});
    }
}

} // namespace tarvik
