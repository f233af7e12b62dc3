#include "canvas/CanvasSurface.h"

#include "canvas/CanvasView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tarvik {

CanvasSurface::CanvasSurface(CanvasView& view) : QWidget(nullptr), m_view(view) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // The page fills all it shows with its own background: a fill of the widget's beneath it
    // first, or of the scroll area's viewport, costs a whole frame's pixels again.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CanvasSurface::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (CanvasView::isCanvasKey(*key)) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Each event carries the change since the previous one.
            m_pinch *= 1 + gesture->value();
            m_view.pinchChanged(m_pinch);
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture && m_pinch != 1) {
            m_pinch = 1;
            m_view.pinchEnded();
            return true;
        }
    }
    return QWidget::event(event);
}

void CanvasSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect visible = event->rect() & visibleRegion().boundingRect();
    // What is painted but not shown, as when a hidden view is rendered, keeps the plain
    // background the widget would have had beneath it.
    for (const QRect& unseen : event->region() - visible) {
        painter.fillRect(unseen, palette().brush(backgroundRole()));
    }
    m_view.paintPage(painter, visible);
}

void CanvasSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_view.press(event->position(), event->modifiers().testFlag(Qt::ShiftModifier));
    }
}

void CanvasSurface::mouseMoveEvent(QMouseEvent* event) {
    m_view.hover(event->position());
    m_view.drag(event->position());
}

void CanvasSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_view.release(event->position());
    }
}

void CanvasSurface::keyPressEvent(QKeyEvent* event) {
    if (!m_view.handleKey(*event)) {
        QWidget::keyPressEvent(event);
    }
}

void CanvasSurface::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* menu = m_view.contextMenu()) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

void CanvasSurface::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText() && m_view.acceptsDrops()) {
        event->acceptProposedAction();
        m_view.setDropHighlight(true);
    }
}

void CanvasSurface::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText() && m_view.acceptsDrops()) {
        event->acceptProposedAction();
    }
}

void CanvasSurface::dragLeaveEvent(QDragLeaveEvent*) {
    m_view.setDropHighlight(false);
}

void CanvasSurface::dropEvent(QDropEvent* event) {
    if (m_view.drop(event->mimeData()->text(), event->position())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace tarvik
