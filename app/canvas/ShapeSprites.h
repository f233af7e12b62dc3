#pragma once

#include <QRectF>

#include <array>
#include <functional>
#include <string_view>

class QPainter;

namespace tarvik {

/// Small shapes that a page repeats many times (pin markers, badges, header bands, borders),
/// painted once per look, device scale and fraction of a device pixel, then copied: a copy is
/// one blit, where a path is flattened, scanned and filled each time. Copies give the pixels
/// of painting directly. Main thread only.
class ShapeSprites {
public:
    /// The pictures kept at most, in bytes of pixels; past it they are painted anew.
    static constexpr qsizetype maxBytes = qsizetype{24} << 20;

    /// Everything besides the place that decides a shape's pixels: what it is and up to four
    /// numbers (colours, sizes).
    struct Look {
        std::string_view kind;
        std::array<double, 4> values{};

        bool operator==(const Look&) const = default;
    };

    /// Paints what `paint` draws, which must stay inside `bounds` (page units), as if `paint`
    /// drew it with the painter itself. With a ring, `paint` draws nothing further inside the
    /// bounds than that (page units), and only the ring is laid on. Devices and transforms a
    /// copy cannot match are painted directly.
    static void draw(QPainter& painter, const QRectF& bounds, const Look& look,
                     const std::function<void(QPainter&)>& paint, qreal ring = 0);
};

} // namespace tarvik
