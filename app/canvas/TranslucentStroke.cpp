#include "canvas/TranslucentStroke.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarvik {

namespace {

/// The bytes of the scratch layer, kept between strokes so that a frame allocates nothing.
// The raster engine hands a blend of 96 rows or more to its worker threads.
constexpr int maxBandRows = 64;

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
    // The device pixels the stroke can touch: each segment's points, widened by the pen and
    // its joins. A bent wire leaves most of its bounding box empty, so only these pieces of the
    // layer are cleared and laid on.
    const qreal scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    const qreal reach = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin
                            ? std::max<qreal>(1, pen.miterLimit())
                            : std::sqrt(qreal{2});
    const qreal pad = (pen.isCosmetic() ? pen.widthF() : pen.widthF() * scale) * reach / 2 + 2;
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
    QRegion pieces;
    QPointF from = device.map(points[0]);
    for (int i = 1; i < count; ++i) {
        const QPointF to = device.map(points[i]);
        pieces += QRect(QPoint(static_cast<int>(std::floor(std::min(from.x(), to.x()) - pad)),
                               static_cast<int>(std::floor(std::min(from.y(), to.y()) - pad))),
                        QPoint(static_cast<int>(std::ceil(std::max(from.x(), to.x()) + pad)),
                               static_cast<int>(std::ceil(std::max(from.y(), to.y()) + pad)))) &
                  bounds;
        from = to;
    }
    const QRect layer = pieces.boundingRect();
    if (layer.isEmpty()) {
        return;
    }
    const qsizetype bytesPerLine = qsizetype{layer.width()} * 4;
    std::vector<uchar>& bytes = scratch();
    bytes.resize(std::max<std::size_t>(bytes.size(), static_cast<std::size_t>(bytesPerLine) *
                                                         static_cast<std::size_t>(layer.height())));
    // The stroke covers no pixel outside the pieces, so the rest of the layer is left as it is.
    for (const QRect& piece : pieces) {
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            std::memset(bytes.data() + (y - layer.top()) * bytesPerLine +
                            (piece.left() - layer.left()) * 4,
                        0, static_cast<std::size_t>(piece.width()) * 4);
        }
    }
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
    const QPointF shift = QPointF(layer.topLeft()) - QPointF(placed.dx(), placed.dy());
    for (const QRect& piece : pieces) {
        // Bands short enough that the engine blends them itself rather than waking its
        // worker threads for each.
        for (int top = piece.top(); top <= piece.bottom(); top += maxBandRows) {
            const QRect band(piece.left(), top, piece.width(),
                             std::min(maxBandRows, piece.bottom() + 1 - top));
            painter.drawImage(QPointF(band.topLeft() - layer.topLeft()) + shift, image,
                              QRectF(band.translated(-layer.topLeft())));
        }
    }
    painter.restore();
}

} // namespace tarvik
