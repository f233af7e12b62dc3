/*
 * Paints on a MicrobitPatternEditor with mouse events and compares the pattern text it writes. The
 * editor has no text of its own: it reads and writes through the get and set functions, which lead
 * to the fixture's string. A pattern is five rows of five digits separated by "/", 1 for lit, and
 * an empty text is shown as the default heart. Each stroke runs from press through moves to
 * release, and each edit writes the complete picture.
 */
#include "sheets/MicrobitPatternEditor.h"

#include "SheetTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

namespace tarvik {
namespace {

/// An editor over a text of its own, driven by mouse events on its canvas.
struct PatternFixture : ::testing::Test {
    // Declared before the editor, whose functions reach it through the fixture; it must exist when
    // the editor is built and until it is destroyed.
    QString text;
    MicrobitPatternEditor editor{
        {.get = [this] { return text; }, .set = [this](const QString& value) { text = value; }}};

    // Centre of an LED on the canvas: a margin of 8, cells of 22, and 11 to the middle. Row 1,
    // column 2 gives x = 8 + 44 + 11 = 63 and y = 8 + 22 + 11 = 41.
    static QPoint led(int row, int column) {
        return QPoint(8 + column * 22 + 11, 8 + row * 22 + 11);
    }
    void press(QPoint at) { QTest::mousePress(editor.canvas(), Qt::LeftButton, {}, at); }
    void move(QPoint at) {
        // Built by hand to state that the left button is held during the move; the event's own
        // button is NoButton, as a move presses nothing.
        QMouseEvent event(QEvent::MouseMove, at, editor.canvas()->mapToGlobal(at), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.canvas(), &event);
    }
    void release(QPoint at) { QTest::mouseRelease(editor.canvas(), Qt::LeftButton, {}, at); }
};

TEST_F(PatternFixture, AClickOnTheShownHeartDarkensOneLedAndWritesTheWholePicture) {
    press(led(0, 1));
    release(led(0, 1));
    // The heart's top row 01010 loses its second LED, and the rows that were only shown until now
    // are written along with it.
    EXPECT_EQ(text, "00010/11111/11111/01110/00100");
}

TEST_F(PatternFixture, TheFirstLedOfAStrokeDecidesWhatItPaints) {
    text = "10000/00000/00000/00000/00000";
    // Starts dark: lights every LED it crosses, the lit one included.
    press(led(1, 0));
    move(led(0, 0));
    move(led(0, 1));
    release(led(0, 1));
    EXPECT_EQ(text, "11000/10000/00000/00000/00000");
    // Starts lit: darkens; staying on one LED paints it once, coming back paints it again.
    press(led(0, 0));
    move(led(0, 0) + QPoint(3, 3));
    move(led(1, 0));
    move(led(0, 0));
    release(led(0, 0));
    // The stroke starts on a lit LED and so darkens: first (0, 0), then (1, 0), then (0, 0) again,
    // which is already dark. The 3 pixel move stays in the same cell.
    EXPECT_EQ(text, "01000/00000/00000/00000/00000");
    EXPECT_FALSE(editor.stroking());
}

TEST_F(PatternFixture, ShortAndForeignPatternsAreReadAndRewrittenCanonically) {
    const struct {
        const char* stored;
        QPoint click;
        const char* written;
    } cases[] = {
        {"11111/10001", led(4, 4), "11111/10001/00000/00000/00001"},
        {"#.#.#/.#.#./#####/...../_*_*_", led(0, 1), "11101/01010/11111/00000/01010"},
        {"", QPoint(1, 1), "11010/11111/11111/01110/00100"},
    };
    for (const auto& c : cases) {
        text = QString::fromUtf8(c.stored);
        press(c.click);
        release(c.click);
        EXPECT_EQ(text, c.written) << c.stored;
    }
}

// The grid covers 8 up to 118, since 8 + 5 * 22 = 118. The point (7.9, 30) is just left of it and
// counts as column 0 of row 1, LED 5, while 118 is already outside. At -15 the point is 23 left of
// the grid, more than one cell, and hits nothing.
TEST(PatternLedAt, MarginsLeftAndAboveCountRightAndBelowAreIgnored) {
    const struct {
        QPointF point;
        std::optional<int> led;
    } cases[] = {
        {{0, 0}, 0},
        {{7.9, 30}, 5},
        {{117.9, 117.9}, 24},
        {{118, 50}, std::nullopt},
        {{50, 118.5}, std::nullopt},
        {{125, 125}, std::nullopt},
        {{-15, 20}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MicrobitPatternEditor::ledAt(c.point), c.led)
            << c.point.x() << "," << c.point.y();
    }
}

TEST_F(PatternFixture, InvertClearAndIconsWriteWholePictures) {
    test::button(editor, "Otočit")->click();
    // The text was empty, so the shown heart is what gets inverted; inverting again gives the
    // default pattern.
    EXPECT_EQ(text, "10101/00000/00000/10001/11011");
    test::button(editor, "Otočit")->click();
    EXPECT_EQ(text, MicrobitPatternEditor::defaultPattern);
    test::button(editor, "Smazat")->click();
    EXPECT_EQ(text, MicrobitPatternEditor::emptyPattern);

    auto* menuButton = qobject_cast<QToolButton*>(test::button(editor, "Ikona…"));
    ASSERT_NE(menuButton, nullptr);
    const QList<QAction*> items = menuButton->menu()->actions();
    // Guards the fixed positions used below, 2 for the smile and 12 for the last entry, which
    // writes the empty picture.
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.at(2)->text(), "Úsměv");
    items.at(2)->trigger();
    EXPECT_EQ(text, "00000/01010/00000/10001/01110");
    items.at(12)->trigger();
    EXPECT_EQ(text, MicrobitPatternEditor::emptyPattern);
}

} // namespace
} // namespace tarvik
