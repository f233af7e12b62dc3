#include "simulation/MicrobitArtwork.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tarvik {
namespace {

QImage draw(const MicrobitArtwork& art) {
    QImage image(MicrobitArtwork::size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    art.paint(painter, MicrobitArtwork::size);
    return image;
}

bool near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// LED (0, 0) is centred at (114, 70); a point 11 above it lies in its glow, off its body.
constexpr QPoint ledBody{114, 70};
constexpr QPoint ledGlow{114, 59};

TEST(MicrobitArtwork, LedsLightFromThreeWithBodyAndGlow) {
    MicrobitArtwork dark;
    const QImage unlit = draw(dark);
    const QColor board = unlit.pixelColor(ledGlow);
    EXPECT_TRUE(near(board, MicrobitArtwork::boardColor()));

    struct Case {
        std::uint8_t value;
        bool lit;
    };
    for (const Case c : {Case{2, false}, Case{3, true}, Case{255, true}}) {
        MicrobitArtwork art;
        art.matrix = {c.value};
        const QImage image = draw(art);
        EXPECT_EQ(image.pixelColor(ledBody) != unlit.pixelColor(ledBody), c.lit) << int(c.value);
    }
    MicrobitArtwork full;
    full.matrix = {255};
    const QImage image = draw(full);
    EXPECT_TRUE(near(image.pixelColor(ledBody), QColor::fromRgbF(1, 0.22f, 0.16f), 2));
    EXPECT_GT(image.pixelColor(ledGlow).red(), board.red() + 40);
}

TEST(MicrobitArtwork, AShortMatrixLeavesTheRestDark) {
    MicrobitArtwork art;
    art.matrix = {255, 255};
    const QImage image = draw(art);
    const QImage unlit = draw(MicrobitArtwork{});
    // LED 2 of the first row and the last LED stay as an empty matrix draws them.
    EXPECT_EQ(image.pixelColor(114 + 2 * 29, 70), unlit.pixelColor(114 + 2 * 29, 70));
    EXPECT_EQ(image.pixelColor(114 + 4 * 29, 70 + 4 * 29),
              unlit.pixelColor(114 + 4 * 29, 70 + 4 * 29));
    EXPECT_NE(image.pixelColor(114 + 29, 70), unlit.pixelColor(114 + 29, 70));
}

TEST(MicrobitArtwork, RingsShowDrivenAndReadPins) {
    // A point on the ring around a hole, over the gold pad, 12.5 right of the hole's centre.
    const auto ringPoint = [](int pad) {
        return QPoint(int(MicrobitArtwork::padCenters[std::size_t(pad)]) + 12, 248);
    };
    const QImage plain = draw(MicrobitArtwork{});
    const QColor gold = plain.pixelColor(ringPoint(1));
    EXPECT_TRUE(near(gold, MicrobitArtwork::gold()));

    MicrobitArtwork art;
    art.ringOutLevels = {0.0, 128 / 255.0, std::nullopt};
    art.ringInStates = {true, false, false};
    const QImage image = draw(art);
    // P1 by PWM: red over gold at 0.45 + 0.55 * 128 / 255.
    const double alpha = MicrobitArtwork::ringOpacity(128 / 255.0);
    const QColor red = image.pixelColor(ringPoint(1));
    EXPECT_NEAR(red.green(), gold.green() * (1 - alpha), 4);
    EXPECT_NEAR(red.red(), 255 * alpha + gold.red() * (1 - alpha), 4);
    // P0 driven off with its input on: the green ring.
    const QColor green = image.pixelColor(ringPoint(0));
    EXPECT_GT(green.green(), green.red());
    // P2 neither: the pad as it is.
    EXPECT_EQ(image.pixelColor(ringPoint(2)), plain.pixelColor(ringPoint(2)));
}

TEST(MicrobitArtwork, BadgesOnlyUnderTheRingPins) {
    MicrobitArtwork art;
    art.ringAnalog = {std::int16_t(-5), std::nullopt, std::int16_t(1023)};
    const QImage image = draw(art);
    const QImage plain = draw(MicrobitArtwork{});
    // The badge's dark corner under P0, none under P1.
    EXPECT_LT(image.pixelColor(44 - 13, 262).red(), 70);
    EXPECT_EQ(image.pixelColor(108 - 13, 262), plain.pixelColor(108 - 13, 262));
    // Its text: light pixels inside the badge of P0.
    int light = 0;
    for (int x = 30; x < 58; ++x) {
        for (int y = 261; y < 271; ++y) {
            light += image.pixelColor(x, y).lightness() > 160 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 3);
}

TEST(MicrobitArtwork, MicrophoneIndicatorFollowsItsFlag) {
    MicrobitArtwork art;
    const QImage off = draw(art);
    art.micActive = true;
    const QImage on = draw(art);
    EXPECT_GT(on.pixelColor(284, 34).red(), 200);
    EXPECT_LT(off.pixelColor(284, 34).red(), 100);
}

} // namespace
} // namespace tarvik
