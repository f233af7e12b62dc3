/*
 * Paints the breadboard off screen and judges it by single pixels. boardPicture draws the bare
 * board at a given size, while surface renders a whole canvas with the markers for a board's
 * current state. Sample points come from BreadboardGeometry, so drawing and geometry must agree on
 * where the holes are. The colour helpers near and inked then tell contacts, labels and markers
 * apart.
 */
#include "breadboard/BreadboardCanvas.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardBoardPicture.h"
#include "breadboard/BreadboardGeometry.h"
#include "breadboard/BreadboardObserver.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvik {
namespace {

const QColor contact = QColor::fromRgbF(0.8f, 0.75f, 0.6f);

// Compares the channels one by one and ignores alpha. The tolerance absorbs rounding, and callers
// widen it where a marker's edge blends with what lies beneath.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage boardPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawBreadboard(painter, size);
    return image;
}

// Builds a new observer and canvas for each picture, so the image shows the board as it stands at
// the call. A picture taken earlier does not follow later changes.
QImage surface(const std::shared_ptr<Breadboard>& board) {
    BreadboardObserver observer(board);
    BreadboardCanvas canvas(observer);
    QImage image(470, 250, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    canvas.render(painter);
    return image;
}

QPoint at(const BreadboardHole& hole) {
    const auto p = BreadboardGeometry::point(hole);
    return {int(p.x), int(p.y)};
}

/// Whether any pixel of the box around the point is darker than the board's body, as a label is.
bool inked(const QImage& image, QPointF centre) {
    // The body's red is about 245 and a contact's is 204, so neither counts as ink below 200. An
    // unpainted transparent pixel reads as red 0 and does count, so a negative result also shows
    // that the body was painted there.
    for (int y = int(centre.y()) - 4; y <= int(centre.y()) + 4; ++y) {
        for (int x = int(centre.x()) - 5; x <= int(centre.x()) + 5; ++x) {
            if (image.pixelColor(x, y).red() < 200) {
                return true;
            }
        }
    }
    return false;
}

TEST(BreadboardCanvasTest, EveryHoleShowsItsContactAtAnySize) {
    // The hole positions take no size, so the same points must show contacts on the larger picture
    // too: the holes stay put while the body grows.
    for (const QSize size : {QSize(470, 250), QSize(600, 320)}) {
        const QImage image = boardPicture(size);
        for (const auto& hole : BreadboardGeometry::allHoles()) {
            ASSERT_TRUE(near(image.pixelColor(at(hole)), contact))
                << hole.label() << " at " << size.width();
        }
    }
}

TEST(BreadboardCanvasTest, OnlyEveryFifthColumnFromOneIsNumbered) {
    for (const QSize size : {QSize(470, 250), QSize(600, 320)}) {
        const QImage image = boardPicture(size);
        for (int column = 1; column <= 30; ++column) {
            // True for columns 1, 6, 11, 16, 21 and 26. Both the top and the bottom edge must
            // carry these numbers, and the bottom ones move with the height.
            const bool numbered = column % 5 == 1 && column < 30;
            const double x = BreadboardGeometry::columnX(column);
            EXPECT_EQ(inked(image, {x, 8}), numbered) << column;
            EXPECT_EQ(inked(image, {x, size.height() - 8.0}), numbered) << column;
        }
    }
}

TEST(BreadboardCanvasTest, TheBodyAndRightLettersFollowTheSize) {
    const QImage image = boardPicture({600, 320});
    EXPECT_TRUE(near(image.pixelColor(590, 300), QColor::fromRgbF(0.96f, 0.96f, 0.94f)));
    EXPECT_TRUE(inked(image, {600 - 14.0, 60}));
    // At width 600 the right letters stand at 586. The place they have at width 470, which is 456,
    // must be empty, while the left letters keep their x of 18.
    EXPECT_FALSE(inked(image, {470 - 14.0, 60}));
    EXPECT_TRUE(inked(image, {18, 190}));
}

TEST(BreadboardCanvasTest, MarkersShowThePendingHoleTheHoverAndTheSelectedPins) {
    auto board = std::make_shared<Breadboard>();
    const auto module = PlacedComponent::module(ComponentKind::hcsr04, BreadboardHole::row("B", 10));
    ASSERT_TRUE(module.has_value());
    const auto cable = PlcCable::make("C1", PlcPinSource::vcc(), BreadboardHole::row("H", 3));
    board->setComponents({*module});
    board->setCables({cable});
    board->setPendingPin1(BreadboardHole::row("E", 20));
    board->setPendingPin2(BreadboardHole::row("E", 24));
    board->setHoveredHole(BreadboardHole::row("G", 25));
    board->setSelectedComponentID(module->id);
    QImage image = surface(board);

    const QColor blue(0, 122, 255);
    EXPECT_TRUE(near(image.pixelColor(at(BreadboardHole::row("E", 20))), blue, 8));
    // The second pending pin gets no marker of its own, so its contact colour shows through unlike
    // the first one's blue.
    EXPECT_TRUE(near(image.pixelColor(at(BreadboardHole::row("E", 24))), contact));
    const QPoint hover = at(BreadboardHole::row("G", 25));
    EXPECT_TRUE(near(image.pixelColor(hover), contact));
    // The hover marker is a ring: its centre keeps the contact colour and the blue lies 5 points
    // out, where blending calls for the wide tolerance.
    EXPECT_TRUE(near(image.pixelColor(hover + QPoint(5, 0)), blue, 60));
    for (const auto& hole : module->holes()) {
        EXPECT_TRUE(near(image.pixelColor(at(hole)), Qt::white)) << hole.label();
    }

    board->setSelectedComponentID(std::nullopt);
    board->setSelectedCableID(cable.id);
    image = surface(board);
    for (const auto& hole : module->holes()) {
        EXPECT_FALSE(near(image.pixelColor(at(hole)), Qt::white, 30)) << hole.label();
    }
    // Selecting a cable puts no white pin marker on its hole, unlike selecting a component.
    EXPECT_FALSE(near(image.pixelColor(at(cable.hole)), Qt::white, 30));
}

} // namespace
} // namespace tarvik
