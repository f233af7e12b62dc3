#pragma once

#include <QWidget>

namespace tarvik {

class CanvasView;

/// The drawn page inside the canvas's scroll area: it paints the page and hands the pointer,
/// keys, drops, pinches and context-menu requests to its view, in its own pixel coordinates.
class CanvasSurface : public QWidget {
    Q_OBJECT

public:
    explicit CanvasSurface(CanvasView& view);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CanvasView& m_view;
    /// The magnification of the pinch in progress, 1 between pinches.
    qreal m_pinch = 1;
};

} // namespace tarvik
