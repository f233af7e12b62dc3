/*
 * Spans a band between press and pointer and turns it into a block selection. The band lives in
 * the editor state: update() stores it there, end() reads and clears it, and without a band end()
 * leaves the selection alone. Blocks are tested against the layout handed over at the press.
 */
#include "canvas/MarqueeGesture.h"

#include "canvas/PageMath.h"
#include "shell/EditorState.h"

#include <QRectF>

#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace tarvik {

MarqueeGesture::MarqueeGesture(const CanvasContext& context, PageLayout layout,
                               const QPointF& press, bool additive)
    : m_context(context), m_layout(std::move(layout)), m_start(press), m_additive(additive) {
    EditorState& state = context.state;
    state.setSelectedGraphic(std::nullopt);
    if (!additive) {
        state.setSelection({});
        state.setSelectedModuleID(std::nullopt);
    }
    state.setSelectedWire(std::nullopt);
}

void MarqueeGesture::update(const QPointF& point) {
    // Minimum and absolute difference keep the size from going negative in any direction: from
    // (50, 50) to (20, 80) gives corner (20, 50) and size 30 by 30.
    m_context.state.setMarquee(
        QRectF(std::min(m_start.x(), point.x()), std::min(m_start.y(), point.y()),
               std::abs(point.x() - m_start.x()), std::abs(point.y() - m_start.y())));
}

void MarqueeGesture::end(const QPointF&) {
    EditorState& state = m_context.state;
    const std::optional<QRectF> band = state.marquee();
    if (!band) {
        return;
    }
    std::set<std::int64_t> selection = m_additive ? state.selection() : std::set<std::int64_t>{};
    std::optional<std::int64_t> first;
    for (const auto& [id, block] : m_layout.blocks) {
        if (closedIntersects(block.frame, *band)) {
            selection.insert(id);
            if (!first) {
                first = id;
            }
        }
    }
    state.setSelection(selection);
    state.setSelectedModuleID(first);
    state.setMarquee(std::nullopt);
}

} // namespace tarvik
