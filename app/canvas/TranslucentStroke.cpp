#include "canvas/TranslucentStroke.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarvik {

namespace {

/// The bytes of the scratch layer, kept between strokes so that a frame allocates nothing.
std::vector<uchar>& scratch() {
    static std::vector<uchar> bytes;
    return bytes;
}

void strokeDirectly(QPainter& painter, const QPointF* points, int count, const QPen& pen) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points, count);
}

} // namespace

void strokeTranslucent(QPainter& painter, const QPointF* points, int count, const QPen& pen) {
    const QTransform device = painter.deviceTransform();
    const qreal alpha = pen.color().alphaF();
    QPaintDevice* target = painter.device();
    if (count < 2 || alpha >= 1 || alpha <= 0 || target == nullptr ||
        painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
        device.type() > QTransform::TxScale ||
        painter.worldTransform().type() > QTransform::TxScale || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        strokeDirectly(painter, points, count, pen);
        return;
    }
    // The device pixels the stroke can touch: its points, widened by the pen and its joins.
    const QPointF first = device.map(points[0]);
    qreal left = first.x();
    qreal right = left;
    qreal top = first.y();
    qreal bottom = top;
    for (int i = 1; i < count; ++i) {
        const QPointF point = device.map(points[i]);
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    const qreal scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    const qreal pad = (pen.isCosmetic() ? pen.widthF() : pen.widthF() * scale) *
                          std::max<qreal>(1, pen.miterLimit()) / 2 +
                      2;
    // The scale the device adds to the painter's own transform (its pixel ratio, also when
    // the painting is redirected to a picture of another ratio).
    const QTransform added = painter.worldTransform().inverted() * device;
    const qreal ratio = added.m11();
    // What can show: the region being painted, else the whole device; and the painter's clip.
    QRect bounds = painter.paintEngine()->systemClip().boundingRect();
    if (bounds.isEmpty()) {
        bounds = QRect(0, 0, static_cast<int>(std::ceil(target->width() * ratio)),
                       static_cast<int>(std::ceil(target->height() * ratio)));
    }
    if (painter.hasClipping()) {
        bounds &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
    }
    const QRect layer = QRect(QPoint(static_cast<int>(std::floor(left - pad)),
                                     static_cast<int>(std::floor(top - pad))),
                              QPoint(static_cast<int>(std::ceil(right + pad)),
                                     static_cast<int>(std::ceil(bottom + pad)))) &
                        bounds;
    if (layer.isEmpty()) {
        return;
    }
    const qsizetype bytesPerLine = qsizetype{layer.width()} * 4;
    std::vector<uchar>& bytes = scratch();
    bytes.resize(std::max<std::size_t>(bytes.size(), static_cast<std::size_t>(bytesPerLine) *
                                                         static_cast<std::size_t>(layer.height())));
    std::memset(bytes.data(), 0, static_cast<std::size_t>(bytesPerLine) * layer.height());
    QImage image(bytes.data(), layer.width(), layer.height(), bytesPerLine,
                 QImage::Format_ARGB32_Premultiplied);

    QPen opaque = pen;
    QColor color = pen.color();
    color.setAlphaF(1);
    opaque.setColor(color);
    {
        QPainter onLayer(&image);
        onLayer.setRenderHints(painter.renderHints());
        onLayer.setTransform(device * QTransform::fromTranslate(-layer.left(), -layer.top()));
        strokeDirectly(onLayer, points, count, opaque);
    }

    // Laid on in device pixels: the device's scale undone, one layer pixel per pixel.
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / added.m22()));
    const QTransform placed = painter.deviceTransform();
    if (placed.type() > QTransform::TxTranslate) {
        painter.restore();
        strokeDirectly(painter, points, count, pen);
        return;
    }
    painter.setOpacity(alpha);
    painter.drawImage(QPointF(layer.topLeft()) - QPointF(placed.dx(), placed.dy()), image);
    painter.restore();
}

} // namespace tarvik
