#pragma once

#include "canvas/BlockLayout.h"
#include "canvas/BlockLook.h"
#include "canvas/PageLayout.h"
#include "canvas/SheetRenderer.h"
#include "catalog/BlockDef.h"
#include "simulator/PinState.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tarvik {

/// Paints one ordinary block: its card with shadow and header, its pins with their labels,
/// markers, inversion circles and constant badges, its thread and order, its border, and with
/// live values its lit rows and output badges.
class BlockPainter {
public:
    /// All must outlive the painter; the page layout tells which pins are wired.
    BlockPainter(QPainter& painter, const SheetState& state, const PageLayout& page);

    /// Value displays are left to their own painter. Blocks without a screen are copied from
    /// kept pictures of their look where the device allows it.
    void paint(const BlockLayout& block) const;
    /// Paints the block in that look, which must be its own, directly.
    void paint(const BlockLayout& block, const BlockLook& look) const;
    /// Whether anything the block paints can fall inside the area: its card with shadow and pin
    /// marks, the constant badges left of it, the live value badges right of it and a
    /// display's caption above it. Texts are measured only for blocks level with the area.
    bool touches(const BlockLayout& block, const QRectF& area) const;

    /// The header band: the top of the frame with rounded upper corners, 28 high.
    static QPainterPath headerPath(const QRectF& frame);
    /// The centre height of pin row r.
    static qreal rowCentre(const BlockLayout& block, int row);
    /// The soft shadow under a card: one point down, fading out over the blur radius.
    static void paintShadow(QPainter& painter, const QRectF& frame, qreal radius, int blur,
                            double opacity);

private:
    void paintBody(const BlockLayout& block, bool highlighted) const;
    void paintHeader(const BlockLayout& block, const BlockLook& look) const;
    void paintPin(const BlockLook::Pin& pin, int row, const BlockLayout& block) const;
    void paintOutput(const BlockLook::Pin& pin, int row, const BlockLayout& block) const;
    void paintMarker(const QPointF& centre, PinDataType type) const;
    void paintSignalRow(const PinState& state, const QRectF& row) const;
    void paintValueBadge(const QString& text, PinDataType type, bool isError,
                         const QPointF& anchor) const;
    void paintConstantBadge(const QString& text, PinDataType type, const QPointF& anchor) const;
    void paintDividers(const BlockLayout& block) const;
    void paintThreadAndOrder(const BlockLayout& block, const BlockLook& look) const;
    void paintBorder(const BlockLayout& block, bool highlighted) const;
    /// How far left of the frame the widest constant badge of the block reaches.
    qreal constantReach(const BlockLayout& block) const;
    static qreal constantReach(const BlockLook& look);

    QPainter& m_painter;
    const SheetState& m_state;
    const PageLayout& m_page;
};

} // namespace tarvik
