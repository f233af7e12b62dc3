/*
 * Paints a grid of remote keys and reports which one is held. A press starts in mousePressEvent
 * and finishes in endPress, whether by release, by moving away, or by the widget losing the mouse,
 * its window's focus or its visibility. m_press tracks the gesture and m_pressed the reported
 * code; both change before the signal goes out, so a receiver calling pressed() sees the new
 * value.
 */
#include "simulation/CutebotRemote.h"

#include "simulation/BoardPaint.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tarvik {

// Code 0 marks an empty cell, neither painted nor clickable; it is also the value for no held key,
// so a real key must not use it.
const CutebotRemote::Key CutebotRemote::keys[7][3] = {
    {{"⏻", 1}, {"▲", 5}, {"Menu", 2}}, {{"◀", 8}, {"OK", 9}, {"▶", 10}},
    {{"↩", 6}, {"▼", 13}, {"+", 4}},     {{"1", 16}, {"2", 17}, {"3", 18}},
    {{"4", 20}, {"5", 21}, {"6", 22}},   {{"7", 24}, {"8", 25}, {"9", 26}},
    {{"−", 12}, {"0", 14}, {"", 0}},
};

CutebotRemote::CutebotRemote(QWidget* parent) : QWidget(parent) {
    // Gaps lie only between keys: 3 * 30 + 2 * 2 = 94 wide and 7 * 16 + 6 * 2 = 124 high.
    setFixedSize(3 * keySize.width() + 2 * gap, 7 * keySize.height() + 6 * gap);
    QFont font = BoardPaint::font(*this, 9);
    font.setWeight(QFont::Medium);
    setFont(font);
}

// Row 1, column 2 starts at x = 2 * 32 = 64 and y = 1 * 18 = 18.
QRect CutebotRemote::cell(int row, int column) {
    return {column * (keySize.width() + gap), row * (keySize.height() + gap), keySize.width(),
            keySize.height()};
}

void CutebotRemote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor idle = primary;
    idle.setAlphaF(0.1f);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Key& key = keys[row][column];
            if (key.code == 0) {
                continue;
            }
            const bool held = m_pressed == key.code;
            p.setPen(Qt::NoPen);
            p.setBrush(held ? palette().color(QPalette::Highlight) : idle);
            p.drawRoundedRect(QRectF(cell(row, column)), 3, 3);
            p.setPen(held ? QColor(Qt::white) : primary);
            p.drawText(cell(row, column), Qt::AlignCenter, QString::fromUtf8(key.label));
        }
    }
}

void CutebotRemote::mousePressEvent(QMouseEvent* event) {
    // A second press is ignored until the current one has ended.
    if (event->button() != Qt::LeftButton || m_press) {
        return;
    }
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int code = keys[row][column].code;
            if (code != 0 && cell(row, column).contains(event->position().toPoint())) {
                m_press = std::pair{code, event->position()};
                m_pressed = code;
                update();
                emit pressedChanged(m_pressed);
                return;
            }
        }
    }
}

void CutebotRemote::mouseMoveEvent(QMouseEvent* event) {
    // Moving more than 10 pixels from the starting point lets the key go; coming back does not
    // press it again.
    if (m_press && QLineF(m_press->second, event->position()).length() > 10) {
        endPress();
    }
}

void CutebotRemote::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endPress();
    }
}

// Several events can end the same press; clearing m_press first makes the later calls do nothing,
// so the release is signalled once.
void CutebotRemote::endPress() {
    if (!m_press) {
        return;
    }
    const int code = m_press->first;
    m_press.reset();
    if (m_pressed == code) {
        m_pressed = 0;
    }
    update();
    emit pressedChanged(m_pressed);
}

// In these cases the mouse release may never arrive, which would leave the key held.
bool CutebotRemote::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::UngrabMouse) {
        endPress();
    }
    return QWidget::event(event);
}

void CutebotRemote::hideEvent(QHideEvent* event) {
    endPress();
    QWidget::hideEvent(event);
}

} // namespace tarvik
