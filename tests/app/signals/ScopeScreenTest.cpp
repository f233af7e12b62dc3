/*
 * Draws the scope screen into an image and checks single pixels, then checks the texts for
 * measurements and signal sources. On the 500 x 400 image a time t lies at x = (t - start) * 2.5,
 * and a value v at y = 200 - (v / scale + offset) * 50. For channel 0 with its default scale 1 and
 * offset 2.5 this puts 0 at y = 75 and 1 at y = 25, the two heights that most tests probe. The
 * text tests need no image and build their own ScopeLogic objects, with or without a project.
 */
#include "signals/ScopeScreen.h"

#include "SignalsTestSupport.h"
#include "shell/QvnDocument.h"
#include "signals/ScopeLogic.h"
#include "signals/ScopeState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvik {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Matches the yellow of channel 0 with some tolerance, so that softened edges of a line still
// count, while grid, background and the cyan of channel 2 do not.
bool isTrace(const QColor& c) {
    return c.red() > 150 && c.green() > 130 && c.blue() < 90;
}

/// A 500 x 400 screen at 20 ms per division: 50 px per division both ways.
struct ScreenFixture : ::testing::Test {
    ScopeCapture capture;
    ScopeState view;
    ScopeLogic logic{{&capture, &view, 0, true, QStringLiteral("Spusť simulaci (▶)"), nullptr, {}}};

    ScreenFixture() { capture.setSources({ScopeSource::digitalOut(0)}); }

    // `start` is the left edge of the window in ms. `pixel` governs how far dense samples are
    // merged before drawing; a tiny value keeps them all.
    QImage draw(std::optional<double> start, double pixel = 1) {
        QImage image(500, 400, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        ScopeScreen::draw(painter, {500, 400}, start, logic, pixel);
        return image;
    }
    int tracePixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += isTrace(image.pixelColor(x, y));
            }
        }
        return count;
    }
};

// Goes the whole way from samples to pixels: the start comes from the trigger, not from the test.
// The edge at 220 ms lands at (220 - 200) * 2.5 = 50 px, right under the trigger marker.
TEST_F(ScreenFixture, ATriggeredSquareWaveLiesOnItsLanes) {
    for (int t = 0; t <= 400; ++t) {
        capture.append(t, std::vector<double>{t % 40 >= 20 ? 1.0 : 0.0});
    }
    const std::optional<double> start = logic.windowStart();
    ASSERT_EQ(start, 200.0);
    const QImage image = draw(start);

    const QColor marker = image.pixelColor(50, 2);
    EXPECT_GT(marker.red(), 200);
    EXPECT_GT(marker.green(), 100);
    EXPECT_LT(marker.blue(), 60) << "the orange trigger marker one division in";
    // Low from 200 to 220 ms, high to 240 ms and so on: an edge every 50 px.
    for (int division = 0; division < 10; ++division) {
        const int x = division * 50 + 25;
        const bool high = division % 2 == 1;
        EXPECT_TRUE(isTrace(image.pixelColor(x, high ? 25 : 75))) << x;
        EXPECT_FALSE(isTrace(image.pixelColor(x, high ? 75 : 25))) << x;
        if (division > 0) {
            EXPECT_TRUE(isTrace(image.pixelColor(division * 50, 50))) << "edge at " << x - 25;
        }
        EXPECT_FALSE(isTrace(image.pixelColor(x, 40))) << "nothing between the lanes";
    }
    // Grid lines run at multiples of 50 px, so 130 and 330 lie between them on bare background.
    // The next two probes sit on the vertical lines at x = 150 and at the centre, x = 250, well
    // below the trace.
    EXPECT_EQ(image.pixel(130, 130), ScopeLogic::background().rgb());
    EXPECT_EQ(image.pixel(330, 330), ScopeLogic::background().rgb());
    const QColor grid = image.pixelColor(150, 130);
    const QColor centre = image.pixelColor(250, 130);
    EXPECT_GT(grid.green(), ScopeLogic::background().green());
    EXPECT_GT(centre.green(), grid.green()) << "centre lines are brighter";
    EXPECT_FALSE(isTrace(grid));
}

// Samples are there, but with no window nothing of them may appear. Equal pixels at two heights of
// the line x = 50 show that the marker is absent too.
TEST_F(ScreenFixture, WithoutAStartOnlyTheGridIsDrawn) {
    for (int t = 0; t <= 400; ++t) {
        capture.append(t, std::vector<double>{1.0});
    }
    const QImage image = draw(std::nullopt);
    EXPECT_EQ(tracePixels(image), 0);
    EXPECT_EQ(image.pixel(50, 2), image.pixel(50, 20)) << "no trigger marker";
}

// A value holds until the next sample. The sample at 250 ms therefore covers x = 125 to 127.5,
// with upright sides. Joining the samples by slanted lines would give a spike instead of a flat
// top.
TEST_F(ScreenFixture, AOneCyclePulseIsANarrowRectangle) {
    for (int t = 0; t <= 400; ++t) {
        capture.append(t, std::vector<double>{t == 250 ? 1.0 : 0.0});
    }
    const QImage image = draw(200.0);
    EXPECT_TRUE(isTrace(image.pixelColor(126, 25))) << "its top is flat";
    EXPECT_TRUE(isTrace(image.pixelColor(125, 60)));
    EXPECT_TRUE(isTrace(image.pixelColor(127, 60)));
    EXPECT_FALSE(isTrace(image.pixelColor(121, 25)));
    EXPECT_FALSE(isTrace(image.pixelColor(131, 25)));
}

// The window starts between two samples. The one at 200 ms is still in force at 205 and holds
// until 210, which is x = 12.5, so the trace is high at x = 2 and low at x = 20. Without it the
// first 12 px would be empty.
TEST_F(ScreenFixture, TheWindowBeginsWithTheSampleInForce) {
    for (int t = 0; t <= 400; t += 10) {
        capture.append(t, std::vector<double>{t == 200 ? 1.0 : 0.0});
    }
    const QImage image = draw(205.0);
    EXPECT_TRUE(isTrace(image.pixelColor(2, 25))) << "the 200 ms sample pinned to the edge";
    EXPECT_FALSE(isTrace(image.pixelColor(2, 75)));
    EXPECT_TRUE(isTrace(image.pixelColor(20, 75)));
}

// The NaN samples from 290 to 309 ms leave a gap from x = 225 to 275. The probes at 200, 250 and
// 300 px lie before, in and after it.
TEST_F(ScreenFixture, ANaNBreaksTheTraceAndAnEmptyTraceKeepsItsNumber) {
    capture.setSources({ScopeSource::digitalOut(0), ScopeSource::digitalOut(1)});
    for (int t = 0; t <= 400; ++t) {
        capture.append(t, std::vector<double>{t >= 290 && t < 310 ? nan : 1.0, nan});
    }
    const QImage image = draw(200.0);
    EXPECT_TRUE(isTrace(image.pixelColor(200, 25)));
    EXPECT_FALSE(isTrace(image.pixelColor(250, 25))) << "the gap";
    EXPECT_TRUE(isTrace(image.pixelColor(300, 25)));

    // Channel 2 (cyan) draws no line, but its number sits above its zero line at y = 175.
    int numberPixels = 0;
    int linePixels = 0;
    // Sorts the cyan pixels by place: those in the small box at the left edge above y = 175 belong
    // to the number, and any others would be a line that should not exist.
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 500; ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool isCyan = c.blue() > 150 && c.green() > 120 && c.red() < 120;
            (x < 14 && y > 150 && y < 175 ? numberPixels : linePixels) += isCyan;
        }
    }
    EXPECT_GT(numberPixels, 5);
    EXPECT_EQ(linePixels, 0);
}

// The marker has to use the scale and offset of the trigger channel. The signal itself is flat at
// y = 200 + 50 = 250, so the yellow pixel near the right edge at y = 175 can only be the marker.
TEST_F(ScreenFixture, TheLevelMarkerFollowsTheTriggerChannelsScale) {
    for (int t = 0; t <= 400; ++t) {
        capture.append(t, std::vector<double>{0.0});
    }
    view.setScale(0, 2);
    view.setOffset(0, -1);
    view.setLevel(3);
    const QImage image = draw(200.0);
    EXPECT_TRUE(isTrace(image.pixelColor(497, 175))) << "h/2 - (3 / 2 - 1) * dy";
    EXPECT_FALSE(isTrace(image.pixelColor(497, 160)));
}

// The window holds 20000 samples on 500 px, about 40 for each pixel column. Merging them must not
// change the picture visibly, neither for random 0/1 noise nor for a sawtooth that climbs from 0
// to nearly 1000 every 40 ms.
TEST_F(ScreenFixture, ADenseCaptureDrawnReducedMatchesItDrawnInFull) {
    capture.setSources({ScopeSource::digitalOut(0), ScopeSource::analogIn(0)});
    view.setScale(1, 200);
    unsigned noise = 1;
    for (int i = 0; i <= 40000; ++i) {
        // A fixed generator gives the same noise on each run, and unsigned overflow wraps by
        // definition. Bit 16 is used below because the low bits of such a generator repeat after a
        // short period.
        noise = noise * 1103515245u + 12345u;
        const double t = i * 0.01;
        capture.append(t, std::vector<double>{double((noise >> 16) & 1), double(i % 4000) / 4});
    }
    const QImage reduced = draw(200.0, 1);
    // With so small a pixel practically nothing is merged, which makes this the reference picture.
    const QImage full = draw(200.0, 1e-9);
    int differing = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 500; ++x) {
            const QColor a = reduced.pixelColor(x, y);
            const QColor b = full.pixelColor(x, y);
            const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            // Small colour differences from smoothed edges are tolerated; only clearly different
            // pixels count, and fewer than 1000 of the 200000 may be so.
            differing += d > 80;
        }
    }
    EXPECT_LT(differing, 500 * 400 / 200) << "under half a per cent of the pixels";
    // Guards against two pictures that agree because both are empty: the lane is 500 x 50 px, and
    // at least four fifths of it must be yellow.
    EXPECT_GT(tracePixels(full), 500 * 40) << "the dense wave fills its lane";
}

// The values are minimum, maximum, mean, period, duty and pulse width. The frequency is 1000 /
// period, so 40 ms gives 25 Hz. Missing parts are left out, and so is the mean when minimum and
// maximum are equal. The last case has a duty of 0.125 but no period, and the duty is not shown.
TEST(ScopeTextsTest, MeasurementTextsNameWhatTheyFound) {
    using M = ScopeCapture::Measurement;
    struct Case {
        M measurement;
        const char* text;
    } const cases[] = {
        {{0, 1, 0.5, 40.0, 0.5, 20.0},
         "f 25 Hz  T 40 ms  ·  střída 50 %  ·  pulz 20 ms  ·  min 0  max 1  ·  průměr 0.5"},
        {{1, 1, 1, std::nullopt, std::nullopt, std::nullopt}, "min 1  max 1"},
        {{0, 1000, 333.333, 3000.0, std::nullopt, 1500.0},
         "f 0.333 Hz  T 3 s  ·  pulz 1.5 s  ·  min 0  max 1000  ·  průměr 333"},
        {{-2.5, 0.25, 0, std::nullopt, 0.125, std::nullopt}, "min -2.5  max 0.25  ·  průměr 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScopeLogic::measurementText(c.measurement), QString::fromUtf8(c.text));
    }
}

// A block output is named by block and output label. An index without a label is written as a
// number (T1.5), and a block that cannot be looked up, either for an unknown id or for want of a
// project, appears as "blok" with its id.
TEST(ScopeTextsTest, SourcesAreNamedByChannelOrBlock) {
    QvnDocument document;
    QvnModule block = test::addBlock(document.project(), "And", "T1", "List 1", "12");
    ScopeCapture capture;
    ScopeState view;
    ScopeLogic logic({&capture, &view, 0, true, {}, &document.project(), {}});
    ScopeLogic board({&capture, &view, 0, true, {}, nullptr, {}});
    struct Case {
        ScopeSource source;
        const char* name;
        const char* onBoard;
    } const cases[] = {
        {ScopeSource::digitalOut(3), "DO3", "DO3"},
        {ScopeSource::digitalIn(0), "DI0", "DI0"},
        {ScopeSource::analogIn(7), "AI7", "AI7"},
        {ScopeSource::output(12, 0), "T1.Q", "blok 12"},
        {ScopeSource::output(12, 5), "T1.5", "blok 12"},
        {ScopeSource::output(99, 0), "blok 99", "blok 99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logic.sourceName(c.source), QString::fromUtf8(c.name));
        EXPECT_EQ(board.sourceName(c.source), QString::fromUtf8(c.onBoard));
    }
    // Removes the name after the logic has already used it. The new result shows that names are
    // read from the project at each call and not remembered.
    block.node->setAttribute(std::nullopt, "NAME");
    EXPECT_EQ(logic.sourceName(ScopeSource::output(12, 0)), QStringLiteral(".Q"));
}

// A channel without a source has no row at all, while one with a source but no samples in the
// window has a row with a dash. Without a held start the window measured is 0 to 200 ms.
TEST(ScopeTextsTest, ReadoutsMeasureFromTheHeldStartOrFromZero) {
    ScopeCapture capture;
    ScopeState view;
    ScopeLogic logic({&capture, &view, 0, true, {}, nullptr, {}});
    capture.setSources({std::nullopt, ScopeSource::digitalOut(2)});
    EXPECT_EQ(logic.measurementRow(0, std::nullopt), std::nullopt);
    EXPECT_EQ(logic.measurementRow(1, std::nullopt), QStringLiteral("CH2 DO2:  –"));
    for (int t = 0; t <= 600; ++t) {
        capture.append(t, std::vector<double>{0, t < 300 ? 0.0 : 1.0});
    }
    // The signal rises at 300 ms, so the window from 0 sees only zeros. From 250 to 450 ms it is
    // low for 50 ms and high for 150, which gives the mean 150 / 200 = 0.75. A single edge makes
    // no period, so no frequency is shown.
    EXPECT_EQ(logic.measurementRow(1, std::nullopt), QStringLiteral("CH2 DO2:  min 0  max 0"));
    EXPECT_EQ(logic.measurementRow(1, 250.0),
              QStringLiteral("CH2 DO2:  min 0  max 1  ·  průměr 0.75"));
    capture.clear();
    for (int t = 400; t <= 600; ++t) {
        capture.append(t, std::vector<double>{0, 1});
    }
    EXPECT_EQ(logic.measurementRow(1, std::nullopt), QStringLiteral("CH2 DO2:  –"))
        << "nothing up to 10 divisions from time 0";
}

} // namespace
} // namespace tarvik
