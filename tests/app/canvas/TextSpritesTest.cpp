/*
 * Checks that text copied from kept pictures looks like text drawn directly, and when copying is
 * allowed at all. The first test paints the same labels with full opacity and with directOpacity,
 * then compares the two images with a small tolerance. The second reads the result of
 * TextSprites::draw, which tells whether it copied.
 */
#include "canvas/TextSprites.h"

#include "canvas/SheetRenderer.h"

#include "PictureDifference.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <vector>

namespace tarvik::test {
namespace {

/// Labels at places a whole pixel apart, which share a picture, a fraction of a pixel off and
/// in another colour, over a shape already on the device.
QImage labels(qreal ratio, qreal opacity) {
    QImage image = picture(QSize(120, 60), ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(20, 10, 40, 25), QColor(40, 120, 200));
    painter.setOpacity(opacity);
    QFont font;
    font.setPixelSize(11);
    painter.setFont(font);
    const std::vector<QPointF> places{{10, 8}, {30, 8}, {30.3, 22.6}, {61.7, 40.25}};
    for (const QPointF& place : places) {
        // Just the last place, at y 40.25, gets the red pen, so a picture kept for the dark text
        // must not serve it.
        painter.setPen(place.y() > 30 ? QColor(200, 30, 30) : QColor(20, 20, 20));
        drawAnchoredText(painter, place, Qt::AlignLeft | Qt::AlignTop, "Čas Q1 (ms)");
    }
    painter.end();
    return image;
}

TEST(TextSpritesTest, CopiesGiveThePixelsOfDrawingTheText) {
    for (const qreal ratio : {2.0, 3.0}) {
        // The second test expects no copy at directOpacity, which makes this image the directly
        // drawn reference.
        const QImage direct = labels(ratio, directOpacity);
        EXPECT_LE(largestDifference(labels(ratio, 1), direct), 2) << ratio;
        // Drawn again from the kept pictures.
        EXPECT_LE(largestDifference(labels(ratio, 1), direct), 2) << ratio;
    }
}

TEST(TextSpritesTest, OnlyHighDensitiesOfOpaquePaintersCopy) {
    QStaticText text("A1");
    text.prepare(QTransform(), QFont());
    struct Case {
        qreal ratio;
        qreal opacity;
        bool copied;
    };
    // Ratio 1 refuses even an opaque painter, and ratio 2 refuses directOpacity.
    for (const Case& c : {Case{1, 1, false}, Case{2, directOpacity, false}, Case{2, 1, true}}) {
        QImage image = picture(QSize(40, 20), c.ratio);
        QPainter painter(&image);
        painter.setOpacity(c.opacity);
        EXPECT_EQ(TextSprites::draw(painter, QPointF(2, 2), "A1", text, QSizeF(12, 12)), c.copied)
            << c.ratio << " " << c.opacity;
    }
}

} // namespace
} // namespace tarvik::test
