/*
 * Checks the small display widgets by painting them into images in memory and reading single
 * pixels. Most of these tests fill a transparent canvas, call the widget's static `paint`, end the
 * painter and compare colours at points chosen to lie on or beside a drawn part. Text patterns,
 * number formatting and the knob's arithmetic are checked as plain values, and one test sends
 * mouse events to a knob. No window has to be shown.
 */
#include "simulation/BoardColors.h"
#include "simulation/DisplayText.h"
#include "simulation/Knob.h"
#include "simulation/LcdScreen.h"
#include "simulation/OledScreen.h"
#include "simulation/ServoDial.h"
#include "simulation/SevenSegmentDigit.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarvik {
namespace {

// A new QImage holds undefined pixels, so it is cleared first; whatever a widget leaves unpainted
// then keeps an alpha of 0.
QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Allows a difference of up to 11 in each colour channel, which absorbs blending at edges. Alpha
// is not compared.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

TEST(SevenSegmentPatterns, TextsFillFromTheRight) {
    using P = std::array<std::uint8_t, 4>;
    // A dot adds 0x80 to the digit before it, so "1." turns 0x06 into 0x86. A second dot or a
    // leading one changes nothing, unknown characters such as "A" take no place, and of "12345"
    // only the last four digits remain.
    const struct {
        const char* text;
        P patterns;
    } cases[] = {
        {"12", {0, 0, 0x06, 0x5B}}, {"1.2.3.4.", {0x86, 0xDB, 0xCF, 0xE6}},
        {"5.", {0, 0, 0, 0xED}},    {"12345", {0x5B, 0x4F, 0x66, 0x6D}},
        {"-1", {0, 0, 0x40, 0x06}}, {"A1", {0, 0, 0, 0x06}},
        {"", {0, 0, 0, 0}},         {"1..2", {0, 0, 0x86, 0x5B}},
        {".8", {0, 0, 0, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sevenSegmentPatterns(QString::fromUtf8(c.text)), c.patterns) << c.text;
    }
}

TEST(OneDecimalText, WritesCzechNotation) {
    // A comma separates the decimals and a no-break space the thousands; the value is rounded to
    // one place, so -3.04 becomes -3,0.
    EXPECT_EQ(oneDecimalText(22.0), QStringLiteral("22,0"));
    EXPECT_EQ(oneDecimalText(-3.04), QStringLiteral("-3,0"));
    EXPECT_EQ(oneDecimalText(1234.5), QString::fromUtf8("1\u00a0234,5"));
}

TEST(SevenSegmentDigit, LitSegmentsAreRedAndClearOnesDark) {
    const QPointF segmentA(15, 3.5);
    const QPointF point(31.5, 52.5);
    const QPointF segmentG(15, 28);
    // No pattern at all looks the same as one with no segment lit. Bit 0x01 is the top segment and
    // 0x40 the middle one.
    const struct {
        std::optional<std::uint8_t> pattern;
        bool a, g, dp;
    } cases[] = {
        {std::nullopt, false, false, false},
        {0x01, true, false, false},
        {0xFF, true, true, true},
        {0x40, false, true, false},
    };
    for (const auto& c : cases) {
        QImage image = canvas(SevenSegmentDigit::digitSize);
        QPainter painter(&image);
        SevenSegmentDigit::paint(painter, SevenSegmentDigit::digitSize, c.pattern);
        // The painter has to be finished before the pixels are read.
        painter.end();
        const auto lit = [&](QPointF at) {
            return near(image.pixelColor(at.toPoint()), BoardColors::segmentRed());
        };
        EXPECT_EQ(lit(segmentA), c.a);
        EXPECT_EQ(lit(segmentG), c.g);
        EXPECT_EQ(lit(point), c.dp);
        EXPECT_TRUE(near(image.pixelColor(segmentA.toPoint()),
                         c.a ? BoardColors::segmentRed() : BoardColors::white(0.17)));
        // No background between the segments.
        EXPECT_EQ(image.pixelColor(15, 15).alpha(), 0);
    }
}

TEST(Knob, DragsFromTheirStartAndStayInRange) {
    // Upward movement is negative and raises the value. A hundred pixels add about 39 percent of
    // the range: 400 of 1023, or 39 of 100. The result is kept between 0 and the maximum.
    const struct {
        int start, maximum;
        double dy;
        int value;
    } cases[] = {
        {500, 1023, -100, 900}, {500, 1023, 0, 500},   {10, 100, -100, 49},
        {10, 100, 1000, 0},     {10, 100, -1000, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Knob::dragValue(c.start, c.dy, c.maximum), c.value) << c.start << " " << c.dy;
    }
    // The pointer sweeps 270 degrees from 135 to 405, so the middle value stands at 135 + 135 =
    // 270, straight up. A maximum of 0 gives the end angle and no division by zero.
    EXPECT_EQ(Knob::pointerAngle(0, 1), 135);
    EXPECT_EQ(Knob::pointerAngle(1, 1), 405);
    EXPECT_EQ(Knob::pointerAngle(1, 0), 405);
    EXPECT_EQ(Knob::pointerAngle(50, 100), 270);
}

TEST(Knob, MouseDragReportsEveryChangeFromTheDragStart) {
    Knob knob;
    knob.setValue(500, 1023);
    std::vector<int> reported;
    knob.onChange = [&](int value) { reported.push_back(value); };
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(20, 30));
    // Built by hand so that the event carries the left button as held. From y 30 to y 5 is 25
    // pixels up, which adds 100 to the starting 500.
    QMouseEvent up(QEvent::MouseMove, QPointF(20, 5), QPointF(20, 5), Qt::NoButton, Qt::LeftButton,
                   {});
    QApplication::sendEvent(&knob, &up);
    QMouseEvent back(QEvent::MouseMove, QPointF(20, 30), QPointF(20, 30), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&knob, &back);
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(20, 30));
    // The press itself reports 500. Coming back to the press point gives 500 again because each
    // move is measured from the start of the drag, not from the last value; the release reports
    // nothing.
    EXPECT_EQ(reported, (std::vector<int>{500, 600, 500}));
}

TEST(Knob, PointerIsDrawnAtItsAngle) {
    for (const int value : {0, 50, 100}) {
        QImage image = canvas({40, 40});
        QPainter painter(&image);
        Knob::paint(painter, {40, 40}, value, 100);
        painter.end();
        const double theta = Knob::pointerAngle(value, 100) * std::numbers::pi / 180;
        const double r = 18;
        // Probes the pointer at 0.6 of the radius from the centre. For value 50 the angle is 270,
        // giving the point (20, 9), while the opposite point (20, 31) must stay dark.
        const QPoint onPointer(int(std::lround(20 + 0.6 * r * std::cos(theta))),
                               int(std::lround(20 + 0.6 * r * std::sin(theta))));
        const QPoint opposite(int(std::lround(20 - 0.6 * r * std::cos(theta))),
                              int(std::lround(20 - 0.6 * r * std::sin(theta))));
        EXPECT_GT(image.pixelColor(onPointer).lightness(), 230) << value;
        EXPECT_LT(image.pixelColor(opposite).lightness(), 60) << value;
    }
}

TEST(OledScreen, BarsAndInversionUseTheInk) {
    VirtualBoard::Snapshot::Oled oled;
    // The last number chooses the drawing: 0 leaves only an outline, black inside, and 1 fills the
    // bar with ink.
    oled.bars = {{10, 10, 20, 10, 0}, {50, 10, 20, 10, 1}};
    QImage image = canvas({128, 64});
    QPainter painter(&image);
    OledScreen::paint(painter, oled, 1);
    painter.end();
    EXPECT_TRUE(near(image.pixelColor(20, 15), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(10, 15), BoardColors::oledInk()));
    EXPECT_TRUE(near(image.pixelColor(60, 15), BoardColors::oledInk()));

    oled.inverted = true;
    // A new image keeps the first picture from showing through. Inverted, the background takes the
    // ink and the filled bar turns black.
    QImage inverted = canvas({128, 64});
    QPainter again(&inverted);
    OledScreen::paint(again, oled, 1);
    again.end();
    EXPECT_TRUE(near(inverted.pixelColor(100, 50), BoardColors::oledInk()));
    EXPECT_TRUE(near(inverted.pixelColor(60, 15), Qt::black));
}

TEST(OledScreen, TextCellsStartAtTheTextsCorner) {
    VirtualBoard::Snapshot::Oled oled;
    oled.texts = {{0, 0, 2, "█"}};
    QImage image = canvas({128, 64});
    QPainter painter(&image);
    OledScreen::paint(painter, oled, 1);
    painter.end();
    // The first cell of a size-2 text is centred 6 right of and 8 below the corner.
    EXPECT_TRUE(near(image.pixelColor(6, 8), BoardColors::oledInk()));
    // The text is one cell wide, so the background must be back at x 40.
    EXPECT_TRUE(near(image.pixelColor(40, 8), Qt::black));
}

TEST(ServoDial, NeedlePointsByTheAngle) {
    // Only the needle is blue, so a blue pixel at the probed point can come from nothing else.
    const ServoDial::Colors colors{Qt::gray, Qt::blue, Qt::white};
    const struct {
        double angle;
        QPoint tip;
    } cases[] = {{90, {32, 16}}, {0, {14, 34}}, {180, {50, 34}}};
    // The three points each lie 18 pixels from (32, 34): left of it for 0 degrees, above for 90
    // and right for 180.
    for (const auto& c : cases) {
        QImage image = canvas({64, 38});
        QPainter painter(&image);
        ServoDial::paint(painter, {64, 38}, c.angle, colors);
        painter.end();
        EXPECT_TRUE(near(image.pixelColor(c.tip), Qt::blue)) << c.angle;
    }
}

TEST(LcdScreen, EmptyScreenStillHasBothFrames) {
    LcdScreen screen;
    screen.setContents({}, true);
    const QSize size = screen.sizeHint();
    EXPECT_EQ(size, QSize(24, 20));
    // An unshown widget renders at its current size, so it must take the hinted size to fill the
    // image.
    screen.resize(size);
    QImage image = canvas(size);
    screen.render(&image);
    // The pixel near the edge belongs to the outer frame and the one in the middle to the screen,
    // whose colour follows the backlight flag given to `setContents`.
    EXPECT_TRUE(near(image.pixelColor(1, 10), QColor::fromRgbF(0.1f, 0.25f, 0.55f)));
    EXPECT_TRUE(near(image.pixelColor(12, 10), BoardColors::lcdBacklight()));
    screen.setContents({}, false);
    QImage unlit = canvas(size);
    screen.render(&unlit);
    EXPECT_TRUE(near(unlit.pixelColor(12, 10), BoardColors::lcdUnlit()));
}

} // namespace
} // namespace tarvik
