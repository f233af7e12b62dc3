/*
 * Moves the selected blocks while the pointer drags one of them. begin settles the selection and
 * records where each block stands, update rewrites the X and Y attributes from those origins, and
 * end commits the changes under one name. Both go through the same LiveEdit, which is told of each
 * real change.
 */
#include "canvas/BlockMoveGesture.h"

#include "canvas/WireRoutes.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <string>
#include <utility>

namespace tarvik {

namespace {

PagePoint position(const QvnModule& module) {
    return {module.node->intAttribute("X").value_or(0), module.node->intAttribute("Y").value_or(0)};
}

} // namespace

std::unique_ptr<CanvasGesture> BlockMoveGesture::begin(const CanvasContext& context,
                                                       const BlockLayout& block,
                                                       const QPointF& press, bool shift) {
    EditorState& state = context.state;
    const std::int64_t moduleID = block.module.id();
    // Asked before anything else, so a double press leaves the selection as it is and starts no
    // drag.
    if (context.takeDoublePress(moduleID)) {
        state.setConfigModule(ConfigTarget{moduleID});
        return nullptr;
    }
    state.setSelectedGraphic(std::nullopt);
    std::set<std::int64_t> selection = state.selection();
    if (shift) {
        // erase returns how many ids it removed; zero means the block was not selected, so Shift
        // adds it.
        if (!selection.erase(moduleID)) {
            selection.insert(moduleID);
        }
    } else if (!selection.contains(moduleID)) {
        // A plain press on a block that is already selected skips this and keeps the whole group,
        // so the group can be dragged.
        selection = {moduleID};
    }
    state.setSelection(selection);
    state.setSelectedModuleID(moduleID);
    state.setSelectedWire(std::nullopt);

    std::map<std::int64_t, PagePoint> origins;
    for (const std::int64_t id : selection) {
        if (const auto module = context.project().module(id)) {
            origins.emplace(id, position(*module));
        }
    }
    auto gesture = std::make_unique<BlockMoveGesture>(
        context, moduleID, press - block.frame.topLeft(), std::move(origins));
    // Runs once at the press point, so a block standing off the grid snaps at once; one already on
    // it stays unchanged.
    gesture->update(press);
    return gesture;
}

BlockMoveGesture::BlockMoveGesture(const CanvasContext& context, std::int64_t moduleID,
                                   const QPointF& grab, std::map<std::int64_t, PagePoint> origins)
    : m_context(context), m_moduleID(moduleID), m_grab(grab), m_edit(context.document),
      m_origins(std::move(origins)) {}

void BlockMoveGesture::update(const QPointF& point) {
    const auto origin = m_origins.find(m_moduleID);
    // A block that Shift has just taken out of the selection has no origin, so its drag moves
    // nothing.
    if (origin == m_origins.end()) {
        return;
    }
    const auto pressed = m_context.project().module(m_moduleID);
    if (!pressed) {
        return;
    }
    const int step = m_context.snapStep();
    // The snapping applies to the pressed block alone: if it started at x 100 and now snaps to
    // 140, dx is 40 and the others shift by the same 40 even when they stand off the grid.
    const std::int64_t dx = WireRoutes::snapped(point.x() - m_grab.x(), step) - origin->second.x;
    const std::int64_t dy = WireRoutes::snapped(point.y() - m_grab.y(), step) - origin->second.y;
    const PagePoint current = position(*pressed);
    // Compared with the current position, not the origin: pointer moves that snap to the same
    // place write nothing, yet dragging back to the start is still applied.
    if (origin->second.x + dx == current.x && origin->second.y + dy == current.y) {
        return;
    }
    for (const auto& [id, start] : m_origins) {
        if (const auto module = m_context.project().module(id)) {
            module->node->setAttribute(std::to_string(shiftedCoordinate(start.x, dx)), "X");
            module->node->setAttribute(std::to_string(shiftedCoordinate(start.y, dy)), "Y");
        }
    }
    m_edit.changed();
}

void BlockMoveGesture::end(const QPointF&) {
    // Counts the blocks found at the press, so a single block gets the singular name.
    m_edit.commit(m_origins.size() >= 2 ? QStringLiteral("Přesunout bloky")
                                        : QStringLiteral("Přesunout blok"));
}

} // namespace tarvik
