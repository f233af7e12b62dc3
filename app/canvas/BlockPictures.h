#pragma once

#include "canvas/BlockLook.h"

#include <QRectF>

#include <cstdint>
#include <functional>

class QPainter;

namespace tarvik {

/// Whole ordinary blocks at two or more device pixels a unit, painted once per look, device
/// scale and fraction of a device pixel into a picture of their own and then copied: one blit,
/// where the card, header, labels, pins, badges and border would each be laid on the page by
/// themselves. Each block keeps the picture of its latest look; a block whose look changes
/// (a live value, the selection, an edit) is painted anew, and one whose look changes on every
/// redraw, as a running counter's does, is painted directly until it settles, and so is a block
/// zoomed larger than `maxPixels`, of which a view shows only a part. Past `maxBytes` the
/// pictures used longest ago are dropped. Main thread only.
class BlockPictures {
public:
    static constexpr qsizetype maxBytes = qsizetype{48} << 20;
    static constexpr qsizetype maxPixels = qsizetype{1} << 20;

    /// Lays on the picture of block `id` in that look, which `paint` draws inside `bounds`
    /// (page units) as if it drew with the painter itself, painting it first when it is not
    /// kept; answers false, having drawn nothing, when the block is better painted directly:
    /// a device or transform a copy cannot match, or a look that keeps changing.
    static bool draw(QPainter& painter, std::int64_t id, const BlockLook& look,
                     const QRectF& bounds, const std::function<void(QPainter&)>& paint);
};

} // namespace tarvik
