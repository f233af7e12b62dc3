/*
 * Turns mouse input on a library row into a drag or a double-click action. A left press stores its
 * position; a move far enough from it clears the position and runs startDrag, which puts the item
 * text and a preview image into a QDrag and hands it to the installed starter or to Qt's own drag
 * loop. A release clears the position too, so later moves start nothing. The starter is shared by
 * the rows of the process, not kept per widget.
 */
#include "shell/LibraryDragSource.h"

#include "shell/SymbolIcon.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace tarvik {

namespace {

// Built on first use, so a starter can be set without depending on the initialisation order of
// source files.
LibraryDragSource::DragStarter& dragStarter() {
    static LibraryDragSource::DragStarter starter;
    return starter;
}

} // namespace

LibraryDragSource::LibraryDragSource(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
}

// Once set, even an empty text counts as a preview; before that, startDrag uses a transparent 1 x
// 1 image.
void LibraryDragSource::setPreview(const QString& text, const QColor& color) {
    m_previewText = text;
    m_previewColor = color;
}

QPixmap LibraryDragSource::dragPreview(const QString& text, const QColor& color, qreal scale) {
    constexpr int padding = 6;
    constexpr int symbolSize = 12;
    constexpr int gap = 4;
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // Logical units: a text 50 wide and 16 high gives 6+12+4+50+6 = 78 by 6+16+6 = 28, which at
    // scale 2 becomes a pixmap of 156 x 56 pixels.
    const QSize size(padding + symbolSize + gap + metrics.horizontalAdvance(text) + padding,
                     padding + std::max(symbolSize, metrics.height()) + padding);
    QPixmap image(size * scale);
    // A scale of 0, for example, leaves no pixels to paint on.
    if (image.isNull()) {
        QPixmap empty(1, 1);
        empty.fill(Qt::transparent);
        return empty;
    }
    // Must come before the painter is created, so that the drawing below can use logical units.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), 5, 5);
    painter.fillPath(shape, color);
    const QIcon symbol = symbolIcon(QStringLiteral("square.on.square"));
    const int symbolTop = (size.height() - symbolSize) / 2;
    symbol.paint(&painter, QRect(padding, symbolTop, symbolSize, symbolSize));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(padding + symbolSize + gap, 0, size.width(), size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

void LibraryDragSource::setDragStarter(DragStarter starter) {
    dragStarter() = std::move(starter);
}

bool LibraryDragSource::isMenuPress(const QMouseEvent& event) {
    return event.button() == Qt::RightButton ||
           (event.button() == Qt::LeftButton && event.modifiers().testFlag(Qt::ControlModifier));
}

void LibraryDragSource::mousePressEvent(QMouseEvent* event) {
    // An ignored event passes on to the parent widget, and no drag position is stored.
    if (isMenuPress(*event)) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->position().toPoint();
    }
    event->accept();
}

// Qt reports the second press of a double click here instead of as a press; a third press
// in the same series is an ordinary press again, so the action runs once per double click.
void LibraryDragSource::mouseDoubleClickEvent(QMouseEvent* event) {
    if (isMenuPress(*event)) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The second press can also begin a drag, just like a first one.
        m_pressedAt = event->position().toPoint();
        if (m_doubleClick) {
            m_doubleClick();
        }
    }
    event->accept();
}

void LibraryDragSource::mouseReleaseEvent(QMouseEvent* event) {
    m_pressedAt.reset();
    event->accept();
}

void LibraryDragSource::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressedAt) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - *m_pressedAt;
    // Straight-line distance: a move by (2, 2) is about 2.83 and waits, a move by (3, 0) is
    // exactly 3 and starts the drag.
    if (std::hypot(delta.x(), delta.y()) >= dragDistance) {
        // One press starts at most one drag.
        m_pressedAt.reset();
        startDrag();
    }
}

void LibraryDragSource::startDrag() {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(m_item);
    drag->setMimeData(data);
    QPixmap image(1, 1);
    image.fill(Qt::transparent);
    if (m_previewText) {
        // The window has no handle until its native window exists; 2.0 stands in until then.
        const qreal scale =
            window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : 2.0;
        image = dragPreview(*m_previewText, m_previewColor, scale);
    }
    drag->setPixmap(image);
    // The image is centred on the pointer.
    const QSizeF imageSize = image.deviceIndependentSize();
    drag->setHotSpot(QPoint(qRound(imageSize.width() / 2), qRound(imageSize.height() / 2)));
    if (dragStarter()) {
        dragStarter()(*drag);
    } else {
        drag->exec(Qt::CopyAction);
    }
    // The mime data belongs to the drag since setMimeData and is deleted with it.
    drag->deleteLater();
}

} // namespace tarvik
