#include "canvas/ShapeSprites.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace tarvik {

namespace {

// Places closer than this fraction of a device pixel share a picture.
constexpr qreal phaseSteps = 256;

bool copiesMatch(const QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    return painter.paintEngine() != nullptr &&
           painter.paintEngine()->type() == QPaintEngine::Raster &&
           device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
           painter.worldTransform().type() <= QTransform::TxScale && painter.opacity() >= 1 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

void ShapeSprites::draw(QPainter& painter, const QRectF& bounds, const QString& look,
                        const std::function<void(QPainter&)>& paint) {
    if (!copiesMatch(painter)) {
        paint(painter);
        return;
    }
    static QHash<QString, QImage> pictures;
    static qsizetype bytes = 0;

    const QTransform device = painter.deviceTransform();
    const QRectF placed = device.mapRect(bounds);
    const QPoint origin(static_cast<int>(std::floor(placed.left())),
                        static_cast<int>(std::floor(placed.top())));
    const QSize size(static_cast<int>(std::ceil(placed.right())) - origin.x(),
                     static_cast<int>(std::ceil(placed.bottom())) - origin.y());
    if (size.isEmpty()) {
        return;
    }
    const QString key = look + QStringLiteral("|%1|%2|%3|%4")
                                   .arg(device.m11(), 0, 'g', 17)
                                   .arg(device.m22(), 0, 'g', 17)
                                   .arg(std::lround((placed.left() - origin.x()) * phaseSteps))
                                   .arg(std::lround((placed.top() - origin.y()) * phaseSteps));
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        // Pages hold few looks; zooming through many scales must not grow the store.
        if (bytes > maxBytes) {
            pictures.clear();
            bytes = 0;
        }
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter onPicture(&picture);
            onPicture.setRenderHints(painter.renderHints());
            onPicture.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
            paint(onPicture);
        }
        bytes += picture.sizeInBytes();
        found = pictures.insert(key, picture);
    }
    // Laid on in device pixels: the device's scale undone, one picture pixel per pixel.
    const QTransform world = painter.worldTransform();
    const QTransform added = world.inverted() * device;
    painter.setWorldTransform(QTransform::fromScale(1 / added.m11(), 1 / added.m22()));
    const QTransform shift = painter.deviceTransform();
    if (shift.type() > QTransform::TxTranslate) {
        painter.setWorldTransform(world);
        paint(painter);
        return;
    }
    painter.drawImage(QPointF(origin) - QPointF(shift.dx(), shift.dy()), *found);
    painter.setWorldTransform(world);
}

} // namespace tarvik
