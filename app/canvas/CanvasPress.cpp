/*
 * Sorts a press by the mode the editor is in, then by what it hits, and hands it to the matching
 * gesture or live-program handler. begin() settles watching, simulation and read-only pages, so
 * beginEditing() is reached only when none of them applies. Within it the order of the tests is
 * the priority, since the first hit returns.
 */
#include "canvas/CanvasPress.h"

#include "canvas/BlockMoveGesture.h"
#include "canvas/CanvasHitTest.h"
#include "canvas/GraphicsGeometry.h"
#include "canvas/LivePress.h"
#include "canvas/MarqueeGesture.h"
#include "canvas/WireDrawGesture.h"
#include "canvas/WireRouteGesture.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"

#include <optional>

namespace tarvik {

std::unique_ptr<CanvasGesture> CanvasPress::begin(const CanvasContext& context,
                                                  const PageLayout& layout, const QPointF& press,
                                                  bool shift) {
    EditorState& state = context.state;
    // Recorded before any mode is considered, so presses on watched and read-only pages count too;
    // the view's context menu falls back on this point when there is no hover point.
    state.setLastClick(press);
    if (context.isWatching()) {
        LivePress::watchPress(context, layout, press);
        return nullptr;
    }
    if (context.isSimulating()) {
        return LivePress::simulationPress(context, layout, press);
    }
    if (context.project().isPageReadOnly(context.page())) {
        // A miss leaves the selection as it was, and without a gesture the block cannot be
        // dragged.
        if (const BlockLayout* block = layout.block(press)) {
            state.setSelection({block->module.id()});
            state.setSelectedModuleID(block->module.id());
        }
        return nullptr;
    }
    return beginEditing(context, layout, press, shift);
}

std::unique_ptr<CanvasGesture> CanvasPress::beginEditing(const CanvasContext& context,
                                                         const PageLayout& layout,
                                                         const QPointF& press, bool shift) {
    EditorState& state = context.state;
    const bool graphicsEditable = context.graphics && !context.options.lockGraphics();
    // Needs only a graphic editor: the lock keeps existing drawing objects from being picked, not
    // new ones from being drawn.
    if (const auto kind = state.tool().draw) {
        return context.graphics ? context.graphics->beginCreate(*kind, press) : nullptr;
    }
    // The drawing-object geometry is built only when a test needs it.
    std::optional<GraphicsGeometry> graphics;
    const auto pageGraphics = [&]() -> const GraphicsGeometry& {
        if (!graphics) {
            graphics.emplace(context.project(), state.page());
        }
        return *graphics;
    };
    if (graphicsEditable && state.selectedGraphic()) {
        const std::int64_t index = *state.selectedGraphic();
        if (const auto node = pageGraphics().nodeHandle(index, press)) {
            return context.graphics->beginHandle(index, *node, press);
        }
    }
    if (const auto pin = layout.pin(press, CanvasHitTest::pinSlop)) {
        auto gesture = std::make_unique<WireDrawGesture>(context, layout, *pin, press);
        gesture->update(press);
        return gesture;
    }
    // Comes before the general wire test because a bend reaches further: a press 8 points from it
    // is within 9 but beyond the wire's 7. It also lets the selected wire win where another one
    // crosses its bend.
    if (state.selectedWire()) {
        if (const WireLayout* wire =
                CanvasHitTest::selectedWire(press, *state.selectedWire(), layout)) {
            return WireRouteGesture::begin(context, *wire, press);
        }
    }
    if (const WireLayout* wire = layout.wire(press, CanvasHitTest::wireTolerance)) {
        return WireRouteGesture::begin(context, *wire, press);
    }
    if (const BlockLayout* block = layout.block(press)) {
        return BlockMoveGesture::begin(context, *block, press, shift);
    }
    if (graphicsEditable) {
        if (const GraphicsGeometry::Item* item = pageGraphics().item(press)) {
            // A double-click may be handled at once, leaving no gesture to update.
            auto gesture = context.graphics->beginMove(item->index, press);
            if (gesture) {
                gesture->update(press);
            }
            return gesture;
        }
    }
    auto gesture = std::make_unique<MarqueeGesture>(context, layout, press, shift);
    gesture->update(press);
    return gesture;
}

} // namespace tarvik
