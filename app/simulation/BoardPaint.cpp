#include "simulation/BoardPaint.h"

#include "shell/SymbolIcon.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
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
    // Three fading rings: close to a blurred shadow, and cheap enough for long LED strips.
    painter.save();
    painter.setPen(Qt::NoPen);
    const double alpha = color.alphaF();
    for (const double step : {1.0, 0.66, 0.33}) {
        color.setAlphaF(float(alpha * 0.3));
        painter.setBrush(color);
        const double r = halfSize + radius * step;
        painter.drawEllipse(center, r, r);
    }
    painter.restore();
}

QPixmap symbol(const QString& name, QColor color, int size) {
    // Drawn from its SVG once per colour and size: the legends and buzzer rows ask every frame.
    static QHash<QString, QPixmap> drawn;
    const QString key = name + QLatin1Char('/') + color.name(QColor::HexArgb) + QLatin1Char('/') +
                        QString::number(size);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd()) {
        return *found;
    }
    QPixmap pixmap = symbolIcon(name).pixmap(size, size);
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

QColor secondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

} // namespace tarvik::BoardPaint
