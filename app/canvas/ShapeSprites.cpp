/*
 * Paints a shape into an image the first time its look, scale and pixel fraction are asked for,
 * and copies that image from then on. draw() places the bounds on the device's pixel grid, looks
 * the key up in one store shared by the whole process, fills the gap if there is one, and lays the
 * picture on. Where a copy does not fit the device, or laying it on is refused, the paint function
 * runs on the painter itself, so the shape appears either way.
 */
#include "canvas/ShapeSprites.h"

#include "canvas/DevicePixelCopies.h"
#include "canvas/ImageBands.h"

#include <QHashFunctions>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace tarvik {

namespace {

// The size of the bounds is not part of the key, so two shapes with equal looks must have equal
// bounds apart from their place. The look holds only a view of its kind, and the store keeps the
// key: that text must live as long as the store does, as a string literal does.
struct Key {
    ShapeSprites::Look look;
    qreal scaleX = 1;
    qreal scaleY = 1;
    long phaseX = 0;
    long phaseY = 0;
    int ring = 0;

    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const {
        return qHashMulti(
            0,
            QLatin1StringView(key.look.kind.data(), static_cast<qsizetype>(key.look.kind.size())),
            key.look.values[0], key.look.values[1], key.look.values[2], key.look.values[3],
            key.scaleX, key.scaleY, key.phaseX, key.phaseY, key.ring);
    }
};

struct Store {
    // The sum of the pictures' pixel bytes is kept beside them; whoever adds or clears pictures
    // has to change both together.
    std::unordered_map<Key, QImage, KeyHash> pictures;
    qsizetype bytes = 0;
};

Store& store() {
    static Store kept;
    return kept;
}

/// The parts of a picture laid on: all of it, or the ring along its edges.
std::vector<QRect> shownParts(const QSize& size, int ring) {
    // A ring that meets itself in the middle leaves no hole to skip. In a picture of 20 by 10, a
    // ring of 5 gives the whole picture, and so does a ring of 0.
    if (ring <= 0 || 2 * ring >= size.width() || 2 * ring >= size.height()) {
        return {QRect(QPoint(0, 0), size)};
    }
    const int w = size.width();
    const int h = size.height();
    // The side strips leave out the corners, because a translucent pixel laid on twice would come
    // out darker. For 20 by 10 and a ring of 3: two strips of 20 by 3 at y 0 and 7, and two of 3
    // by 4 at x 0 and 17.
    return {QRect(0, 0, w, ring), QRect(0, h - ring, w, ring), QRect(0, ring, ring, h - 2 * ring),
            QRect(w - ring, ring, ring, h - 2 * ring)};
}

} // namespace

void ShapeSprites::draw(QPainter& painter, const QRectF& bounds, const Look& look,
                        const std::function<void(QPainter&)>& paint, qreal ring) {
    const QTransform device = painter.deviceTransform();
    if (!DevicePixelCopies::fit(painter, device, 0)) {
        paint(painter);
        return;
    }
    const QRectF placed = device.mapRect(bounds);
    // Rounded outwards, so that partly covered edge pixels are kept: from 10.3 to 20.6 the picture
    // starts at 10 and is 11 pixels wide.
    const QPoint origin(static_cast<int>(std::floor(placed.left())),
                        static_cast<int>(std::floor(placed.top())));
    const QSize size(static_cast<int>(std::ceil(placed.right())) - origin.x(),
                     static_cast<int>(std::ceil(placed.bottom())) - origin.y());
    if (size.isEmpty()) {
        return;
    }
    // Whole device pixels of the ring, rounded down: the picture is transparent further in.
    const auto ringPixels =
        static_cast<int>(std::floor(ring * std::min(device.m11(), device.m22())));
    const Key key{look,
                  device.m11(),
                  device.m22(),
                  DevicePixelCopies::phase(placed.left()),
                  DevicePixelCopies::phase(placed.top()),
                  ringPixels};
    Store& kept = store();
    auto found = kept.pictures.find(key);
    if (found == kept.pictures.end()) {
        // Pages hold few looks; zooming through many scales must not grow the store.
        if (kept.bytes > maxBytes) {
            kept.pictures.clear();
            kept.bytes = 0;
        }
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the picture is moved into the store.
            QPainter onPicture(&picture);
            onPicture.setRenderHints(painter.renderHints());
            // The page transform comes first, then a shift by whole pixels. The fraction of a
            // pixel at which the shape lies therefore stays, and edges are smoothed as they would
            // be in place.
            onPicture.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
            paint(onPicture);
        }
        kept.bytes += picture.sizeInBytes();
        found = kept.pictures.emplace(key, std::move(picture)).first;
    }
    // Laid on in device pixels: the device's scale undone, one picture pixel per pixel.
    const bool laid = DevicePixelCopies::layOn(painter, [&](QPointF shift) {
        const QPointF corner = QPointF(origin) - shift;
        for (const QRect& part : shownParts(found->second.size(), ringPixels)) {
            drawImageInBands(painter, QRectF(corner + QPointF(part.topLeft()), QSizeF(part.size())),
                             found->second, part);
        }
    });
    if (!laid) {
        paint(painter);
    }
}

} // namespace tarvik
