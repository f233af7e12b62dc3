#include "canvas/GridDots.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tarvik {

namespace {

// The dot's corner is this far up and left of its grid point.
constexpr qreal dotOffset = 0.5;

/// The page coordinates of the first and last grid lines within [low, high].
std::pair<qreal, qreal> gridLines(qreal low, qreal high, qreal step) {
    const qreal first = std::floor(low / step) * step;
    return {first, first + std::floor((high - first) / step) * step};
}

void fillRow(QPainter& painter, qreal y, qreal left, qreal right, qreal step, qreal side,
             const QColor& color) {
    for (qreal x = left; x <= right; x += step) {
        painter.fillRect(QRectF(x - dotOffset, y - dotOffset, side, side), color);
    }
}

/// The whole number of device pixels between two rows of dots, or 0 when the painter's
/// transform does not repeat the rows on whole pixels.
int devicePeriod(const QPainter& painter, qreal step) {
    const QTransform device = painter.deviceTransform();
    if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
        device.type() > QTransform::TxScale || device.m22() <= 0 ||
        painter.worldTransform().type() > QTransform::TxScale || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return 0;
    }
    const qreal period = step * device.m22();
    const auto whole = static_cast<int>(std::lround(period));
    return whole >= 2 && std::abs(period - whole) < 1e-9 * period ? whole : 0;
}

} // namespace

void drawGridDots(QPainter& painter, const QRectF& area, qreal step, qreal side,
                  const QColor& color) {
    const QRectF rect = area.normalized();
    const auto [left, right] = gridLines(rect.left(), rect.right(), step);
    const auto [top, bottom] = gridLines(rect.top(), rect.bottom(), step);
    if (right < left || bottom < top) {
        return;
    }
    const int period = devicePeriod(painter, step);
    const QTransform device = painter.deviceTransform();
    const QRectF firstRow =
        device.mapRect(QRectF(left - dotOffset, top - dotOffset, right - left + side, side));
    const QRect strip = firstRow.toAlignedRect();
    if (period == 0 || strip.height() > period) {
        for (qreal y = top; y <= bottom; y += step) {
            fillRow(painter, y, left, right, step, side, color);
        }
        return;
    }
    // One row of dots over a clear strip of whole device pixels; every later row falls on the
    // same fractions of a pixel, a whole number of pixels further down.
    QImage row(strip.size(), QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    {
        QPainter onRow(&row);
        onRow.setRenderHints(painter.renderHints());
        onRow.setTransform(device * QTransform::fromTranslate(-strip.left(), -strip.top()));
        fillRow(onRow, top, left, right, step, side, color);
    }
    // Laid on in device pixels: the device's scale undone, one strip pixel per pixel.
    const QTransform added = painter.worldTransform().inverted() * device;
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / added.m11(), 1 / added.m22()));
    const QTransform placed = painter.deviceTransform();
    const QPointF origin = QPointF(strip.topLeft()) - QPointF(placed.dx(), placed.dy());
    const auto rows = static_cast<int>(std::lround((bottom - top) / step)) + 1;
    for (int r = 0; r < rows; ++r) {
        painter.drawImage(origin + QPointF(0, static_cast<qreal>(r) * period), row);
    }
    painter.restore();
}

} // namespace tarvik
