/*
 * Shows the breadboard in a widget and turns mouse events into gestures on it. Painting goes
 * through render(), which draws the cached picture and then the markers on top; paintEvent() adds
 * the zoom, so render() itself works in unscaled board coordinates. Mouse positions pass through
 * boardPoint() before they reach the gestures, and m_pressedAt decides whether a move is a drag or
 * a hover.
 */
#include "breadboard/BreadboardCanvas.h"

#include "breadboard/BreadboardMarkers.h"
#include "breadboard/BreadboardObserver.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarvik {

BreadboardCanvas::BreadboardCanvas(BreadboardObserver& observer, QWidget* parent)
    : QWidget(parent), m_observer(observer), m_gestures(observer.board()) {
    setFixedSize(surfaceSize.toSize());
    // Without tracking, Qt sends moves only while a button is held, and there would be no hover.
    setMouseTracking(true);
    connect(&m_observer, &BreadboardObserver::changed, this, [this] { update(); });
}

void BreadboardCanvas::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_snapshot = snapshot;
    update();
}

void BreadboardCanvas::setZoom(double zoom) {
    m_zoom = zoom;
    setFixedSize((surfaceSize * zoom).toSize());
    update();
}

void BreadboardCanvas::render(QPainter& painter) const {
    m_cache.paint(painter, m_observer.board(), m_snapshot);
    drawMarkerOverlay(painter, m_observer.board());
}

void BreadboardCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.scale(m_zoom, m_zoom);
    render(painter);
}

void BreadboardCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressedAt = boardPoint(event->position());
    // The drag starts at the press itself, so even a click without movement gives a full gesture.
    m_gestures.dragChanged(*m_pressedAt);
}

void BreadboardCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedAt) {
        m_gestures.dragChanged(boardPoint(event->position()));
    } else {
        m_gestures.hoverChanged(boardPoint(event->position()));
    }
}

void BreadboardCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressedAt) {
        return;
    }
    const QPointF location = boardPoint(event->position());
    // Pressed at (40, 60) and released at (52, 60) gives (12, 0). The press point is needed here,
    // so it is cleared only afterwards, yet before dragEnded() runs.
    const QPointF translation = location - *m_pressedAt;
    m_pressedAt.reset();
    m_gestures.dragEnded(location, translation);
}

void BreadboardCanvas::leaveEvent(QEvent*) {
    m_gestures.hoverChanged(std::nullopt);
}

} // namespace tarvik
