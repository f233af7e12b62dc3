/*
 * Draws a picture once in bands and once in a single call, under the same painter settings, and
 * compares the results pixel by pixel.
 */
#include "canvas/ImageBands.h"

#include "PictureDifference.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <vector>

namespace tarvik::test {

namespace {

TEST(ImageBandsTest, GivesThePixelsOfOneDrawing) {
    // A tall see-through picture of a sharp screen, placed a fraction of a pixel off, laid on
    // whole and in part, at full and at partial opacity.
    QImage card(60, 230, QImage::Format_ARGB32_Premultiplied);
    // From here on the picture measures 30 x 115 units for a painter, which is why the gradient
    // ends at 115. Source rectangles still count its 60 x 230 pixels.
    card.setDevicePixelRatio(2);
    card.fill(Qt::transparent);
    {
        QPainter painter(&card);
        QLinearGradient gradient(0, 0, 0, 115);
        gradient.setColorAt(0, QColor(200, 40, 40, 120));
        gradient.setColorAt(1, QColor(40, 40, 200, 250));
        painter.fillRect(QRectF(2, 3, 25, 110), gradient);
    }
    for (const qreal opacity : {1.0, 0.6}) {
        for (const QRect& source : {card.rect(), QRect(5, 17, 40, 150)}) {
            std::vector<QImage> pictures;
            for (const bool banded : {false, true}) {
                QImage image(QSize(100, 160) * 2, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(2);
                image.fill(QColor(240, 250, 240));
                QPainter painter(&image);
                painter.setOpacity(opacity);
                // Half the source's pixel count in units keeps the scale at one to one. The corner
                // falls on device pixel (20.5, 15.5), half a pixel off both ways.
                const QRectF target(QPointF(10.25, 7.75), QSizeF(source.size()) / 2);
                if (banded) {
                    drawImageInBands(painter, target, card, source);
                } else {
                    painter.drawImage(target, card, QRectF(source));
                }
                painter.end();
                pictures.push_back(image);
            }
            // As the card is see-through, overlapping bands would blend twice along a seam, and a
            // gap would show the ground.
            EXPECT_LE(largestDifference(pictures[0], pictures[1]), 1) << opacity;
        }
    }
}

} // namespace
} // namespace tarvik::test
