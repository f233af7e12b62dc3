#pragma once

#include "canvas/WireLayout.h"
#include "catalog/BlockDef.h"
#include "project/PinRef.h"
#include "shell/EditorTargets.h"

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

namespace tarvik {

// The records the canvas shares with its renderer, its menus and the editor state. WireID,
// PinTarget and WireTarget live with the editor state, which stores them.

/// Hashes a WireID by its block, side and index, whatever the wire's route.
struct WireIDHash {
    std::size_t operator()(const WireID& wire) const noexcept {
        std::size_t hash = std::hash<std::int64_t>()(wire.moduleID);
        for (std::size_t part :
             {static_cast<std::size_t>(wire.side), std::hash<int>()(wire.index)}) {
            hash = hash * 1000003u ^ part;
        }
        return hash;
    }
};

/// The wire the user is drawing from a pin.
struct PendingWire {
    PinRef from;
    QPointF fromPoint;
    /// The current end, following the pointer.
    QPointF to;
    /// The data type of the start pin; it colours the line.
    PinDataType type = PinDataType::any;
};

/// What lies under a point of a page: a pin, a block, a wire, a drawing object or the empty
/// sheet.
struct CanvasTarget {
    struct Sheet {};
    struct Block {
        std::int64_t id = 0;
    };
    struct Graphic {
        /// Counted over the drawing objects of every page, in project order.
        std::int64_t index = 0;
    };

    std::variant<Sheet, PinRef, Block, WireLayout, Graphic> value;

    const PinRef* pin() const { return std::get_if<PinRef>(&value); }
    const Block* block() const { return std::get_if<Block>(&value); }
    const WireLayout* wire() const { return std::get_if<WireLayout>(&value); }
    const Graphic* graphic() const { return std::get_if<Graphic>(&value); }
    bool isSheet() const { return std::holds_alternative<Sheet>(value); }
};

} // namespace tarvik
