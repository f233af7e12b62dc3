#include "simulation/ZariZezArtwork.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(ZariZezArtwork, ScalesUniformlyFromItsWidth) {
    const QSizeF size(917 * 0.62, 558 * 0.62);
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        ZariZezArtwork::draw(painter, size);
    }
    // The LCD module's left edge at 36 units lies at 22.32 points: green right of it, the
    // board's blue left of it.
    const int y = int(124 * 0.62);
    const QColor lcd = image.pixelColor(24, y);
    const QColor board = image.pixelColor(20, y);
    EXPECT_GT(lcd.green(), lcd.blue());
    EXPECT_GT(board.blue(), board.green());
    // The nRF24L01 socket starts left of the board's own edge.
    EXPECT_GT(image.pixelColor(0, int(380 * 0.62)).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, int(300 * 0.62)).alpha(), 0);
}

TEST(ZariZezArtwork, DipBanksHaveTheirLevers) {
    EXPECT_EQ(ZariZezArtwork::leverCount({41, 43}), 3);
    EXPECT_EQ(ZariZezArtwork::leverCount({43, 117}), 9);
    EXPECT_EQ(ZariZezArtwork::leverCount({43, 95}), 7);
    EXPECT_EQ(ZariZezArtwork::leverCount({48, 75}), 5 + 1);
    EXPECT_EQ(ZariZezArtwork::leverCount({4, 4}), 1);
    const auto s6 = ZariZezArtwork::levers({261, 348, 41, 43});
    ASSERT_EQ(s6.size(), 3u);
    EXPECT_EQ(s6[2], QRectF(261 + 0.45 * 41, 348 + 4 + 23, 0.35 * 41, 7));
}

TEST(ZariZezArtwork, TheCachedPictureIsKeptPerSizeAndRatio) {
    const QPixmap first = ZariZezArtwork::cached({917, 558}, 1);
    EXPECT_EQ(first.cacheKey(), ZariZezArtwork::cached({917, 558}, 1).cacheKey());
    const QPixmap sharp = ZariZezArtwork::cached({917, 558}, 2);
    EXPECT_EQ(sharp.size(), QSize(1834, 1116));
    EXPECT_NE(sharp.cacheKey(), first.cacheKey());
}

} // namespace
} // namespace tarvik
