/*
 * Checks the schematic picture in two ways: through the values it derives from its fields, such as
 * wire colour, charge level and voltage text, and through pixels of a small painted image. The
 * fields are set directly on a fresh picture, and painting reads them at that moment.
 */
#include "breadboard/BreadboardPicture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tarvik {
namespace {

// The probe points below hold for the default size of 220 by 110.
QImage drawn(const BreadboardPicture& picture, QSize size = {220, 110}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    picture.paint(painter, size);
    return image;
}

TEST(BreadboardPictureTest, TheChargeWireShowsTheOutputsState) {
    const struct {
        std::optional<bool> drive;
        QColor color;
    } cases[] = {{std::nullopt, QColor(255, 149, 0)},
                 {true, QColor(255, 59, 48)},
                 {false, QColor(77, 77, 77)}};
    for (const auto& c : cases) {
        BreadboardPicture picture;
        picture.drive = c.drive;
        EXPECT_EQ(picture.chargeWireColor().rgb(), c.color.rgb());
        const QImage image = drawn(picture);
        // The wire runs at 42 % of the height, so the probe's row is int(46.2) = 46. The colours
        // must match exactly, with no tolerance for a blended edge.
        EXPECT_EQ(image.pixelColor(40, int(0.42 * 110)).rgb(), c.color.rgb());
    }
}

TEST(BreadboardPictureTest, TheCapacitorFillsWithItsCharge) {
    // The level is volts / supply held between 0 and 1: 7 V of 5 gives 1 and -1 V gives 0. A
    // supply of 0 gives 1, even at 0 V, where a plain division would yield NaN.
    const struct {
        double volts;
        double supply;
        double level;
    } cases[] = {{2.5, 5, 0.5}, {7, 5, 1}, {-1, 5, 0}, {0, 0, 1}, {1, 0, 1}};
    for (const auto& c : cases) {
        BreadboardPicture picture;
        picture.volts = c.volts;
        picture.supply = c.supply;
        EXPECT_EQ(picture.chargeLevel(), c.level) << c.volts << " / " << c.supply;
    }
    BreadboardPicture picture;
    picture.volts = 3.3;
    EXPECT_EQ(picture.voltageText(), "3,30 V");
}

TEST(BreadboardPictureTest, TheMeasuredTapIsDrawnOnlyWithAnInput) {
    BreadboardPicture picture;
    const QColor green = QColor::fromRgbF(0.1f, 0.55f, 0.2f);
    const QPoint onTap(105, 80);
    // The same point without an input is the control: it shows that the green comes from the tap
    // and not from something drawn anyway.
    EXPECT_NE(drawn(picture).pixelColor(onTap).rgb(), green.rgb());
    picture.measure = QStringLiteral("AI3");
    EXPECT_EQ(drawn(picture).pixelColor(onTap).rgb(), green.rgb());
}

TEST(BreadboardPictureTest, ASmallAreaShowsNoDots) {
    // Both sides must be long enough. A width of 12 or a height of 13 leaves no room however long
    // the other side is; 13 by 14 just fits one dot, and 30 by 30 fits three rows of three.
    EXPECT_TRUE(BreadboardPicture::dots({100, 13}).empty());
    EXPECT_TRUE(BreadboardPicture::dots({12, 100}).empty());
    EXPECT_EQ(BreadboardPicture::dots({13, 14}).size(), 1u);
    EXPECT_EQ(BreadboardPicture::dots({30, 30}).size(), 9u);
}

} // namespace
} // namespace tarvik
