/*
 * Drives VarSlider through key presses, its inner slider and its close button, and records what it
 * reports. Panel collects the two callbacks, so the tests can compare the value shown with the
 * values reported and count the requests to close. Showing the slider can itself report a value,
 * which is why some tests look at the reports right after show().
 */
#include "canvas/VarSlider.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

// The callbacks capture this, so a panel must stay where it was built. The record and the counter
// are declared before the slider and so outlive it.
struct Panel {
    std::vector<double> changes;
    int closes = 0;
    VarSlider slider;

    Panel(double value, double lower, double upper, bool integer)
        : slider(
              value, lower, upper, integer, [this](double v) { changes.push_back(v); },
              [this] { ++closes; }) {}

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&slider, key, modifiers);
    }
};

TEST(VarSlider, ArrowsStepByTheRangeAndStopAtItsEnds) {
    const struct Case {
        double value, lower, upper;
        bool integer;
        Qt::Key key;
        bool shift;
        // A range of 1000 steps by 10, and by 100 with Shift. 995 + 10 stops at 1000 and 5 - 100
        // at 0. For the range 0.5 a hundredth would be 0.005, yet 0.2 goes to 0.21.
        double expected;
    } cases[] = {
        {500, 0, 1000, false, Qt::Key_Right, false, 510},
        {500, 0, 1000, false, Qt::Key_Down, true, 400},
        {995, 0, 1000, false, Qt::Key_Up, false, 1000},
        {5, 0, 1000, false, Qt::Key_Left, true, 0},
        {0.2, 0, 0.5, false, Qt::Key_Right, false, 0.21},
        {4, 0, 100, true, Qt::Key_Up, false, 5},
        {4, 0, 100, true, Qt::Key_Right, true, 14},
    };
    for (const Case& c : cases) {
        Panel panel(c.value, c.lower, c.upper, c.integer);
        panel.slider.show();
        // Dropping reports made by show() leaves just the one from the key.
        panel.changes.clear();
        panel.press(c.key, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NEAR(panel.slider.value(), c.expected, 1e-9) << c.value << " " << c.key;
        ASSERT_EQ(panel.changes.size(), 1u);
        EXPECT_NEAR(panel.changes[0], c.expected, 1e-9);
    }
}

TEST(VarSlider, WholeNumbersAreRoundedWhenShownAndReportedWhole) {
    Panel panel(2.5, -10, 10, true);
    EXPECT_TRUE(panel.changes.empty());
    panel.slider.show();
    // 2.5 is rounded to 3 on showing, not on construction, and the change is reported; the whole 4
    // below gives no report.
    EXPECT_EQ(panel.changes, std::vector<double>{3});
    EXPECT_EQ(panel.slider.label()->text(), "3");

    // Dragging the slider reports whole numbers too.
    panel.slider.slider()->setValue(-7);
    EXPECT_EQ(panel.changes.back(), -7);

    Panel whole(4, 0, 10, true);
    whole.slider.show();
    EXPECT_TRUE(whole.changes.empty());
    // Halves round away from zero.
    EXPECT_EQ(VarSlider::rounded(-2.5), -3);
}

TEST(VarSlider, TextShowsAtMostTwoFractionDigits) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(VarSlider::valueText(3.14159, false), "3.14");
    EXPECT_EQ(VarSlider::valueText(2.0, false), "2");
    EXPECT_EQ(VarSlider::valueText(2.5, false), "2.5");
    EXPECT_EQ(VarSlider::valueText(2.6, true), "3");
    // The default locale belongs to the whole process, so it is set back below for later tests.
    QLocale::setDefault(QLocale(QLocale::Czech));
    EXPECT_EQ(VarSlider::valueText(3.14159, false), "3,14");
    QLocale::setDefault(QLocale::c());
}

TEST(VarSlider, EscapeAndTheCloseButtonAskToClose) {
    Panel panel(1, 0, 10, false);
    panel.slider.show();
    panel.press(Qt::Key_Escape);
    panel.slider.closeButton()->click();
    EXPECT_EQ(panel.closes, 2);
    EXPECT_TRUE(panel.changes.empty());
}

} // namespace
} // namespace tarvik
