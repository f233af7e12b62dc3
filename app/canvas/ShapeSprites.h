#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace tarvik {

/// Small shapes that a page repeats many times (pin markers, badges, header bands), painted
/// once per look, device scale and fraction of a device pixel, then copied: a copy is one blit,
/// where a path is flattened, scanned and filled each time. Copies give the pixels of painting
/// directly. Main thread only.
class ShapeSprites {
public:
    /// The pictures kept at most, in bytes of pixels; past it they are painted anew.
    static constexpr qsizetype maxBytes = qsizetype{8} << 20;

    /// Paints what `paint` draws, which must stay inside `bounds` (page units), as if `paint`
    /// drew it with the painter itself. `look` names everything besides the place that decides
    /// the pixels. Devices and transforms a copy cannot match are painted directly.
    static void draw(QPainter& painter, const QRectF& bounds, const QString& look,
                     const std::function<void(QPainter&)>& paint);
};

} // namespace tarvik
