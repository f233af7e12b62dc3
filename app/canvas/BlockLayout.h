#pragma once

#include "catalog/BlockDef.h"
#include "catalog/BoardPinout.h"
#include "catalog/ResolvedPins.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

/// Where one block of a page stands, how large it is and where its pins sit. Built by
/// PageGeometry; it holds the block's node, so it must not outlive an edit that removes it.
struct BlockLayout {
    /// From the top of a block to its first pin row.
    static constexpr qreal headerHeight = 28;
    /// Height of one pin row.
    static constexpr qreal pinPitch = 14;
    /// From the top of a pin row to its pin.
    static constexpr qreal pinCentre = 7;
    /// Added below the last pin row.
    static constexpr qreal bottomMargin = 1;

    QvnModule module;
    /// nullptr when the catalog knows no block with the block's GUID.
    const BlockDef* def = nullptr;
    /// The pins the block really has on the project's board.
    std::vector<ResolvedPin> inputs;
    std::vector<ResolvedPin> params;
    std::vector<ResolvedPin> outputs;
    QRectF frame;
    /// Width reserved inside the frame for the labels of the left-hand pins.
    qreal leftWidth = 4;
    /// Width reserved for the labels of the right-hand pins.
    qreal rightWidth = 4;
    const BoardPinout* boardPinout = nullptr;
    /// A value display (block type "Value"): its inputs meet it at the frame's middle.
    bool isDisplay = false;
    /// The project the block was laid out for; pin texts then follow the block's own pin map.
    std::optional<QvnProject> project;

    /// The block type name; empty without a definition.
    std::string_view blockType() const;
    /// The text shown for a pin: the board pin it drives or reads on an I/O block, else its
    /// label.
    QString pinText(const ResolvedPin& pin) const;

    /// Left-hand pin number n, counted over the inputs and then the parameters.
    QPointF leftPinPoint(int n) const;
    /// Input k: its left-hand row, or the frame's middle on a display.
    QPointF inputPoint(int k) const;
    /// Parameter k: the left-hand row after the inputs.
    QPointF paramPoint(int k) const;
    QPointF outputPoint(int n) const;

    /// The VALUE of the first parameter labelled so, read as a whole decimal number; the
    /// default without such a pin or value, or for any other text.
    std::int64_t intParameter(std::string_view label, std::int64_t fallback) const;
};

} // namespace tarvik
