#include "canvas/TranslucentStroke.h"

#include "canvas/ImageBands.h"
#include "canvas/PaintedBounds.h"

#include <QHashFunctions>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

// Strokes whose pieces are larger than this many device pixels are drawn anew every time.
constexpr qsizetype maxKeptPixels = qsizetype{1} << 20;
// The kept strokes at most, in bytes of pixels.
constexpr qsizetype maxKeptBytes = qsizetype{16} << 20;

/// One piece of a stroke, drawn opaque and then faded to the pen's opacity once: where it lies
/// relative to the stroke's corner.
struct Piece {
    QRect place;
    QImage image;
};

/// A stroke's pieces, by its device points relative to its corner, its pen and whether it was
/// antialiased: a page redraws the same wires and dividers frame after frame, and a moved view
/// moves them by whole device pixels.
struct Kept {
    std::vector<QPointF> points;
    QPen pen;
    bool antialiased = false;
    std::vector<Piece> pieces;
};

struct Store {
    std::unordered_map<std::size_t, Kept> strokes;
    qsizetype bytes = 0;
};

Store& store() {
    static Store kept;
    return kept;
}

void strokeDirectly(QPainter& painter, const QPointF* points, int count, const QPen& pen) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points, count);
}

/// The picture faded as the raster engine fades it when laying it on at that opacity.
QImage faded(const QImage& image, qreal opacity) {
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(opacity);
    painter.drawImage(QPoint(0, 0), image);
    return result;
}

/// The stroke's pixels in each rectangle of the region, the region relative to the corner,
/// stroked with the pen made opaque and faded to its opacity afterwards.
std::vector<Piece> drawPieces(const QRegion& region, const QPoint& corner, const QTransform& device,
                              const QPointF* points, int count, const QPen& pen,
                              QPainter::RenderHints hints) {
    QPen opaque = pen;
    QColor color = pen.color();
    color.setAlphaF(1);
    opaque.setColor(color);
    std::vector<Piece> pieces;
    for (const QRect& rect : region) {
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter onPiece(&image);
            onPiece.setRenderHints(hints);
            onPiece.setTransform(device * QTransform::fromTranslate(-rect.left(), -rect.top()));
            strokeDirectly(onPiece, points, count, opaque);
        }
        // Laid on at full opacity later, so the engine blends it plainly, which is quicker
        // than blending at an opacity and gives the same pixels.
        if (pen.color().alpha() < 255) {
            image = faded(image, pen.color().alphaF());
        }
        // Kept and laid on only as large as what it holds: a pen's reach around a segment
        // leaves most of a straight piece clear.
        const QRect painted = paintedBounds(image, image.rect());
        if (!painted.isEmpty()) {
            pieces.push_back({painted.translated(rect.topLeft() - corner), image.copy(painted)});
        }
    }
    return pieces;
}

std::size_t strokeKey(const std::vector<QPointF>& points, const QPen& pen, bool antialiased) {
    // The rest of the pen is compared when a stroke is found.
    std::size_t seed =
        qHashMulti(0, pen.widthF(), pen.color().rgba(), static_cast<int>(pen.capStyle()),
                   static_cast<int>(pen.joinStyle()), antialiased);
    for (const QPointF& point : points) {
        seed = qHashMulti(seed, point.x(), point.y());
    }
    return seed;
}

} // namespace

void strokeTranslucent(QPainter& painter, const QPointF* points, int count, const QPen& pen) {
    const QTransform device = painter.deviceTransform();
    const qreal alpha = pen.color().alphaF();
    QPaintDevice* target = painter.device();
    if (count < 2 || alpha <= 0 || target == nullptr || painter.paintEngine() == nullptr ||
        painter.paintEngine()->type() != QPaintEngine::Raster ||
        device.type() > QTransform::TxScale ||
        painter.worldTransform().type() > QTransform::TxScale || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        strokeDirectly(painter, points, count, pen);
        return;
    }
    // The device pixels the stroke can touch: each segment's points, widened by the pen and
    // its joins. A bent wire leaves most of its bounding box empty, so only these pieces are
    // drawn and laid on.
    const qreal scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    const qreal reach = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin
                            ? std::max<qreal>(1, pen.miterLimit())
                            : std::sqrt(qreal{2});
    const qreal pad = (pen.isCosmetic() ? pen.widthF() : pen.widthF() * scale) * reach / 2 + 2;
    std::vector<QPointF> mapped;
    mapped.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        mapped.push_back(device.map(points[i]));
    }
    QRegion region;
    qsizetype pixels = 0;
    for (std::size_t i = 1; i < mapped.size(); ++i) {
        const QPointF& from = mapped[i - 1];
        const QPointF& to = mapped[i];
        const QRect rect(QPoint(static_cast<int>(std::floor(std::min(from.x(), to.x()) - pad)),
                                static_cast<int>(std::floor(std::min(from.y(), to.y()) - pad))),
                         QPoint(static_cast<int>(std::ceil(std::max(from.x(), to.x()) + pad)),
                                static_cast<int>(std::ceil(std::max(from.y(), to.y()) + pad))));
        pixels += qsizetype{rect.width()} * rect.height();
        region += rect;
    }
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
    if (!region.intersects(bounds)) {
        return;
    }

    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    const QPoint corner = region.boundingRect().topLeft();
    std::vector<Piece> drawn;
    const std::vector<Piece>* pieces = &drawn;
    if (pixels <= maxKeptPixels) {
        for (QPointF& point : mapped) {
            point -= QPointF(corner);
        }
        Store& kept = store();
        const std::size_t key = strokeKey(mapped, pen, antialiased);
        auto found = kept.strokes.find(key);
        if (found == kept.strokes.end() || found->second.points != mapped ||
            found->second.pen != pen || found->second.antialiased != antialiased) {
            // A view holds a few hundred strokes; zooming through many scales must not grow
            // the store.
            if (kept.bytes > maxKeptBytes) {
                kept.strokes.clear();
                kept.bytes = 0;
            }
            Kept stroke{
                mapped, pen, antialiased,
                drawPieces(region, corner, device, points, count, pen, painter.renderHints())};
            for (const Piece& piece : stroke.pieces) {
                kept.bytes += piece.image.sizeInBytes();
            }
            found = kept.strokes.insert_or_assign(key, std::move(stroke)).first;
        }
        pieces = &found->second.pieces;
    } else {
        drawn =
            drawPieces(region & bounds, corner, device, points, count, pen, painter.renderHints());
    }

    // Laid on in device pixels: the device's scale undone, one piece pixel per pixel.
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / added.m22()));
    const QTransform placed = painter.deviceTransform();
    if (placed.type() > QTransform::TxTranslate) {
        painter.restore();
        strokeDirectly(painter, points, count, pen);
        return;
    }
    const QPointF shift = QPointF(corner) - QPointF(placed.dx(), placed.dy());
    for (const Piece& piece : *pieces) {
        const QRect shown = piece.place & bounds.translated(-corner);
        drawImageInBands(painter, QRectF(QPointF(shown.topLeft()) + shift, QSizeF(shown.size())),
                         piece.image, shown.translated(-piece.place.topLeft()));
    }
    painter.restore();
}

} // namespace tarvik
