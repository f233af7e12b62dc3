/*
 * Computes the geometry of a printout in two steps: forBounds and drawingRect place the drawing on
 * the paper in points, and fitOnto maps that paper onto the pixels of a device.
 */
#include "sheets/PrintLayout.h"

#include <algorithm>

namespace tarvik {

PrintLayout PrintLayout::forBounds(const QRectF& bounds, const QSizeF& paper) {
    PrintLayout layout;
    layout.content = bounds.isNull() ? QRectF(0, 0, 100, 100)
                                     : bounds.adjusted(-contentPadding, -contentPadding,
                                                       contentPadding, contentPadding);
    // On 842 x 595 paper, content of 1020 x 620 gives 786 / 1020 = 0.77 and 517 / 620 = 0.83; the
    // smaller one wins, so both directions fit.
    layout.scale =
        std::min({(paper.width() - 2 * margin) / layout.content.width(),
                  (paper.height() - reservedHeight) / layout.content.height(), largestScale});
    return layout;
}

QSizeF PrintLayout::paperPoints(PaperSize size) {
    switch (size) {
    case PaperSize::a4:
        break;
    case PaperSize::a4Extra:
        return {913, 667};
    case PaperSize::a3:
        return {1191, 842};
    case PaperSize::a3Extra:
        return {1305, 913};
    case PaperSize::a2:
        return {1684, 1191};
    }
    return {842, 595};
}

QTransform PrintLayout::fitOnto(const QSizeF& paper, const QSizeF& device) {
    const bool turn = device.height() > device.width() && paper.width() > paper.height();
    const QSizeF upright = turn ? QSizeF(device.height(), device.width()) : device;
    const double scale =
        std::min(upright.width() / paper.width(), upright.height() / paper.height());
    const double dx = (upright.width() - paper.width() * scale) / 2;
    const double dy = (upright.height() - paper.height() * scale) / 2;
    QTransform transform;
    // Paper 842 x 595 on a 595 x 842 device has scale 1 and no offset: point (x, y) lands at (595
    // - y, x). The later offset and scale act in the turned axes.
    if (turn) {
        // The paper's top edge runs down the device's right edge.
        transform.translate(device.width(), 0);
        transform.rotate(90);
    }
    transform.translate(dx, dy);
    transform.scale(scale, scale);
    return transform;
}

QRectF PrintLayout::drawingRect() const {
    return {margin, margin + headerHeight + headerGap, content.width() * scale,
            content.height() * scale};
}

} // namespace tarvik
