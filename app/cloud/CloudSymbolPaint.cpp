#include "cloud/CloudSymbolPaint.h"

#include "shell/SymbolIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace tarvik {

void paintTintedSymbol(QPainter& painter, const QString& name, const QRect& rect,
                       const QColor& color) {
    const QIcon icon = symbolIcon(name);
    if (icon.isNull()) {
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage tinted = icon.pixmap(rect.size(), ratio)
                        .toImage()
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&tinted);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), color);
    tint.end();
    painter.drawImage(rect, tinted);
}

} // namespace tarvik
