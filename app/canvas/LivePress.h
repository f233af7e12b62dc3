#pragma once

#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/PageLayout.h"

#include <QPointF>

#include <memory>

namespace tarvik {

/// Presses on the page while the program runs: they operate the running program and never
/// edit the project or register an undo step. Both need the context's live session.
class LivePress {
public:
    /// While a board or a LOGO! is watched: the pressed block is shown in the side panel and
    /// handed to the watch, which toggles a "BoolVar". Nothing follows the pointer.
    static void watchPress(const CanvasContext& context, const PageLayout& layout,
                           const QPointF& press);
    /// While simulating: a command button opens the signal graph with its preset, a button
    /// linked to an input holds it, a block is operated; the gesture lets go at the release.
    /// nullptr when the press was handled at once or met nothing.
    static std::unique_ptr<CanvasGesture>
    simulationPress(const CanvasContext& context, const PageLayout& layout, const QPointF& press);
};

} // namespace tarvik
