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
            QImage image(QSize(170, 90) * c.scale * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(c.scale, c.scale);
            painter.translate(0.3, -0.2);
            painter.fillRect(QRectF(30, 15, 60, 40), QColor(250, 200, 120));
            if (c.clipped) {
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
        EXPECT_LE(largestDifference(pictures[0], pictures[1]), 2) << c.name;
    }
}

} // namespace
} // namespace tarvik::test
