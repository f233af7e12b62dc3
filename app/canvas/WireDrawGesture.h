#pragma once

#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/CanvasRecords.h"
#include "canvas/PageLayout.h"

#include <QPointF>

#include <optional>

namespace tarvik {

/// Drawing a new wire from a pin: a provisional line follows the pointer, and releasing on a
/// pin connects the two when exactly one of them is an output (else a beep); one undo step.
class WireDrawGesture : public CanvasGesture {
public:
    /// The layout of the press, kept for the pin test at the release.
    WireDrawGesture(const CanvasContext& context, PageLayout layout, const PageLayout::PinHit& from,
                    const QPointF& press);

    void update(const QPointF& point) override;
    void end(const QPointF& point) override;
    std::optional<PendingWire> pendingWire() const override { return m_pending; }

private:
    /// How far beside a pin column the release still takes the pin.
    static constexpr qreal releaseSlop = 8;

    const CanvasContext& m_context;
    PageLayout m_layout;
    PendingWire m_pending;
};

} // namespace tarvik
