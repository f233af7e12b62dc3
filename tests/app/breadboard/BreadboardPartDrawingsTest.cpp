/*
 * Draws single parts and four-pin modules onto an offscreen sheet and judges the finished picture.
 * Each test wraps a draw call in a lambda and hands it to a shared helper, which returns the
 * image; the test then probes single pixels, scans a box or compares two whole images. The probe
 * points are fixed coordinates that belong to the pins or the E10 hole given to the part, so a
 * shape that moves within its drawing needs its probes moved too.
 */
#include "breadboard/BreadboardPartDrawings.h"

#include "breadboard/BreadboardGeometry.h"
#include "breadboard/PlacedComponent.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace tarvik {
namespace {

const QColor background = QColor::fromRgbF(0.96f, 0.96f, 0.94f);

// Size, fill and antialiasing are the same for each call, so two results can be compared pixel by
// pixel with ==.
QImage drawn(const std::function<void(QPainter&)>& draw) {
    QImage image(470, 250, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// The bare sheet, about (245, 245, 240), passes this check too, so a probe tells something only
// where the part around it is darker.
bool white(QColor c) {
    return c.red() > 235 && c.green() > 235 && c.blue() > 235;
}

/// The strongest red of a box, as a red text on black shows it.
int reddest(const QImage& image, const QRect& box) {
    // An empty box gives 0, as the loops then never run. QRect's bottom() and right() still lie
    // inside the box, hence <=: a box at x 152 of width 62 ends at 213.
    int best = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            best = std::max(best, image.pixelColor(x, y).red());
        }
    }
    return best;
}

// Three holes in one row, 14 points apart.
const std::array<QPointF, 3> pins{QPointF(162, 60), QPointF(176, 60), QPointF(190, 60)};

TEST(BreadboardPartDrawingsTest, TheServoHornFollowsTheAngleAndPointsUpWithout) {
    // The horn's hub lies at (166, 17).
    const struct {
        std::optional<double> angle;
        bool up;
        bool left;
    } cases[] = {{std::nullopt, true, false}, {90.0, true, false}, {0.0, false, true}};
    // The probes lie 12 points above the hub and 13 to its left, so a white one means that the
    // horn reaches there. Without an angle the horn must stand as at 90 degrees. In a failure
    // message, -1 marks the case without an angle.
    for (const auto& c : cases) {
        const QImage image = drawn([&](QPainter& p) { drawServo(p, c.angle, false, pins); });
        EXPECT_EQ(white(image.pixelColor(166, 5)), c.up) << c.angle.value_or(-1);
        EXPECT_EQ(white(image.pixelColor(153, 17)), c.left) << c.angle.value_or(-1);
    }
}

TEST(BreadboardPartDrawingsTest, TheRelayIndicatorShowsTheSwitchedState) {
    for (const bool switched : {false, true}) {
        const QImage image = drawn([&](QPainter& p) { drawRelay(p, switched, false, pins); });
        const QColor indicator = image.pixelColor(191, 22);
        EXPECT_EQ(indicator.red() > 200 && indicator.green() < 100, switched);
        // The check above accepts any shade that is not red, so the idle lamp's own level is
        // tested here as well: 77 of 255, about 30 %.
        if (!switched) {
            EXPECT_NEAR(indicator.red(), 77, 4);
        }
    }
}

TEST(BreadboardPartDrawingsTest, ReadingsAreCutToWholeNumbersAndLinesToTheScreen) {
    const auto photo = [](double lux) {
        return drawn([=](QPainter& p) {
            drawPhotoresistor(p, false, {QPointF(162, 60), QPointF(190, 60)}, lux);
        });
    };
    // 12.9 is cut to 12, not rounded to 13. The unequal pair after it shows that the number is
    // drawn at all; a picture without a reading would pass the first check.
    EXPECT_EQ(photo(12.9), photo(12.0));
    EXPECT_NE(photo(13.0), photo(12.0));

    const auto lcd = *PlacedComponent::module(ComponentKind::lcdModule, BreadboardHole::row("E", 10));
    const auto showing = [&](std::vector<std::string> lines) {
        VirtualBoard::Snapshot shot;
        shot.lcd = std::move(lines);
        return drawn([&](QPainter& p) { drawModule(p, lcd, true, false, shot); });
    };
    // The long line has 19 characters and the expected one 16, so the last three must leave no
    // trace.
    EXPECT_EQ(showing({"ABCDEFGHIJKLMNOPQRS", "x"}), showing({"ABCDEFGHIJKLMNOP", "x"}));
    EXPECT_EQ(showing({"a", "b", "c"}), showing({"a", "b"}));
    // The second line does reach the screen, so the third one above is dropped for its position
    // and not because just one line is drawn.
    EXPECT_NE(showing({"a", "b"}), showing({"a", ""}));
}

TEST(BreadboardPartDrawingsTest, AModuleWithoutFourHolesDrawsNothing) {
    const auto broken = PlacedComponent::make("M", ComponentKind::hcsr04, BreadboardHole::row("E", 10),
                                              BreadboardHole::row("E", 11),
                                              BreadboardHole::row("E", 12));
    // The untouched sheet is the reference for drawing nothing. The whole module below must differ
    // from it, or the equality would prove little.
    const QImage blank = drawn([](QPainter&) {});
    EXPECT_EQ(drawn([&](QPainter& p) { drawModule(p, broken, true, false, {}); }), blank);
    const auto whole = *PlacedComponent::module(ComponentKind::hcsr04, BreadboardHole::row("E", 10));
    EXPECT_NE(drawn([&](QPainter& p) { drawModule(p, whole, true, false, {}); }), blank);
}

TEST(BreadboardPartDrawingsTest, TheSegmentDisplayIsFaintWithNothingToShow) {
    const auto tm = *PlacedComponent::module(ComponentKind::tm1637Module, BreadboardHole::row("E", 10));
    VirtualBoard::Snapshot shot;
    // The number 7 joins the two fields: the order lists it and the map holds its text.
    shot.segmentOrder = {7};
    shot.segments = {{7, "1234"}};
    const QRect window(152, 83, 62, 14);
    const struct {
        bool on;
        VirtualBoard::Snapshot snapshot;
        bool bright;
    } cases[] = {{false, shot, false},
                 {true, {}, false},
                 {true, shot, true}};
    for (const auto& c : cases) {
        const QImage image = drawn([&](QPainter& p) { drawModule(p, tm, c.on, false, c.snapshot); });
        const int red = reddest(image, window);
        // Digits with nothing to show must still be there as a faint red, from 16 to 150. Power
        // and a text together take them above 150; either one alone does not.
        EXPECT_GT(red, 15);
        EXPECT_EQ(red > 150, c.bright) << red;
    }
}

TEST(BreadboardPartDrawingsTest, AnOledThatIsOffStaysBlack) {
    const auto oled = *PlacedComponent::module(ComponentKind::oledModule, BreadboardHole::row("E", 10));
    VirtualBoard::Snapshot shot;
    shot.oled = VirtualBoard::Snapshot::Oled{true, {{0, 0, 2, "AHOJ"}}, {}};
    const struct {
        bool on;
        bool paper;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        const QImage image = drawn([&](QPainter& p) { drawModule(p, oled, c.on, false, shot); });
        // The screen's lower right corner, clear of the text.
        EXPECT_EQ(white(image.pixelColor(205, 77)), c.paper);
        // A grey screen would pass the check above as not white, so the screen that is off must
        // also keep its red below 10.
        EXPECT_EQ(image.pixelColor(205, 77).red() < 10, !c.paper);
    }
}

} // namespace
} // namespace tarvik
