/*
 * Painting helpers for the project lists: a symbol tinted in one colour, and a small progress bar
 * with its place in a line.
 */
#include "cloud/CloudSymbolPaint.h"

#include "shell/SymbolIcon.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

namespace tarvik {

void paintTintedSymbol(QPainter& painter, const QString& name, const QRect& rect,
                       const QColor& color) {
    const QIcon icon = symbolIcon(name);
    if (icon.isNull()) {
        return;
    }
    // On a screen with ratio 2 a 16-point symbol is fetched at 32 pixels, so it stays sharp.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage tinted = icon.pixmap(rect.size(), ratio)
                        .toImage()
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&tinted);
    // SourceIn keeps the transparency of the drawing and replaces its colour, so the fill shows
    // only where the symbol has pixels.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), color);
    tint.end();
    painter.drawImage(rect, tinted);
}

QRect cloudProgressBarRect(const QRect& line) {
    constexpr int width = 48;
    constexpr int height = 6;
    // QRect::right() is the last column inside, hence the 1: a line from 0 with width 200 puts the
    // bar at 152 to 199.
    return {line.right() + 1 - width, line.top() + (line.height() - height) / 2, width, height};
}

void paintCloudProgressBar(QPainter& painter, const QRect& rect, double fraction,
                           const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Mid));
    painter.drawRoundedRect(rect, 3, 3);
    QRect done = rect;
    // Clamping keeps the filled part inside the track.
    done.setWidth(static_cast<int>(rect.width() * std::clamp(fraction, 0.0, 1.0)));
    painter.setBrush(palette.color(QPalette::Highlight));
    painter.drawRoundedRect(done, 3, 3);
    painter.restore();
}

} // namespace tarvik
