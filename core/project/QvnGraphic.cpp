/*
 * Reads and rewrites the corner points of a drawing object. A move reads the whole list, shifts
 * that copy and writes it back through the setter, so the NODE elements are built anew and carry X
 * and Y only.
 */
#include "project/QvnGraphic.h"

#include <string>

namespace tarvik {

std::vector<PagePoint> QvnGraphic::nodes() const {
    std::vector<PagePoint> points;
    if (auto list = node->child("NODES")) {
        for (const auto& n : list->childrenNamed("NODE")) {
            points.push_back({n->intAttribute("X").value_or(0), n->intAttribute("Y").value_or(0)});
        }
    }
    return points;
}

void QvnGraphic::setNodes(const std::vector<PagePoint>& points) {
    auto list = node->child("NODES");
    if (!list) {
        list = node->append(XmlNode::make("NODES"));
    }
    list->children.clear();
    for (const auto& p : points) {
        list->append(
            XmlNode::make("NODE", {{"X", std::to_string(p.x)}, {"Y", std::to_string(p.y)}}));
    }
}

void QvnGraphic::offset(std::int64_t dx, std::int64_t dy) {
    auto points = nodes();
    for (auto& p : points) {
        p.x = shiftedCoordinate(p.x, dx);
        p.y = shiftedCoordinate(p.y, dy);
    }
    // Written back even when there were no points, so an object without NODES gains an empty one.
    setNodes(points);
}

} // namespace tarvik
