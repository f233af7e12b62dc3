/*
 * Draws a half-circle gauge with a needle for an angle in degrees. setAngle stores the angle and
 * requests a repaint when it differs, paintEvent takes the colours from the widget's palette, and
 * the static paint works from its arguments alone, so it can draw on a painter that belongs to no
 * dial.
 */
#include "simulation/ServoDial.h"

#include "simulation/BoardColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvik {

ServoDial::ServoDial(QWidget* parent) : QWidget(parent) {
    setFixedSize(64, 38);
}

void ServoDial::setAngle(double angle) {
    if (angle != m_angle) {
        m_angle = angle;
        update();
    }
}

void ServoDial::paint(QPainter& painter, QSizeF size, double angle, const Colors& colors) {
    const QPointF c(size.width() / 2, size.height() - 4);
    // At the fixed 64 x 38 the hub sits at (32, 34) and the radius is min(38, 32) - 6 = 26, which
    // keeps the pens' width inside the widget.
    const double r = std::min(size.height(), size.width() / 2) - 6;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arc;
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180);
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180, -180);
    painter.setPen(QPen(colors.arc, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);
    // Qt's y axis points down, so the half turn puts 0 at the left: 90 becomes 270 degrees, with
    // cosine 0 and sine -1, and points up.
    const double theta = (angle + 180) * std::numbers::pi / 180;
    painter.setPen(QPen(colors.needle, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c, c + r * QPointF(std::cos(theta), std::sin(theta)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.hub);
    painter.drawEllipse(c, 4, 4);
    painter.restore();
}

void ServoDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    paint(painter, size(), m_angle,
          {BoardColors::faded(p.color(QPalette::PlaceholderText), 0.5),
           p.color(QPalette::Highlight), p.color(QPalette::WindowText)});
}

} // namespace tarvik
