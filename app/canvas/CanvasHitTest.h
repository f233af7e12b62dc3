#pragma once

#include "canvas/CanvasRecords.h"
#include "canvas/PageLayout.h"
#include "project/QvnProject.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace tarvik {

/// What the canvas finds under a page point and which page area it shows: the hit order of
/// presses and context menus, and the scrolled area around a page's content.
class CanvasHitTest {
public:
    /// How far beside a pin column a press still takes the pin.
    static constexpr qreal pinSlop = 6;
    /// How near a wire a press takes it.
    static constexpr qreal wireTolerance = 7;
    /// How near a selected wire's bend point a press grabs it.
    static constexpr qreal bendTolerance = 9;

    /// The area the canvas shows: the content's bounds on the 14-point grid, never starting
    /// right of or below the page origin, with room to grow to the right and downwards.
    static QRectF canvasArea(const PageLayout& layout);
    /// What lies under the point: pins win over wires, wires over blocks and blocks over
    /// drawing objects of the page, whatever their drawing order; no point is the sheet.
    static CanvasTarget target(const std::optional<QPointF>& point, const PageLayout& layout,
                               QvnProject& project, const QString& page);
    /// The wire the WireID names when the point lies near one of its bend points; none for a
    /// hidden wire, another wire or no bend point near.
    static const WireLayout* selectedWire(const QPointF& point, const WireID& wire,
                                          const PageLayout& layout);
};

} // namespace tarvik
