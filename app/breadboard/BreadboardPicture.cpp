/*
 * Draws the RC charging circuit with plain painter calls and wraps that drawing in a widget. The
 * picture is a set of values: paint() asks the small methods for the wire colour, the fill level,
 * the voltage text and the background dots, then lays the parts down from left to right, later
 * shapes covering earlier ones. The view keeps its own copy of a picture; setPicture() replaces it
 * and requests a repaint, and paintEvent() draws the copy at the widget's current size.
 */
#include "breadboard/BreadboardPicture.h"

#include "simulator/NumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

QColor gray(double level, double opacity = 1) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}

QColor rgb(double r, double g, double b, double opacity = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}

// Centres the text on the point by aligning it in a box 200 wide and twice the font size high
// around it. The font and pen set here stay on the painter, so a caller must set its own pen
// before the next shape.
void centredText(QPainter& painter, QPointF at, const QString& text, int size, int weight,
                 QColor color, bool fixedDigits = false) {
    QFont font = painter.font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    if (fixedDigits) {
        font.setStyleHint(QFont::Monospace);
    }
    painter.setFont(font);
    painter.setPen(color);
    const QRectF box(at.x() - 100, at.y() - size, 200, 2 * size);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

QColor BreadboardPicture::chargeWireColor() const {
    if (!drive) {
        return QColor(255, 149, 0);
    }
    return *drive ? QColor(255, 59, 48) : gray(0.3);
}

// With no supply, 0 / 0 is not a number and would pass through clamp unchanged, hence the separate
// test. A positive voltage over zero is infinite and clamps to 1; a negative quotient clamps to 0.
// 3.3 V of 5 V gives 0.66.
double BreadboardPicture::chargeLevel() const {
    const double fraction = volts / supply;
    if (std::isnan(fraction)) {
        return 1;
    }
    return std::clamp(fraction, 0.0, 1.0);
}

QString BreadboardPicture::voltageText() const {
    return QString::fromStdString(NumberText::fixed(volts, 2))
               .replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" V");
}

// The bounds keep dots off the right and bottom edges: a 40 by 30 size gives columns 8 to 32 and
// rows 9 to 25, twelve dots. A width up to 12 or a height up to 13 gives none.
std::vector<QPointF> BreadboardPicture::dots(QSizeF size) {
    std::vector<QPointF> centres;
    for (double y = 9; y < size.height() - 4; y += 8) {
        for (double x = 8; x < size.width() - 4; x += 8) {
            centres.emplace_back(x, y);
        }
    }
    return centres;
}

void BreadboardPicture::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    const double y0 = 0.42 * h;
    const double g = h - 12;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gray(0.95));
    painter.drawRoundedRect(QRectF(0, 0, w, h), 6, 6);
    painter.setBrush(gray(0.72));
    for (const QPointF& dot : dots(size)) {
        painter.drawRect(QRectF(dot.x() - 1.3, dot.y() - 1.3, 2.6, 2.6));
    }
    painter.setPen(QPen(chargeWireColor(), 2.4));
    painter.drawLine(QPointF(6, y0), QPointF(52, y0));
    centredText(painter, {22, y0 - 9}, chargePin, 9, QFont::Bold, Qt::black);

    painter.setPen(Qt::NoPen);
    painter.setBrush(rgb(0.86, 0.76, 0.56));
    painter.drawRoundedRect(QRectF(52, y0 - 5, 34, 10), 4, 4);
    const QColor bands[] = {QColor(139, 69, 19), Qt::black, QColor(255, 149, 0)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(bands[i]);
        painter.drawRect(QRectF(59 + 7 * i, y0 - 5, 3, 10));
    }
    centredText(painter, {69, y0 - 12}, resistor, 8, QFont::Normal, gray(0, 0.7));
    painter.setPen(QPen(rgb(0.85, 0.15, 0.1), 2));
    // The wire runs on to 128, beneath the capacitor body that starts at 118 and is drawn next, so
    // its end is hidden.
    painter.drawLine(QPointF(86, y0), QPointF(128, y0));

    painter.setPen(Qt::NoPen);
    painter.setBrush(rgb(0.12, 0.22, 0.5));
    painter.drawRoundedRect(QRectF(118, y0 - 2, 22, 32), 4, 4);
    const double level = 26 * chargeLevel();
    painter.setBrush(rgb(0.35, 0.85, 1.0, 0.9));
    // The top edge moves while the bottom stays at y0 + 27: at half charge the level is 13 and the
    // fill starts at y0 + 14.
    painter.drawRoundedRect(QRectF(121, y0 + 27 - level, 16, level), 2, 2);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.75f));
    painter.drawRect(QRectF(135, y0, 3, 28));
    centredText(painter, {129, y0 - 11}, capacitor, 8, QFont::DemiBold, gray(0, 0.75));

    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(129, y0 + 30), QPointF(129, g));
    painter.drawLine(QPointF(120, g), QPointF(138, g));
    centredText(painter, {149, g}, QStringLiteral("GND"), 8, QFont::Normal, gray(0, 0.7));

    if (measure) {
        QPainterPath tap(QPointF(105, y0));
        tap.lineTo(105, g);
        tap.lineTo(70, g);
        painter.setPen(QPen(rgb(0.1, 0.55, 0.2), 2));
        // drawPath also fills an open path, so without this the brush left from the capacitor
        // would paint the area inside the bend.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(105, y0), 3, 3);
        centredText(painter, {52, g}, *measure, 9, QFont::Bold, Qt::black);
    }
    centredText(painter, {w - 26, y0 + 14}, voltageText(), 9, QFont::DemiBold, Qt::black, true);
    painter.restore();
}

void BreadboardPictureView::setPicture(const BreadboardPicture& picture) {
    m_picture = picture;
    update();
}

void BreadboardPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_picture.paint(painter, size());
}

} // namespace tarvik
