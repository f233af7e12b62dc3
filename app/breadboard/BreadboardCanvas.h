#pragma once

#include "breadboard/BreadboardGestures.h"
#include "breadboard/BreadboardSurfaceCache.h"
#include "simulator/VirtualBoard.h"

#include <QSizeF>
#include <QWidget>

class QPainter;

namespace tarvik {

class BreadboardObserver;

/// The breadboard editor's drawing surface of 470 by 250 points: the board, the parts, the
/// PLC cables and the marker overlay, redrawn whenever the model changes.
class BreadboardCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr QSizeF surfaceSize{470, 250};

    explicit BreadboardCanvas(BreadboardObserver& observer, QWidget* parent = nullptr);

    /// What the running program shows, for the display modules.
    void setSnapshot(const VirtualBoard::Snapshot& snapshot);

    /// Draws everything `zoom` times larger, growing the widget to fit; pointer positions are
    /// mapped back, so gestures keep working in board points.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

    /// Paints every layer into a context of the surface's size.
    void render(QPainter& painter) const;

    BreadboardGestures& gestures() { return m_gestures; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    BreadboardObserver& m_observer;
    VirtualBoard::Snapshot m_snapshot;
    BreadboardGestures m_gestures;
    std::optional<QPointF> m_pressedAt;
    double m_zoom = 1.0;
    mutable BreadboardSurfaceCache m_cache{surfaceSize};

    QPointF boardPoint(QPointF widgetPoint) const { return widgetPoint / m_zoom; }
};

} // namespace tarvik
