/*
 * Turns a press on the page into an operation of the live session. Watching only selects the block
 * under the press and passes it on for toggling. Simulating looks for a block first, then for a
 * button object where no block lies, then for a pin close by, whose block is taken instead. What
 * is held down comes back as a gesture, and the end of that gesture sends the matching release.
 */
#include "canvas/LivePress.h"

#include "canvas/CanvasHitTest.h"
#include "canvas/GraphicAttributes.h"
#include "canvas/GraphicsGeometry.h"
#include "project/PinSource.h"
#include "shell/EditorState.h"

#include <string>

namespace tarvik {

namespace {

/// How far from an output pin a press still clicks that pin of the pressed block.
constexpr qreal clickedPinSlop = 10;
constexpr std::int64_t buttonType = 5;

/// A block held down in the simulation until the release, wherever the pointer goes.
class HeldBlock : public CanvasGesture {
public:
    HeldBlock(LiveSession& live, std::int64_t moduleID) : m_live(live), m_moduleID(moduleID) {}
    void update(const QPointF&) override {}
    void end(const QPointF&) override { m_live.release(m_moduleID); }

private:
    LiveSession& m_live;
    std::int64_t m_moduleID;
};

/// A button object holding the block input it is linked to until the release.
class HeldButton : public CanvasGesture {
public:
    // Keeps the object's index instead of its node, so end() looks the node up afresh in the
    // project as it is at the release.
    HeldButton(const CanvasContext& context, std::int64_t index)
        : m_context(context), m_index(index) {}
    void update(const QPointF&) override {}
    void end(const QPointF&) override {
        if (const auto object = GraphicAttributes::object(m_context.project(), m_index)) {
            m_context.live->releaseInput(object->node);
        }
    }

private:
    // Held by reference, so the context has to outlive the gesture.
    const CanvasContext& m_context;
    std::int64_t m_index;
};

bool hasInputLink(const XmlNode& element) {
    // A source with a negative pin is not a link; pin 0 is.
    const auto source = inputSource(element);
    return source && source->pin >= 0;
}

/// The output pin of that block near the press; pins of other blocks never count.
std::optional<int> clickedOutput(const BlockLayout& block, std::int64_t id, const QPointF& press) {
    // A page made of this block alone lets PageLayout::pin do the search without an overlapping
    // neighbour winning. It needs both containers: order drives the search and blocks supplies the
    // geometry.
    PageLayout own;
    own.blocks.emplace(id, block);
    own.order.push_back(id);
    const auto hit = own.pin(press, clickedPinSlop);
    if (hit && hit->pin.side == PinRef::Side::output) {
        return hit->pin.index;
    }
    return std::nullopt;
}

} // namespace

void LivePress::watchPress(const CanvasContext& context, const PageLayout& layout,
                           const QPointF& press) {
    if (const BlockLayout* block = layout.block(press)) {
        const std::int64_t id = block->module.id();
        context.state.setSelectedModuleID(id);
        // A block without a catalog entry is still passed on, with "?" as its type.
        context.live->toggleBoolVar(id, block->def ? block->def->type : std::string("?"));
    }
}

std::unique_ptr<CanvasGesture> LivePress::simulationPress(const CanvasContext& context,
                                                          const PageLayout& layout,
                                                          const QPointF& press) {
    EditorState& state = context.state;
    LiveSession& live = *context.live;
    const BlockLayout* block = layout.block(press);
    // Drawing objects are consulted only where no block lies, so a block covers a button beneath
    // it.
    if (!block) {
        const GraphicsGeometry graphics(context.project(), state.page());
        const GraphicsGeometry::Item* item = graphics.item(press);
        const XmlNode* element = item ? item->graphic.node.get() : nullptr;
        if (element && element->intAttribute("TYPE").value_or(0) == buttonType) {
            const std::string command = element->attribute("COMMAND").value_or("");
            const bool linked = hasInputLink(*element);
            // The graph opens only for MODE 0 or none, a command that is not empty and no link. A
            // linked button with a command therefore falls through and holds its input.
            if (element->intAttribute("MODE").value_or(0) == 0 && !command.empty() && !linked) {
                state.setShowGraph(true);
                state.setGraphPresetName(QString::fromStdString(command));
                state.requestGraphPreset();
                return nullptr;
            }
            if (linked) {
                state.setSlider(std::nullopt);
                live.pressInput(item->graphic.node);
                return std::make_unique<HeldButton>(context, item->index);
            }
        }
    }
    // Closes the slider of an earlier press; it comes back below only when click() returns true
    // for this block.
    state.setSlider(std::nullopt);
    if (!block) {
        // A press beside the frame can still be on a pin, and then operates the block that owns
        // the pin.
        if (const auto pin = layout.pin(press, CanvasHitTest::pinSlop)) {
            const auto owner = layout.blocks.find(pin->pin.moduleID);
            block = owner != layout.blocks.end() ? &owner->second : nullptr;
        }
    }
    if (!block) {
        return nullptr;
    }
    const std::int64_t id = block->module.id();
    state.setSelectedModuleID(id);
    if (live.click(id, clickedOutput(*block, id, press))) {
        state.setSlider(id);
    }
    // Returned whether or not a slider was opened, so each click() is paired with a release() when
    // the gesture ends.
    return std::make_unique<HeldBlock>(live, id);
}

} // namespace tarvik
