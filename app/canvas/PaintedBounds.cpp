#include "canvas/PaintedBounds.h"

#include <QByteArray>
#include <QImage>

#include <cstring>

namespace tarvik {

QRect paintedBounds(const QImage& image, const QRect& area) {
    const int width = area.width();
    const QByteArray clear(qsizetype(width) * 4, '\0');
    // Whether the pixels from `first` on, `count` of them, are all transparent: one block
    // compare, far quicker than pixel by pixel over wide empty margins.
    const auto isClear = [&](const QRgb* line, int first, int count) {
        return count <= 0 ||
               std::memcmp(line + first, clear.constData(), std::size_t(count) * 4) == 0;
    };
    int top = -1;
    int bottom = -1;
    int left = width;
    int right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + area.left();
        if (isClear(line, 0, width)) {
            continue;
        }
        // Only pixels outside the columns known painted can widen the bounds.
        if (!isClear(line, 0, left)) {
            int first = 0;
            while (line[first] == 0) {
                ++first;
            }
            left = first;
        }
        if (!isClear(line, right + 1, width - 1 - right)) {
            int last = width - 1;
            while (line[last] == 0) {
                --last;
            }
            right = last;
        }
        top = top < 0 ? y : top;
        bottom = y;
    }
    return top < 0 ? QRect()
                   : QRect(QPoint(area.left() + left, top), QPoint(area.left() + right, bottom));
}

} // namespace tarvik
