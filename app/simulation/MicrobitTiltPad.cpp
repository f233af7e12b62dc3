/*
 * Maps the pointer's position on a square to roll and pitch, and draws the view's tilt back as a
 * dot. The pad stores no angle itself: a drag goes through tiltAt to the view's setTilt, and
 * stateChanged then renews the tooltip and repaints. The dot therefore also follows tilts set
 * elsewhere.
 */
#include "simulation/MicrobitTiltPad.h"

#include "simulation/BoardPaint.h"
#include "simulation/MicrobitBoardView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr double centre = MicrobitTiltPad::side / 2;
// Distance from the centre that means 90 degrees: 47 - 10 = 37. The dot's radius is 7, so at full
// tilt it ends 44 from the centre and stays inside the pad.
constexpr double reach = centre - 10;

} // namespace

MicrobitTiltPad::MicrobitTiltPad(MicrobitBoardView& view, QWidget* parent)
    : QWidget(parent), m_view(view) {
    setFixedSize(int(side), int(side));
    connect(&view, &MicrobitBoardView::stateChanged, this, [this] {
        setToolTip(help());
        update();
    });
    setToolTip(help());
}

std::pair<int, int> MicrobitTiltPad::tiltAt(QPointF point) {
    const auto degrees = [](double offset) {
        // For example, x = 65.5 lies 18.5 right of the centre, half of reach, and gives 45. Points
        // further out than reach are clamped to 90.
        return int(std::lround(90 * std::clamp(offset / reach, -1.0, 1.0)));
    };
    return {degrees(point.x() - centre), degrees(point.y() - centre)};
}

QString MicrobitTiltPad::help() const {
    return QStringLiteral("Náklon desky (akcelerometr): táhni myší (Roll = %1°, Pitch = %2°)")
        .arg(std::lround(m_view.state().roll))
        .arg(std::lround(m_view.state().pitch));
}

void MicrobitTiltPad::dragTo(QPointF point) {
    const auto [roll, pitch] = tiltAt(point);
    // setTilt takes pitch first, whereas tiltAt returns roll first.
    m_view.setTilt(pitch, roll);
}

void MicrobitTiltPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragTo(event->position());
    }
}

void MicrobitTiltPad::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton) {
        dragTo(event->position());
    }
}

void MicrobitTiltPad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor primary = palette().color(QPalette::WindowText);
    QColor fill = primary;
    fill.setAlphaF(0.06f);
    QColor edge = primary;
    edge.setAlphaF(0.14f);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), 8, 8);
    QColor cross = BoardPaint::secondary(*this);
    cross.setAlphaF(0.25f);
    QPen dashed(cross, 1);
    dashed.setDashPattern({2, 2});
    p.setPen(dashed);
    p.drawLine(QPointF(6, centre), QPointF(side - 6, centre));
    p.drawLine(QPointF(centre, 6), QPointF(centre, side - 6));
    const MicrobitViewState& s = m_view.state();
    // The inverse of tiltAt: a roll of 45 puts the dot at x = 47 + 18.5 = 65.5.
    const QPointF dot(centre + reach * s.roll / 90, centre + reach * s.pitch / 90);
    BoardPaint::glow(p, dot, 7, 3, QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(s.shaking ? QColor(255, 149, 0) : palette().color(QPalette::Highlight));
    p.drawEllipse(dot, 7, 7);
}

} // namespace tarvik
