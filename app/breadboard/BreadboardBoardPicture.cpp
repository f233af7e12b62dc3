/*
 * Paints the empty board in layers: body and centre channel, rails with their signs, row and
 * column labels, and finally the holes. Rails, rows, columns and holes take their positions from
 * BreadboardGeometry, while the given size sets only the outline and what is measured from the
 * right or bottom edge. The size therefore has to match the surface those positions are made for;
 * scaling belongs in the painter's transform.
 */
#include "breadboard/BreadboardBoardPicture.h"

#include "breadboard/BreadboardDrawing.h"
#include "breadboard/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvik {

using namespace BreadboardDrawing;

void drawBreadboard(QPainter& painter, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    // Paired with restore() at the end, so the caller's pen and render hints come back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
    painter.fillPath(body, QColor::fromRgbF(0.96f, 0.96f, 0.94f));
    painter.strokePath(body, QPen(whiteLevel(0.78), 1.5));

    roundedRect(painter, QRectF(12, 121, w - 24, 8), 2, whiteLevel(0.88));

    const QColor red = systemColor(SystemColor::red, 0.35);
    const QColor blue = systemColor(SystemColor::blue, 0.35);
    const struct {
        double y;
        bool plus;
    } rails[] = {{BreadboardGeometry::topPlusY, true},
                 {BreadboardGeometry::topMinusY, false},
                 {BreadboardGeometry::bottomPlusY, true},
                 {BreadboardGeometry::bottomMinusY, false}};
    // The lines start at x 28, which leaves room for the signs centred at 16.
    for (const auto& rail : rails) {
        painter.setPen(QPen(rail.plus ? red : blue, 1.5));
        painter.drawLine(QPointF(28, rail.y), QPointF(w - 20, rail.y));
    }
    for (const auto& rail : rails) {
        centredText(painter, rail.plus ? QStringLiteral("+") : QStringLiteral("\u2212"),
                    {16, rail.y}, 11,
                    systemColor(rail.plus ? SystemColor::red : SystemColor::blue));
    }

    const QColor label = whiteLevel(0.5);
    for (int row = 0; row < 10; ++row) {
        // Row 0 gives "A" and row 9 gives "J".
        const QString letter(QChar(char16_t(u'A' + row)));
        const double y = BreadboardGeometry::rowY[row];
        centredText(painter, letter, {18, y}, 8, label);
        centredText(painter, letter, {w - 14, y}, 8, label);
    }
    // Numbers every fifth column from 1: 1, 6, 11 and so on, at both the top and the bottom edge.
    for (int column = 1; column < BreadboardGeometry::columns; column += 5) {
        const double x = BreadboardGeometry::columnX(column);
        centredText(painter, QString::number(column), {x, 8}, 8, label);
        centredText(painter, QString::number(column), {x, h - 8}, 8, label);
    }

    // Holes last, so no label covers one.
    const QColor socket = whiteLevel(0.3);
    const QColor contact = QColor::fromRgbF(0.8f, 0.75f, 0.6f);
    for (const auto& hole : BreadboardGeometry::allHoles()) {
        const QPointF p = holePoint(hole);
        // Both squares are centred on the hole: offset 2.6 is half of 5.2, and 1.2 is half of 2.4.
        roundedRect(painter, QRectF(p.x() - 2.6, p.y() - 2.6, 5.2, 5.2), 1, socket);
        painter.fillRect(QRectF(p.x() - 1.2, p.y() - 1.2, 2.4, 2.4), contact);
    }
    painter.restore();
}

} // namespace tarvik
