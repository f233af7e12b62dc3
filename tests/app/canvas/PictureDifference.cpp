/*
 * Measures how far two pictures differ and makes blank page-coloured pictures for canvas tests to
 * draw on.
 */
#include "PictureDifference.h"

#include <algorithm>
#include <cstdlib>

namespace tarvik::test {

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    // The bounds come from the first picture alone, so the second must not be smaller.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QImage picture(QSize size, qreal ratio) {
    // Units become pixels here: 10 by 5 units at ratio 2 give 20 by 10 pixels.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(245, 240, 230));
    return image;
}

} // namespace tarvik::test
