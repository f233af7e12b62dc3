/*
 * Turns a drag that starts on a pin into a connection. The press fixes one end in m_pending,
 * update() moves only the loose end, and end() tests the release point against the layout taken at
 * the press. A release beside all pins changes nothing, and one on a pin of the same direction
 * only beeps.
 */
#include "canvas/WireDrawGesture.h"

#include "canvas/PinWireAccessors.h"
#include "canvas/WireRoutes.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <utility>

namespace tarvik {

WireDrawGesture::WireDrawGesture(const CanvasContext& context, PageLayout layout,
                                 const PageLayout::PinHit& from, const QPointF& press)
    : m_context(context),
      m_layout(std::move(layout)), m_pending{from.pin, from.point, press, from.type} {}

void WireDrawGesture::update(const QPointF& point) {
    m_pending.to = point;
}

void WireDrawGesture::end(const QPointF& point) {
    const auto found = m_layout.pin(point, releaseSlop);
    if (!found) {
        return;
    }
    const bool fromOutput = m_pending.from.side == PinRef::Side::output;
    const bool toOutput = found->pin.side == PinRef::Side::output;
    if (fromOutput == toOutput) {
        m_context.beep();
        return;
    }
    // Either end may be the one drawn from, so pins and points are sorted together. The route's
    // offsets count from the output pin and would be wrong if the points stayed in drawing order.
    const PinRef output = fromOutput ? m_pending.from : found->pin;
    const PinRef input = fromOutput ? found->pin : m_pending.from;
    const QPointF outputPoint = fromOutput ? m_pending.fromPoint : found->point;
    const QPointF inputPoint = fromOutput ? found->point : m_pending.fromPoint;

    // Taken before the old wire is removed, so one undo brings that wire back as well as removing
    // the new one.
    XmlNodePtr before = m_context.snapshot();
    // A wire into that pin goes first, also one whose file left the pin index out.
    disconnectPin(m_context.project(), input);
    m_context.project().addConnection(output, input,
                                      WireRoutes::defaultRoute(outputPoint, inputPoint));
    m_context.document.registerUndo(std::move(before), QStringLiteral("Připojit"));
    m_context.state.setSelectedWire(input);
    m_context.state.setSelectedModuleID(std::nullopt);
}

} // namespace tarvik
