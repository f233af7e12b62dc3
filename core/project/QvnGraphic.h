#pragma once

#include "project/PagePoint.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <vector>

namespace tarvik {

/// One GRAPHICS element: a drawing object on a page (line, rectangle, ellipse, text, button).
struct QvnGraphic {
    XmlNodePtr node;

    /// X, Y (missing 0) of the NODE children of the first NODES; empty without NODES.
    std::vector<PagePoint> nodes() const;
    /// Replaces the children of NODES (appended when missing) with one NODE per point.
    void setNodes(const std::vector<PagePoint>& points);
    /// Moves every node by the deltas.
    void offset(std::int64_t dx, std::int64_t dy);
};

} // namespace tarvik
