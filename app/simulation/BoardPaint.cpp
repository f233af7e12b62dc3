#include "simulation/BoardPaint.h"

#include "shell/SymbolIcon.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>

namespace tarvik::BoardPaint {

QFont font(const QWidget& widget, double size, bool bold, bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : widget.font();
    // The sizes are the drawn board's own; the desktop's fonts read smaller, so they grow a
    // little to stay legible.
    font.setPixelSize(int(size * 1.25 + 0.5));
    font.setBold(bold);
    return font;
}

void glow(QPainter& painter, QPointF center, double halfSize, double radius, QColor color) {
    if (radius <= 0 || color.alpha() == 0) {
        return;
    }
    const double outer = halfSize + radius;
    QRadialGradient halo(center, outer);
    QColor clear = color;
    clear.setAlpha(0);
    halo.setColorAt(halfSize / outer, color);
    halo.setColorAt(1, clear);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(center, outer, outer);
    painter.restore();
}

QPixmap symbol(const QString& name, QColor color, int size) {
    QPixmap pixmap = symbolIcon(name).pixmap(size, size);
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

QColor secondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

} // namespace tarvik::BoardPaint
