/*
 * Converts board geometry to Qt points and draws the text, boxes, glows and tinted symbols that
 * the breadboard's drawings are made of. Text goes through a cache of measured sizes per thread,
 * while symbols share one image cache behind a mutex, so several threads can draw at once. The
 * text, glow and symbol helpers place their output around an anchor or centre point.
 */
#include "breadboard/BreadboardDrawing.h"

#include "shell/SymbolIcon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace tarvik::BreadboardDrawing {

QPointF toPoint(const BreadboardPoint& point) {
    return {point.x, point.y};
}

QPointF holePoint(const BreadboardHole& hole) {
    return toPoint(BreadboardGeometry::point(hole));
}

QFont surfaceFont(double pixelSize, QFont::Weight weight, bool fixedWidth) {
    QFont font =
        fixedWidth ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    // Rounds to the nearest whole pixel, so 7.6 gives 8; the lower bound of 1 is there because Qt
    // rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int(pixelSize + 0.5)));
    font.setWeight(weight);
    return font;
}

namespace {

struct TextSize {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

/// A text's size in a font, shaped once per thread: the surface draws the same few texts many
/// times a second, on several threads.
TextSize measured(const QString& text, const QFont& font) {
    thread_local QHash<std::pair<QFont, QString>, TextSize> sizes;
    const std::pair<QFont, QString> key(font, text);
    if (const auto found = sizes.constFind(key); found != sizes.constEnd()) {
        return *found;
    }
    // Readings make new texts all the time; start again rather than grow without end.
    if (sizes.size() > 4096) {
        sizes.clear();
    }
    const QFontMetricsF metrics(font);
    return *sizes.insert(key,
                         {metrics.horizontalAdvance(text), metrics.ascent(), metrics.descent()});
}

} // namespace

void anchoredText(QPainter& painter, const QString& text, QPointF anchor, const QFont& font,
                  const QColor& color, Qt::Alignment alignment) {
    const TextSize size = measured(text, font);
    const double width = size.width;
    // With a text 20 wide and the anchor at 100, the text starts at 100 for left, 80 for right and
    // 90 when neither flag is set.
    const double x = alignment & Qt::AlignLeft    ? anchor.x()
                     : alignment & Qt::AlignRight ? anchor.x() - width
                                                  : anchor.x() - width / 2;
    // drawText takes the baseline, not the top. With ascent 9 and descent 3 the centred baseline
    // lies 3 below the anchor, so the text reaches 6 above and 6 below it.
    const double baseline = alignment & Qt::AlignTop
                                ? anchor.y() + size.ascent
                                : anchor.y() + (size.ascent - size.descent) / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), text);
    painter.restore();
}

void centredText(QPainter& painter, const QString& text, QPointF anchor, double pixelSize,
                 const QColor& color, QFont::Weight weight) {
    anchoredText(painter, text, anchor, surfaceFont(pixelSize, weight), color);
}

void roundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& fill) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill);
}

void glow(QPainter& painter, QPointF centre, double innerRadius, double radius,
          const QColor& color) {
    const double outer = innerRadius + radius;
    QRadialGradient gradient(centre, outer);
    // Keeps the colour's red, green and blue and drops just the alpha, so the fade does not drift
    // towards black.
    QColor clear = color;
    clear.setAlphaF(0);
    gradient.setColorAt(0, color);
    // Holds full colour up to the circle's edge: an inner radius of 4 and a radius of 6 put this
    // stop at 0.4 of 10.
    gradient.setColorAt(innerRadius / outer, color);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
    painter.restore();
}

void tintedSymbol(QPainter& painter, const QString& name, QPointF anchor, double size,
                  const QColor& color) {
    // Drawn at the device's scale so the symbol stays sharp on a 2x surface.
    const double scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Size 12 on a 2x device with the painter scaled by 1.15 needs 27.6 pixels, rounded up to 28.
    const int pixels = std::max(1, int(std::ceil(size * scale * painter.worldTransform().m11())));
    // The surface is redrawn many times a second; rendering the SVG each time costs too much.
    // Parts are drawn side by side on several threads.
    static QMutex guard;
    static QHash<QString, QImage> tinted;
    // Held until the function returns, drawing included, because `found` points into the shared
    // hash and another thread's insert or clear would invalidate it.
    const QMutexLocker locked(&guard);
    const QString key = name + QLatin1Char('/') + QString::number(pixels) + QLatin1Char('/') +
                        QString::number(color.rgba64(), 16);
    auto found = tinted.find(key);
    if (found == tinted.end()) {
        const QImage image = tintedSymbolImage(name, QSize(pixels, pixels), color);
        if (tinted.size() > 256) {
            tinted.clear();
        }
        // Null images are stored as well, so a symbol that could not be made is not tried again on
        // every redraw.
        found = tinted.insert(key, image);
    }
    if (!found->isNull()) {
        painter.drawImage(QRectF(anchor.x() - size / 2, anchor.y() - size / 2, size, size), *found);
    }
}

} // namespace tarvik::BreadboardDrawing
