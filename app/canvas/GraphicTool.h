#pragma once

#include "shell/EditorTargets.h"

#include <QString>

#include <vector>

namespace tarvik {

/// Every drawing tool in toolbar order: the arrow, then one tool per drawing-object kind in
/// TYPE order. The tool type itself lives with the editor state, which holds the current one.
const std::vector<GraphicTool>& allGraphicTools();
/// The Czech name of a drawing-object kind: "Čára", "Obdélník", "Elipsa", "Text", "Tlačítko".
QString graphicKindName(GraphicKind kind);

} // namespace tarvik
