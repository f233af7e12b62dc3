/*
 * Supplies the toolbar's tools and the names of the object kinds; the tool list is built on the
 * first call and the same vector is returned by reference from then on.
 */
#include "canvas/GraphicTool.h"

#include "project/GraphicKind.h"

namespace tarvik {

const std::vector<GraphicTool>& allGraphicTools() {
    static const std::vector<GraphicTool> tools = [] {
        std::vector<GraphicTool> list{GraphicTool::arrow()};
        for (GraphicKind kind : allGraphicKinds) {
            list.push_back(GraphicTool{kind});
        }
        return list;
    }();
    return tools;
}

QString graphicKindName(GraphicKind kind) {
    switch (kind) {
    case GraphicKind::line:
        return QStringLiteral("Čára");
    case GraphicKind::rectangle:
        return QStringLiteral("Obdélník");
    case GraphicKind::ellipse:
        return QStringLiteral("Elipsa");
    case GraphicKind::text:
        return QStringLiteral("Text");
    case GraphicKind::button:
        return QStringLiteral("Tlačítko");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

} // namespace tarvik
