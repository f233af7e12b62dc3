#pragma once

#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/PageLayout.h"

#include <QPointF>

namespace tarvik {

/// The rubber band from a press on empty page space: at the release every block whose frame
/// meets the rectangle is selected, replacing the selection or, with Shift, added to it.
/// Selection is no part of the project, so there is no undo step.
class MarqueeGesture : public CanvasGesture {
public:
    /// Clears the selected wire and drawing object, and without Shift the block selection.
    MarqueeGesture(const CanvasContext& context, PageLayout layout, const QPointF& press,
                   bool additive);

    void update(const QPointF& point) override;
    void end(const QPointF& point) override;

private:
    const CanvasContext& m_context;
    PageLayout m_layout;
    QPointF m_start;
    bool m_additive;
};

} // namespace tarvik
