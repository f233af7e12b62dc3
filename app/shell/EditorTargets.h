#pragma once

#include "project/GraphicKind.h"
#include "project/PinRef.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarvik {

// The small records a project window's state hands between the menus, the canvas and the
// sheets. A record with a fresh id per request presents its sheet anew even when an equal
// request was just dismissed.

/// A block (by its ID) or a page graphic (by its index) that a sheet is opened for.
struct ConfigTarget {
    std::int64_t id = 0;
};

/// What the program sheet is asked to do with the board.
enum class PlcAction { compile, upload, verify };

/// A request to compile, upload or verify; every request has its own id.
struct PlcActionTarget {
    QUuid id = QUuid::createUuid();
    PlcAction action = PlcAction::compile;
};

/// What a project window can export.
enum class ExportKind { variables, binary, qvn, kalmet };

/// A wire, named by the pin at its input end.
using WireID = PinRef;

/// The wire whose property sheet is open.
struct WireTarget {
    QUuid id = QUuid::createUuid();
    PinRef target;
};

/// The pin whose value or properties sheet is open.
struct PinTarget {
    QUuid id = QUuid::createUuid();
    PinRef pin;
};

/// The custom block being written (no name) or edited.
struct CustomBlockTarget {
    QUuid id = QUuid::createUuid();
    std::optional<QString> name;
    bool everywhere = false;
};

/// A macro block dropped on a page whose macro is still to be chosen.
struct MacroPlacement {
    QUuid id = QUuid::createUuid();
    QPointF point;
    QString page;
};

/// The canvas tool: the arrow (select) or drawing a graphic of one kind.
struct GraphicTool {
    std::optional<GraphicKind> draw;

    static GraphicTool arrow() { return {}; }
    bool operator==(const GraphicTool&) const = default;
};

/// The last mouse press on a block, for telling a double press.
struct BlockPress {
    std::int64_t moduleID = 0;
    std::chrono::steady_clock::time_point time;
};

} // namespace tarvik
