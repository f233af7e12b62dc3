/*
 * Draws a pointer on a dial and turns vertical dragging into values for onChange. A press inside
 * the circle notes its height and the shown value, moves report from these two, and a release
 * forgets the start. The shown value changes only through setValue(), so the owner has to pass a
 * reported value back.
 */
#include "simulation/Knob.h"

#include "simulation/BoardColors.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvik {

Knob::Knob(QWidget* parent) : QWidget(parent) {
    setFixedSize(40, 40);
}

void Knob::setValue(int value, int maximum) {
    if (value == m_value && maximum == m_maximum) {
        return;
    }
    m_value = value;
    m_maximum = maximum;
    update();
}

void Knob::setOpacity(double opacity) {
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

double Knob::pointerAngle(int value, int maximum) {
    // Keeps a maximum of 0 from dividing by zero. In the middle, 50 of 100, the angle is 135 + 135
    // = 270, straight up because y grows downward.
    const int divisor = maximum >= 2 ? maximum : 1;
    return double(value) * 270 / divisor + 135;
}

int Knob::dragValue(int start, double dy, int maximum) {
    // With a maximum of 100, dragging 128 down gives 100 * 512 / 1023, cut to 50, so a start of 80
    // becomes 30. Cutting toward zero makes short travel count as none in both directions.
    const auto delta = static_cast<long long>(std::trunc(maximum * (dy * 4) / 1023));
    return int(std::max<long long>(std::min<long long>(start - delta, maximum), 0));
}

void Knob::paint(QPainter& painter, QSizeF size, int value, int maximum) {
    const double r = std::min(size.width(), size.height()) / 2 - 2;
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(BoardColors::white(0.12));
    painter.setPen(QPen(BoardColors::white(0.45), 1.5));
    painter.drawEllipse(centre, r, r);
    const double theta = pointerAngle(value, maximum) * std::numbers::pi / 180;
    const QPointF along(std::cos(theta), std::sin(theta));
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + along * 0.25 * r, centre + along * 0.85 * r);
    painter.restore();
}

void Knob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    paint(painter, size(), m_value, m_maximum);
}

void Knob::mousePressEvent(QMouseEvent* event) {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF offset = event->position() - centre;
    const double radius = std::min(width(), height()) / 2.0;
    // The corners outside the circle are not part of the knob; ignoring the event passes it on to
    // the parent.
    if (event->button() != Qt::LeftButton ||
        offset.x() * offset.x() + offset.y() * offset.y() > radius * radius) {
        event->ignore();
        return;
    }
    m_pressY = event->position().y();
    drag(m_pressY);
}

void Knob::mouseMoveEvent(QMouseEvent* event) {
    if (m_start) {
        drag(event->position().y());
    }
}

void Knob::mouseReleaseEvent(QMouseEvent*) {
    m_start.reset();
}

void Knob::drag(double y) {
    // The start is taken once per drag. Each report is reckoned from the whole travel, so rounding
    // does not add up from move to move.
    if (!m_start) {
        m_start = m_value;
    }
    if (onChange) {
        onChange(dragValue(*m_start, y - m_pressY, m_maximum));
    }
}

} // namespace tarvik
