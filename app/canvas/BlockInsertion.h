#pragma once

#include "canvas/CanvasContext.h"
#include "catalog/BlockDef.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace tarvik {

/// How new blocks reach the shown page: dropped library items ("macro:" + name, "saved:" +
/// UUID, or a block type GUID), the editor state's pending block and macro, and the command
/// that repeats the last insertion. A block lands on the editing grid, becomes the selection
/// and is one undo step; refusals change nothing, and where the user must learn why they set
/// the editor message and sound the alert.
class BlockInsertion {
public:
    /// Where blocks go before anything was clicked.
    static constexpr QPointF defaultPoint{70, 70};
    /// How far each repeated insertion moves on.
    static constexpr qreal repeatStep = 30;

    explicit BlockInsertion(const CanvasContext& context) : m_context(context) {}

    /// A text dropped at a page point (not yet snapped); false when the drop is refused: while
    /// simulating, or for a payload that names nothing.
    bool handleDrop(const QString& text, const QPointF& point);
    void insertBlock(const BlockDef& def, const QPointF& point);
    /// Asks the saved-block source for the macro holding the block, then places that macro.
    void insertSavedBlock(const QUuid& id, const QPointF& point);
    /// The block type waiting in the editor state, at the insert point.
    void insertPendingBlock();
    /// The macro waiting in the editor state, at the insert point.
    void insertPendingMacro();
    /// Another block of the type inserted last, 30 points right of and below the insert point.
    void repeatLastBlock();

private:
    /// The last click, else the default point.
    QPointF insertPoint() const;
    void refuse(const QString& message) const;
    /// The new block becomes the selection (none: nothing is selected); the canvas takes the
    /// keyboard focus.
    void select(std::optional<std::int64_t> id) const;

    const CanvasContext& m_context;
};

} // namespace tarvik
