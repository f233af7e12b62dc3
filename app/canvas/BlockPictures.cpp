#include "canvas/BlockPictures.h"

#include "canvas/DevicePixelCopies.h"
#include "canvas/ImageBands.h"
#include "canvas/PaintedBounds.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

/// Where and how a picture was painted, besides the block's look.
struct Placing {
    qreal scaleX = 1;
    qreal scaleY = 1;
    long phaseX = 0;
    long phaseY = 0;
    QSize size;
    QPainter::RenderHints hints;

    bool operator==(const Placing&) const = default;
};

struct Entry {
    Placing placing;
    BlockLook look;
    /// Only the painted part; null when nothing is kept.
    QImage image;
    /// Where the painted part lies from the corner of the block's device pixels.
    QPoint offset;
    /// The look or place differed from the one before on the latest redraw.
    bool changed = false;
    std::uint64_t used = 0;
};

struct Store {
    std::unordered_map<std::int64_t, Entry> entries;
    qsizetype bytes = 0;
    std::uint64_t clock = 0;

    void release(Entry& entry) {
        bytes -= entry.image.sizeInBytes();
        entry.image = QImage();
    }

    /// Drops the pictures used longest ago, never that of block `keep`, until a quarter of the
    /// room is free again.
    void trim(std::int64_t keep) {
        std::vector<std::pair<std::uint64_t, std::int64_t>> ages;
        ages.reserve(entries.size());
        for (const auto& [id, entry] : entries) {
            if (id != keep) {
                ages.emplace_back(entry.used, id);
            }
        }
        std::sort(ages.begin(), ages.end());
        for (const auto& [used, id] : ages) {
            if (bytes <= BlockPictures::maxBytes / 4 * 3) {
                break;
            }
            const auto found = entries.find(id);
            release(found->second);
            entries.erase(found);
        }
    }
};

Store& store() {
    static Store kept;
    return kept;
}

/// Paints the block on a clear picture of its device pixels and keeps the part it covers.
void paintPicture(Store& kept, Entry& entry, const QTransform& device, const QPoint& corner,
                  const std::function<void(QPainter&)>& paint) {
    QImage picture(entry.placing.size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter onPicture(&picture);
        onPicture.setRenderHints(entry.placing.hints);
        onPicture.setTransform(device * QTransform::fromTranslate(-corner.x(), -corner.y()));
        paint(onPicture);
    }
    const QRect painted = paintedBounds(picture, picture.rect());
    entry.image = painted.isEmpty() ? QImage() : picture.copy(painted);
    entry.offset = painted.topLeft();
    kept.bytes += entry.image.sizeInBytes();
}

} // namespace

bool BlockPictures::draw(QPainter& painter, std::int64_t id, const BlockLook& look,
                         const QRectF& bounds, const std::function<void(QPainter&)>& paint) {
    const QTransform device = painter.deviceTransform();
    if (!DevicePixelCopies::fit(painter, device, 2)) {
        return false;
    }
    const QRectF placed = device.mapRect(bounds);
    const QPoint corner(static_cast<int>(std::floor(placed.left())),
                        static_cast<int>(std::floor(placed.top())));
    const Placing placing{device.m11(),
                          device.m22(),
                          DevicePixelCopies::phase(placed.left()),
                          DevicePixelCopies::phase(placed.top()),
                          QSize(static_cast<int>(std::ceil(placed.right())) - corner.x(),
                                static_cast<int>(std::ceil(placed.bottom())) - corner.y()),
                          painter.renderHints()};
    if (placing.size.isEmpty()) {
        return true;
    }
    if (qsizetype{placing.size.width()} * placing.size.height() > maxPixels) {
        return false;
    }
    Store& kept = store();
    const auto [found, fresh] = kept.entries.try_emplace(id);
    Entry& entry = found->second;
    entry.used = ++kept.clock;
    if (fresh || !(entry.placing == placing && entry.look == look)) {
        // A block changing on every redraw would pay for a picture it never uses again.
        const bool restless = !fresh && entry.changed;
        kept.release(entry);
        entry.placing = placing;
        entry.look = look;
        entry.changed = true;
        if (restless) {
            return false;
        }
        paintPicture(kept, entry, device, corner, paint);
    } else {
        entry.changed = false;
        if (entry.image.isNull()) {
            paintPicture(kept, entry, device, corner, paint);
        }
    }
    if (kept.bytes > maxBytes) {
        kept.trim(id);
    }
    const QImage& image = entry.image;
    if (image.isNull()) {
        // Nothing of the block reaches its pixels.
        return true;
    }
    // Laid on in device pixels: the device's scale undone, one picture pixel per pixel.
    return DevicePixelCopies::layOn(painter, [&](QPointF shift) {
        drawImageInBands(painter,
                         QRectF(QPointF(corner + entry.offset) - shift, QSizeF(image.size())),
                         image, image.rect());
    });
}

} // namespace tarvik
