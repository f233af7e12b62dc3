#pragma once

#include "simulation/CutebotCar.h"

#include <QWidget>

#include <functional>

namespace tarvik {

/// The top view of the car's field: its lines and obstacles, the sonar beam and the car with
/// its lights and line sensors. Dragging on it puts the car under the pointer.
class CutebotField : public QWidget {
    Q_OBJECT

public:
    explicit CutebotField(QWidget* parent = nullptr);

    void setCar(const CutebotCar& car);
    /// Draws the field with that car into an area of 380 x 266 points.
    static void paint(QPainter& painter, const CutebotCar& car);

signals:
    /// The pointer dragged the car to that field position in cm.
    void dragged(VirtualCutebot::Point position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CutebotCar m_car;
};

} // namespace tarvik
