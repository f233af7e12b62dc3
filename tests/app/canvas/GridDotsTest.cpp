/*
 * Checks drawGridDots against a plain loop that fills every dot by itself. Both paint with the
 * same clip, zoom and scroll into pictures of equal size, which may then differ only by rounding.
 */
#include "canvas/GridDots.h"

#include "PictureDifference.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace tarvik::test {
namespace {

TEST(GridDotsTest, GivesThePixelsOfEveryDotFilled) {
    // Zooms whose rows fall on whole device pixels and one whose rows do not, scrolled by whole
    // and by fractional pixels, over a clip that cuts dots in half.
    struct Case {
        const char* name;
        qreal zoom;
        qreal ratio;
        QPointF scroll;
        qreal step;
    };
    const Case cases[] = {
        {"plain screen", 1, 1, {-3, -5}, 14},
        {"sharp screen", 1, 2, {-17, -29}, 14},
        {"fine grid zoomed in", 1.5, 2, {-0.25, -0.75}, 7},
        {"rows between pixels", 1.13, 1, {-2.6, -1.3}, 14},
    };
    // In page units, as the painter is already zoomed and scrolled when it is used; the loop below
    // runs to 182.4 and 113.7.
    const QRectF area(2.4, 3.7, 180, 110);
    const QColor dot = QColor::fromRgbF(0.8F, 0.8F, 0.8F);
    for (const Case& c : cases) {
        std::vector<QImage> pictures;
        for (const bool copied : {false, true}) {
            QImage image(QSize(220, 140) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(250, 248, 240));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Set before the zoom and scroll, so the clip stays fixed in the picture. It also
            // hides the row and column at 0, which lie outside the area.
            painter.setClipRect(QRectF(10.3, 8.6, 170, 100));
            painter.scale(c.zoom, c.zoom);
            painter.translate(c.scroll);
            if (copied) {
                drawGridDots(painter, area, c.step, 1.2, dot);
            } else {
                for (qreal y = 0; y <= area.bottom(); y += c.step) {
                    for (qreal x = 0; x <= area.right(); x += c.step) {
                        painter.fillRect(QRectF(x - 0.5, y - 0.5, 1.2, 1.2), dot);
                    }
                }
            }
            painter.end();
            pictures.push_back(image);
        }
        EXPECT_LE(largestDifference(pictures[0], pictures[1]), 2) << c.name;
        // Copied from a picture to get the same size and pixel ratio. Two empty pictures would
        // match as well, so the dots must also stand out from the ground.
        QImage blank = pictures[0];
        blank.fill(QColor(250, 248, 240));
        EXPECT_GT(largestDifference(blank, pictures[1]), 20) << c.name << ": no dots drawn";
    }
}

} // namespace
} // namespace tarvik::test
