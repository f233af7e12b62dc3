/*
 * Pins down how cables from the board's pins are drawn on the breadboard: where each one starts,
 * what its plug says and how it looks once painted. Two tests call cableStartX and cableLabel
 * directly and compare plain values. The other two put a cable on a Breadboard, let drawCables
 * paint it over an image filled with the body colour, and read pixels back, so their numbers are
 * coordinates in a 470 by 250 picture.
 */
#include "breadboard/BreadboardCableDrawing.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardDrawing.h"

#include <QGuiApplication>

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

const QColor background = QColor::fromRgbF(0.96f, 0.96f, 0.94f);

TEST(BreadboardCableDrawingTest, CablesComeDownAtTheirBoardPinsPlace) {
    // Digital pins stand 16 points apart from x 76, so pin 3 lands at 76 + 3 * 16 = 124. Numbers
    // beyond the ends are held at a limit: pin 24 would reach 460 but stops at 454, and pin -9
    // would reach -68 but stops at 16.
    const struct {
        PlcPinSource source;
        double x;
    } cases[] = {
        {PlcPinSource::dio(0), 76},    {PlcPinSource::dio(3), 124}, {PlcPinSource::dio(24), 454},
        {PlcPinSource::dio(999), 454}, {PlcPinSource::dio(-9), 16}, {PlcPinSource::ai(0), 330},
        {PlcPinSource::ai(7), 442},    {PlcPinSource::vcc(), 36},   {PlcPinSource::gnd(), 56}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(cableStartX(c.source), c.x) << c.source.label();
    }
}

TEST(BreadboardCableDrawingTest, PlugsAreLabelledWithTheBoardsNames) {
    BoardPinout pinout;
    pinout.supply = "+3,3V";
    // Digital pin 5 and analog input 0 are the ones given names here, so pin 6 falls back to its
    // bare number and input 3 to AI with its number.
    pinout.pins = {{5, "D5", {}, {}, {}}};
    pinout.analog = {{0, "A0"}};
    const struct {
        PlcPinSource source;
        const char* label;
    } cases[] = {{PlcPinSource::dio(5), "D5"},   {PlcPinSource::dio(6), "6"},
                 {PlcPinSource::ai(0), "A0"},    {PlcPinSource::ai(3), "AI3"},
                 {PlcPinSource::vcc(), "+3,3V"}, {PlcPinSource::gnd(), "GND"}};
    for (const auto& c : cases) {
        const auto cable = PlcCable::make("C", c.source, BreadboardHole::row("A", 1));
        EXPECT_EQ(cableLabel(cable, pinout), QString::fromUtf8(c.label));
    }
}

/// How many pixels' worth of green cable a row holds near x.
double coverage(const QImage& image, int y, int x) {
    // A pixel adds 1 when the cable covers it fully and about 0.5 when it is half covered, because
    // 38 is the red of the green cable. The sum over 17 pixels is therefore the cable's width,
    // with its soft edges counted in part.
    double sum = 0;
    for (int i = x - 8; i <= x + 8; ++i) {
        sum += (background.red() - image.pixelColor(i, y).red()) / double(background.red() - 38);
    }
    return sum;
}

TEST(BreadboardCableDrawingTest, ASelectedCableIsOnePointWiderAndEndsInAPlug) {
    const auto draw = [](bool selected) {
        Breadboard board;
        const auto cable = PlcCable::make("C1", PlcPinSource::dio(0), BreadboardHole::row("F", 10),
                                          JumperColor::green);
        board.setCables({cable});
        if (selected) {
            board.setSelectedCableID(cable.id);
        }
        QImage image(470, 250, QImage::Format_ARGB32);
        image.fill(background);
        QPainter painter(&image);
        drawCables(painter, board);
        return image;
    };
    const QImage plain = draw(false);
    const QImage selected = draw(true);
    const double extra = coverage(selected, 1, 76) - coverage(plain, 1, 76);
    EXPECT_GT(extra, 0.8);
    EXPECT_LT(extra, 1.4);
    const QColor plug = plain.pixelColor(162, 138);
    EXPECT_NEAR(plug.green(), 191, 4);
    EXPECT_NEAR(plug.red(), 38, 4);
}

TEST(BreadboardCableDrawingTest, LabelsStayDarkOnTheLightBoardInTheDarkAppearance) {
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(dark);
    Breadboard board;
    board.setCables({PlcCable::make("C1", PlcPinSource::gnd(), BreadboardHole::row("F", 10))});
    QImage image(470, 250, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    drawCables(painter, board);
    painter.end();
    // The palette is shared by the whole application, so it is restored before the expectation and
    // later tests see the original one.
    QGuiApplication::setPalette(original);
    const QPointF h = BreadboardDrawing::holePoint(BreadboardHole::row("F", 10));
    int darkest = 255;
    // White lettering has a red of 255 and could not lower the minimum, so a value under 80 needs
    // something dark just above the hole.
    for (int y = int(h.y()) - 13; y <= int(h.y()) - 6; ++y) {
        for (int x = int(h.x()) - 10; x <= int(h.x()) + 10; ++x) {
            darkest = std::min(darkest, image.pixelColor(x, y).red());
        }
    }
    EXPECT_LT(darkest, 80);
}

} // namespace
} // namespace tarvik
