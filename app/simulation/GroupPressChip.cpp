/*
 * Paints a capsule and turns holding it into a group press on the board view. A left press takes
 * the inputs from the look of that moment and keeps them in m_pressed. Release, hiding, a lost
 * mouse grab and a deactivated window lead to endPress(), which releases those same inputs even if
 * the look has changed since.
 */
#include "simulation/GroupPressChip.h"

#include "simulation/MicrobitBoardView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tarvik {

GroupPressChip::GroupPressChip(MicrobitBoardView& view, std::function<Look()> look, QWidget* parent)
    : QWidget(parent), m_view(view), m_look(std::move(look)) {
    refresh();
}

void GroupPressChip::refresh() {
    const Look now = m_look();
    setToolTip(now.help);
    // Set before updateGeometry(), because sizeHint() measures with the widget's own font.
    setFont(now.font);
    updateGeometry();
    update();
}

QSize GroupPressChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_look().text) + 14, metrics.height() + 6};
}

void GroupPressChip::paintEvent(QPaintEvent*) {
    const Look now = m_look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(now.fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(now.font);
    p.setPen(now.ink);
    p.drawText(rect(), Qt::AlignCenter, now.text);
}

void GroupPressChip::mousePressEvent(QMouseEvent* event) {
    // A press already held is left alone, so that its inputs are not overwritten before they are
    // released.
    if (event->button() != Qt::LeftButton || m_pressed) {
        return;
    }
    const Look now = m_look();
    if (now.inputs) {
        m_pressed = now.inputs;
        m_view.pressGroup(*now.inputs);
    }
}

void GroupPressChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endPress();
    }
}

void GroupPressChip::endPress() {
    if (m_pressed) {
        const std::vector<int> inputs = std::move(*m_pressed);
        // Cleared before the call, so that an event arriving during releaseGroup() finds nothing
        // left to release.
        m_pressed.reset();
        m_view.releaseGroup(inputs);
    }
}

bool GroupPressChip::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::UngrabMouse) {
        endPress();
    }
    return QWidget::event(event);
}

void GroupPressChip::hideEvent(QHideEvent* event) {
    endPress();
    QWidget::hideEvent(event);
}

} // namespace tarvik
