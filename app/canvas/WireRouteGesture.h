#pragma once

#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/LiveEdit.h"
#include "canvas/WireLayout.h"
#include "project/PagePoint.h"

#include <QPointF>

#include <memory>
#include <vector>

namespace tarvik {

/// Dragging one bend point of a wire, an existing one or one inserted into the nearest
/// segment, on the editing grid; the wire's whole route is written at the first move and one
/// undo step comes at the end.
class WireRouteGesture : public CanvasGesture {
public:
    /// A press on a wire: it becomes the selected wire (and nothing else stays selected) and
    /// its bend point near the press, or a new one, is grabbed. nullptr when no bend point can
    /// be inserted.
    static std::unique_ptr<CanvasGesture> begin(const CanvasContext& context,
                                                const WireLayout& wire, const QPointF& press);

    WireRouteGesture(const CanvasContext& context, const WireLayout& wire, const QPointF& press,
                     std::vector<PagePoint> vertices, int index);

    void update(const QPointF& point) override;
    void end(const QPointF& point) override;

private:
    /// A press must move this far before the route changes.
    static constexpr qreal dragThreshold = 3;

    const CanvasContext& m_context;
    WireLayout m_wire;
    QPointF m_press;
    /// The working bend points, offsets from the wire's first path point.
    std::vector<PagePoint> m_vertices;
    int m_index;
    LiveEdit m_edit;
};

} // namespace tarvik
