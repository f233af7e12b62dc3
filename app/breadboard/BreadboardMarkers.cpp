/*
 * Paints the placing and selection markers from the board's current state and changes nothing in
 * it. The overlay turns holes into points with holePoint and passes those of the selected part to
 * the handle routine, which saves and restores the painter itself.
 */
#include "breadboard/BreadboardMarkers.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardDrawing.h"
#include "breadboard/SystemColors.h"

#include <QPainter>

#include <algorithm>

namespace tarvik {

using namespace BreadboardDrawing;

void drawPinHandle(QPainter& painter, QPointF centre) {
    painter.save();
    glow(painter, centre, 5, 2, QColor(0, 0, 0, 84));
    painter.setPen(QPen(systemColor(SystemColor::blue), 2));
    painter.setBrush(Qt::white);
    // The ring lies on the disc's edge, inside its diameter of 10.
    painter.drawEllipse(centre, 4, 4);
    painter.restore();
}

void drawMarkerOverlay(QPainter& painter, const Breadboard& board) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = systemColor(SystemColor::blue);
    if (const auto& pending = board.pendingPin1()) {
        const QPointF p = holePoint(*pending);
        glow(painter, p, 4, 4, blue);
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        painter.drawEllipse(p, 4.0, 4.0);
    }
    if (const auto& hovered = board.hoveredHole()) {
        // Pen and brush are both set anew: after the dot above, the painter has no pen and a blue
        // brush that would fill the ring.
        painter.setPen(QPen(blue, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(holePoint(*hovered), 5.0, 5.0);
    }
    if (const auto& id = board.selectedComponentID()) {
        const auto& parts = board.components();
        const auto part = std::find_if(parts.begin(), parts.end(),
                                       [&](const PlacedComponent& c) { return c.id == *id; });
        // A selected id that matches no part draws no handles.
        if (part != parts.end()) {
            for (const auto& hole : part->holes()) {
                drawPinHandle(painter, holePoint(hole));
            }
        }
    }
    painter.restore();
}

} // namespace tarvik
