#pragma once

#include "canvas/BlockLayout.h"
#include "canvas/WireLayout.h"
#include "project/PinRef.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarvik {

/// The geometry of one page: its blocks, its wires, which pins are wired and the area the
/// content occupies; with the hit tests of pins, wires and blocks. A value rebuilt from the
/// project for every drawing or edit (PageGeometry builds it); it holds the project's nodes,
/// so it must not outlive an edit that removes them.
struct PageLayout {
    /// A pin under a point.
    struct PinHit {
        PinRef pin;
        QPointF point;
        PinDataType type = PinDataType::any;
    };
    /// A wired pin: block ID and pin index.
    using PinKey = std::pair<std::int64_t, std::int64_t>;

    /// The blocks of the page by their ID (0 when missing).
    std::map<std::int64_t, BlockLayout> blocks;
    /// The IDs in document order: the drawing order, bottom to top. A repeated ID is listed
    /// each time, its layout being the last block's.
    std::vector<std::int64_t> order;
    /// Wires into input pins, then wires into parameter pins, each in document order.
    std::vector<WireLayout> wires;
    std::set<PinKey> connectedInputs;
    std::set<PinKey> connectedParams;
    QRectF bounds;

    /// Lays out those wires whose both ends are on the page and whose pins exist; others are
    /// left out, also of the wired-pin sets.
    void addWires(const std::vector<QvnConnection>& connections, bool isParam);

    /// The pin of the topmost block within reach of the point: the slop widens the reach
    /// sideways (the canvas passes 6 for presses, 8 for the end of a wire drag).
    std::optional<PinHit> pin(const QPointF& point, qreal slop) const;
    /// The topmost wire whose path passes within the tolerance; never a hidden wire.
    const WireLayout* wire(const QPointF& point, qreal tolerance) const;
    /// The first wire with that input end (an output names no wire).
    const WireLayout* wire(const PinRef& target) const;
    /// The topmost block whose frame holds the point, right and bottom edges excluded.
    const BlockLayout* block(const QPointF& point) const;
};

} // namespace tarvik
