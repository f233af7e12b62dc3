#pragma once

#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/PageLayout.h"

#include <QPointF>

#include <memory>

namespace tarvik {

/// What a press on the shown page means, decided at its first event: a press on the running
/// program, a selection on a read-only page, a new drawing object, or with the arrow tool the
/// first of: a handle of the selected drawing object, a pin, a bend point of the selected
/// wire, a wire, a block, a drawing object, the rubber band.
class CanvasPress {
public:
    /// Begins the gesture of a press at that page point, which the canvas feeds until the
    /// release; nullptr when the press was handled at once and the rest of it does nothing.
    /// Every hit test uses the layout the user sees.
    static std::unique_ptr<CanvasGesture>
    begin(const CanvasContext& context, const PageLayout& layout, const QPointF& press, bool shift);

private:
    static std::unique_ptr<CanvasGesture> beginEditing(const CanvasContext& context,
                                                       const PageLayout& layout,
                                                       const QPointF& press, bool shift);
};

} // namespace tarvik
