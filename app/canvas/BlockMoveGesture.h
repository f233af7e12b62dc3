#pragma once

#include "canvas/BlockLayout.h"
#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/LiveEdit.h"
#include "project/PagePoint.h"

#include <QPointF>

#include <cstdint>
#include <map>
#include <memory>

namespace tarvik {

/// Dragging the selected blocks by one of them: the pressed block's corner follows the pointer
/// on the editing grid and the others keep their offsets to it; one undo step at the end.
class BlockMoveGesture : public CanvasGesture {
public:
    /// A press on a block: a double press opens the block's configuration and returns nullptr;
    /// otherwise the selection takes the block (Shift toggles it) and the drag begins.
    static std::unique_ptr<CanvasGesture>
    begin(const CanvasContext& context, const BlockLayout& block, const QPointF& press, bool shift);

    BlockMoveGesture(const CanvasContext& context, std::int64_t moduleID, const QPointF& grab,
                     std::map<std::int64_t, PagePoint> origins);

    void update(const QPointF& point) override;
    void end(const QPointF& point) override;

private:
    const CanvasContext& m_context;
    std::int64_t m_moduleID;
    /// The press point minus the pressed block's top-left corner.
    QPointF m_grab;
    LiveEdit m_edit;
    /// Where each selected block stood at the press; deltas are measured from here so that
    /// snapping never accumulates.
    std::map<std::int64_t, PagePoint> m_origins;
};

} // namespace tarvik
