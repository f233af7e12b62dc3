/*
 * Splits one scaled image draw into horizontal bands that together cover the same target.
 */
#include "canvas/ImageBands.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tarvik {

namespace {

constexpr int maxBandRows = 64;

} // namespace

void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image,
                      const QRect& source) {
    if (source.isEmpty()) {
        return;
    }
    // Target height per source row; fractions are kept so that neighbouring bands meet.
    const qreal rowHeight = target.height() / source.height();
    for (int top = source.top(); top <= source.bottom(); top += maxBandRows) {
        // The last band takes the remainder: 150 rows give 64, 64 and 22.
        const int rows = std::min(maxBandRows, source.bottom() + 1 - top);
        painter.drawImage(QRectF(target.left(), target.top() + (top - source.top()) * rowHeight,
                                 target.width(), rows * rowHeight),
                          image, QRectF(source.left(), top, source.width(), rows));
    }
}

} // namespace tarvik
