/*
 * Opens the enlarged sheet from the breadboard editor and checks how the two share their work.
 * Both views edit one Breadboard, so a part placed in the sheet is still there after the sheet
 * closes, while a drag begun in the window stays with the window's own canvas. Mouse positions are
 * computed from the board's geometry and scaled by the sheet's zoom. The remaining tests cover
 * keys passed on from the sheet and the position of the holes in an enlarged drawing.
 */
#include "breadboard/BreadboardCanvas.h"
#include "breadboard/BreadboardInteractiveView.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardGeometry.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Scales the unzoomed centre of a hole to canvas pixels. The cast drops the fraction, so the
// result lies less than one pixel left of and above the exact point.
QPoint zoomed(const BreadboardHole& hole, double zoom) {
    const auto p = BreadboardGeometry::point(hole);
    return {int(p.x * zoom), int(p.y * zoom)};
}

struct Sheet {
    std::shared_ptr<Breadboard> board = std::make_shared<Breadboard>();
    BreadboardInteractiveView view{board, {}, true, false};
    BreadboardInteractiveView* inner = nullptr;

    Sheet() {
        view.show();
        QTest::mouseClick(view.enlarge(), Qt::LeftButton);
        // findChild gives null when the sheet holds no such view, so tests check inner before
        // using it.
        inner = view.enlargedSheet()->findChild<BreadboardInteractiveView*>();
    }
};

TEST(BreadboardSheetTest, ThePartPlacedInTheSheetStaysInTheWindowsEditor) {
    Sheet s;
    ASSERT_NE(s.inner, nullptr);
    EXPECT_EQ(s.view.enlargedSheet()->windowTitle(), "Nepájivé pole – Interaktivní simulace");
    BreadboardCanvas* canvas = s.inner->boardArea();
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1.15);
    // The board measures 470 by 250 unzoomed; times 1.15 that is 540.5 by 287.5, rounded up to
    // whole pixels.
    EXPECT_EQ(canvas->size(), QSize(541, 288));

    s.board->setActiveTool(ComponentKind::led);
    // Clicks land on the holes they are drawn on, though the board is drawn larger.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, zoomed(BreadboardHole::row("C", 20), 1.15));
    // A two-pin part takes two clicks, the first for pin1 and the second for pin2.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, zoomed(BreadboardHole::row("C", 22), 1.15));
    ASSERT_EQ(s.board->components().size(), 1u);
    EXPECT_EQ(s.board->components()[0].pin1, BreadboardHole::row("C", 20));
    EXPECT_EQ(s.board->components()[0].pin2, BreadboardHole::row("C", 22));

    QTest::keyClick(s.view.enlargedSheet(), Qt::Key_Escape);
    // Lets posted events run before the sheet's pointer is read again.
    QApplication::processEvents();
    EXPECT_EQ(s.view.enlargedSheet(), nullptr);
    EXPECT_EQ(s.board->components().size(), 1u);
    EXPECT_EQ(s.board->selectedComponentID(), s.board->components()[0].id);
}

// Stands for the board of the project window, which presses "TL1 [1]" on the key 1.
struct KeyRecorder : QWidget {
    // Presses and releases are kept in one list in order of arrival, so a missing or early release
    // would show.
    QStringList keys;
    void keyPressEvent(QKeyEvent* event) override { keys << "+" + event->text(); }
    void keyReleaseEvent(QKeyEvent* event) override { keys << "-" + event->text(); }
};

TEST(BreadboardSheetTest, DigitKeysInTheSheetReachTheBoardOfTheWindow) {
    KeyRecorder board;
    auto* view = new BreadboardInteractiveView(std::make_shared<Breadboard>(), {}, true, false,
                                               &board);
    board.show();
    QTest::mouseClick(view->enlarge(), Qt::LeftButton);
    QDialog* sheet = view->enlargedSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_1);
    QTest::keyClick(sheet, Qt::Key_A);
    QTest::keyClick(sheet, Qt::Key_1, Qt::ControlModifier);
    // Only the plain digit arrives, as a press and a release; the letter and the digit with
    // Control leave no trace.
    EXPECT_EQ(board.keys, (QStringList{"+1", "-1"}));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view->enlargedSheet(), nullptr) << "Escape still closes the sheet";
}

TEST(BreadboardSheetTest, ADragInTheWindowDoesNotContinueInTheSheet) {
    auto board = std::make_shared<Breadboard>();
    board->setComponents({PlacedComponent::make("R", ComponentKind::resistor,
                                                BreadboardHole::row("A", 5),
                                                BreadboardHole::row("A", 9))});
    BreadboardInteractiveView view(board, {}, true, false);
    view.show();
    QTest::mousePress(view.boardArea(), Qt::LeftButton, {}, QPoint(120, 60));
    // Proves that the press hit the resistor; without a drag in the window the check on the sheet
    // would mean nothing.
    EXPECT_TRUE(view.boardArea()->gestures().dragComponentID().has_value());
    QTest::mouseClick(view.enlarge(), Qt::LeftButton);
    auto* inner = view.enlargedSheet()->findChild<BreadboardInteractiveView*>();
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->boardArea()->gestures().dragComponentID().has_value());
    // A copy, so the comparison after the move is with the old positions.
    const auto before = board->components();
    QTest::mouseMove(inner->boardArea(), zoomed(BreadboardHole::row("J", 28), 1.15));
    EXPECT_EQ(board->components(), before);
}

TEST(BreadboardSheetTest, TheEnlargedBoardKeepsItsHolesInPlace) {
    auto board = std::make_shared<Breadboard>();
    BreadboardInteractiveView view(board, {}, true, false);
    BreadboardCanvas* canvas = view.boardArea();
    canvas->setZoom(1.15);
    // The zoom has to be set before this, because the image takes its size from the canvas.
    QImage image(canvas->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    canvas->QWidget::render(&image);
    const QColor contact = QColor::fromRgbF(0.8f, 0.75f, 0.6f);
    for (const auto& hole : {BreadboardHole::topPlus(1), BreadboardHole::row("J", 30),
                             BreadboardHole::bottomMinus(30)}) {
        const QColor c = image.pixelColor(zoomed(hole, 1.15));
        // The contact colour is about 204, 191, 153 in 8-bit channels. The tolerance of 4 leaves
        // room for blending, while a hole drawn out of place would show another colour.
        EXPECT_NEAR(c.red(), contact.red(), 4) << hole.label();
        EXPECT_NEAR(c.blue(), contact.blue(), 4) << hole.label();
    }
}

} // namespace
} // namespace tarvik
