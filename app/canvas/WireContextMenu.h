#pragma once

#include "canvas/WireLayout.h"

#include <QPointF>

class QMenu;

namespace tarvik {

class EditorState;
struct CanvasMenuContext;

/// The entries of the canvas context menu on a wire: disconnecting, its bend points, its
/// property sheet and its flags. Bend points are written to the wire found again by its pin
/// when an entry runs.
class WireContextMenu {
public:
    static void addEntries(QMenu& menu, const CanvasMenuContext& context, const WireLayout& wire);

    /// Where the bend-point entries act: the pointer, else the last press, else the middle
    /// point of the wire's path. The path must not be empty.
    static QPointF clickPoint(const EditorState& state, const WireLayout& wire);
    /// The stored bend points without the one nearest the point (the earlier one on ties);
    /// none without stored points or without a path.
    static std::optional<std::vector<PagePoint>> withoutNearestPoint(const WireLayout& wire,
                                                                     const QPointF& point);
};

} // namespace tarvik
