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

} // namespace tarvik
