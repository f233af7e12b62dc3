#include "canvas/TextSprites.h"

#include "canvas/ImageBands.h"

#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Places closer than this fraction of a device pixel share a picture.
constexpr qreal phaseSteps = 256;
// Room around the line's box for glyphs that reach beyond it, in line heights.
constexpr qreal overhang = 0.25;

struct Key {
    QString text;
    QRgb color = 0;
    qreal scaleX = 1;
    qreal scaleY = 1;
    long phaseX = 0;
    long phaseY = 0;

    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.color, key.scaleX, key.scaleY, key.phaseX, key.phaseY);
}

/// A picture and where its top left lies from the text's device corner, in device pixels.
struct Picture {
    QImage image;
    QPoint offset;
};

struct Store {
    QHash<Key, Picture> pictures;
    qsizetype bytes = 0;
};

Store& store() {
    static Store kept;
    return kept;
}

/// The smallest part of a picture that holds all its pixels that are not fully transparent;
/// empty when there are none. The rest would only be blended for nothing on every redraw.
QRect inkBounds(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool copiesMatch(const QPainter& painter, const QTransform& device) {
    return painter.paintEngine() != nullptr &&
           painter.paintEngine()->type() == QPaintEngine::Raster &&
           device.type() <= QTransform::TxScale && device.m11() >= 2 && device.m22() >= 2 &&
           painter.worldTransform().type() <= QTransform::TxScale && painter.opacity() >= 1 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.pen().style() != Qt::NoPen && painter.pen().brush().style() == Qt::SolidPattern;
}

} // namespace

bool TextSprites::draw(QPainter& painter, const QPointF& topLeft, const QString& key,
                       const QStaticText& text, const QSizeF& size) {
    const QTransform device = painter.deviceTransform();
    if (!copiesMatch(painter, device)) {
        return false;
    }
    const QPointF placed = device.map(topLeft);
    const QPoint corner(static_cast<int>(std::floor(placed.x())),
                        static_cast<int>(std::floor(placed.y())));
    const QColor color = painter.pen().color();
    const Key found{key,
                    color.rgba(),
                    device.m11(),
                    device.m22(),
                    std::lround((placed.x() - corner.x()) * phaseSteps),
                    std::lround((placed.y() - corner.y()) * phaseSteps)};
    Store& kept = store();
    auto picture = kept.pictures.constFind(found);
    if (picture == kept.pictures.constEnd()) {
        if (kept.bytes > maxBytes) {
            kept.pictures.clear();
            kept.bytes = 0;
        }
        const qreal margin = overhang * size.height();
        const QRect box =
            QRectF(QPointF(placed.x() - margin * device.m11(), placed.y() - margin * device.m22()),
                   QSizeF((size.width() + 2 * margin) * device.m11(),
                          (size.height() + 2 * margin) * device.m22()))
                .toAlignedRect();
        QImage painted(box.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            // The text lies on the picture as on the device, shifted by whole pixels.
            QPainter onPicture(&painted);
            onPicture.setRenderHints(painter.renderHints());
            onPicture.setFont(painter.font());
            onPicture.setPen(painter.pen());
            onPicture.setTransform(device * QTransform::fromTranslate(-box.left(), -box.top()));
            onPicture.drawStaticText(topLeft, text);
        }
        const QRect ink = inkBounds(painted);
        Picture made{ink.isEmpty() ? QImage() : painted.copy(ink),
                     box.topLeft() + ink.topLeft() - corner};
        kept.bytes += made.image.sizeInBytes();
        picture = kept.pictures.insert(found, std::move(made));
    }
    if (picture->image.isNull()) {
        // Blanks only: nothing to lay on.
        return true;
    }
    // Laid on in device pixels: the device's scale undone, one picture pixel per pixel.
    const QTransform world = painter.worldTransform();
    const QTransform added = world.inverted() * device;
    painter.setWorldTransform(QTransform::fromScale(1 / added.m11(), 1 / added.m22()));
    const QTransform shift = painter.deviceTransform();
    if (shift.type() > QTransform::TxTranslate) {
        painter.setWorldTransform(world);
        return false;
    }
    const QPointF origin = QPointF(corner + picture->offset) - QPointF(shift.dx(), shift.dy());
    drawImageInBands(painter, QRectF(origin, QSizeF(picture->image.size())), picture->image,
                     picture->image.rect());
    painter.setWorldTransform(world);
    return true;
}

} // namespace tarvik
