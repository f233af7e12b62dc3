/*
 * Compares strokeTranslucent with a plain drawPolyline of the same path and pen, pixel by pixel
 * within a tolerance of 2. Both tests build a fresh image for each way of drawing and set up the
 * painter identically, so the stroke call is the sole difference. The first varies zoom, density,
 * pen style and clipping; the second strokes one path again and again, so that anything kept from
 * an earlier stroke would show if it were wrongly reused.
 */
#include "canvas/TranslucentStroke.h"

#include "PictureDifference.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace tarvik::test {
namespace {

TEST(TranslucentStrokeTest, GivesThePixelsOfADirectStroke) {
    // A bent line that crosses itself, over a coloured card, as a page draws its wires.
    const std::vector<QPointF> path{{12.3, 20.6}, {80.2, 20.6}, {80.2, 70.4},
                                    {40.7, 70.4}, {40.7, 8.1},  {150.5, 8.1}};
    struct Case {
        const char* name;
        qreal scale;
        qreal ratio;
        QPen pen;
        bool clipped;
    };
    const Case cases[] = {
        {"plain wire", 1, 1,
         QPen(QColor(30, 90, 200, 217), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), false},
        {"zoomed halo", 2.5, 1,
         QPen(QColor(0, 200, 0, 89), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), false},
        {"dashed on a sharp screen", 1.5, 2,
         QPen(QColor(255, 0, 0, 150), 1.6, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin), false},
        {"clipped", 2, 1,
         QPen(QColor(120, 40, 10, 115), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin), true},
    };
    for (const Case& c : cases) {
        std::vector<QImage> pictures;
        for (const bool layered : {false, true}) {
            // The size is in device pixels: the dashed case has 1.5 * 2 = 3 of them to a unit,
            // hence 510 by 270. The path reaches x 150.5 and y 70.4, inside the 170 by 90 units.
            QImage image(QSize(170, 90) * c.scale * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(c.scale, c.scale);
            // Coming after the scale, this shift is scaled too: 0.3 becomes 0.75 device pixels at
            // zoom 2.5, so the path does not sit on whole pixels.
            painter.translate(0.3, -0.2);
            painter.fillRect(QRectF(30, 15, 60, 40), QColor(250, 200, 120));
            if (c.clipped) {
                // The clip is given in the zoomed coordinates and cuts through the path, so a
                // layered stroke must respect it too.
                painter.setClipRect(QRectF(20, 10, 50, 50));
            }
            if (layered) {
                strokeTranslucent(painter, path.data(), static_cast<int>(path.size()), c.pen);
            } else {
                painter.setPen(c.pen);
                painter.drawPolyline(path.data(), static_cast<int>(path.size()));
            }
            painter.end();
            pictures.push_back(image);
        }
        // The loop runs false before true, so pictures[0] is the direct stroke.
        EXPECT_LE(largestDifference(pictures[0], pictures[1]), 2) << c.name;
    }
}

TEST(TranslucentStrokeTest, RepeatedStrokesFollowTheirPlaceAndPen) {
    // A page redraws the same wire in later frames: moved by whole pixels, by a fraction of a
    // pixel, and in another colour or width; each time it must look as stroked directly.
    const std::vector<QPointF> path{{5.2, 10.6}, {60.4, 10.6}, {60.4, 45.3}, {90.1, 45.3}};
    // The later pens are copies of this one with one property changed, so a mix-up points at
    // colour, opacity or width.
    const QPen red(QColor(220, 30, 30, 200), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen blue = red;
    blue.setColor(QColor(20, 60, 220, 120));
    QPen faint = red;
    faint.setColor(QColor(220, 30, 30, 90));
    QPen wide = red;
    wide.setWidthF(3);
    struct Case {
        const char* name;
        QPointF shift;
        QPen pen;
    };
    // The order matters: "first" runs before the moved and recoloured cases, which then meet
    // whatever it left behind.
    const Case cases[] = {
        {"first", {0, 0}, red},
        {"whole pixels on", {23, 7}, red},
        {"fraction on", {23.5, 7.25}, red},
        {"other colour", {23, 7}, blue},
        {"other opacity", {23, 7}, faint},
        {"other width", {23, 7}, wide},
        {"opaque",
         {23, 7},
         QPen(QColor(220, 30, 30), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)},
    };
    // The fractional shift means something else at each ratio: {23.5, 7.25} is {47, 14.5} device
    // pixels at ratio 2, so there only y is off the grid.
    for (const qreal ratio : {1.0, 2.0}) {
        for (const Case& c : cases) {
            std::vector<QImage> pictures;
            for (const bool layered : {false, true}) {
                QImage image(QSize(130, 70) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(c.shift);
                if (layered) {
                    strokeTranslucent(painter, path.data(), static_cast<int>(path.size()), c.pen);
                } else {
                    painter.setPen(c.pen);
                    painter.drawPolyline(path.data(), static_cast<int>(path.size()));
                }
                painter.end();
                pictures.push_back(image);
            }
            EXPECT_LE(largestDifference(pictures[0], pictures[1]), 2) << c.name << " " << ratio;
        }
    }
}

} // namespace
} // namespace tarvik::test
