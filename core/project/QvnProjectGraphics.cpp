// Drawing-object operations of QvnProject: the GRAPHICS children of PROJECT_GRAPHICS.
#include "project/QvnProject.h"

#include <algorithm>
#include <string>

namespace tarvik {

namespace {

// Creates, lists, removes, restacks and groups the drawing objects of the project. An object is
// found by its node pointer, so callers must pass the element itself and not a copy with equal
// content. The order of the children is the stacking order, with the last one in front. The
// builders for pen, brush and font make new nodes on each call, so drawing objects do not share
// them.
XmlNodePtr pen() {
    return XmlNode::make("PEN",
                         {{"COLOR", "$000000"}, {"MODE", "4"}, {"STYLE", "0"}, {"WIDTH", "1"}});
}

XmlNodePtr brush() {
    return XmlNode::make("BRUSH", {{"COLOR", "$FFFFFF"}, {"STYLE", "0"}});
}

XmlNodePtr font() {
    return XmlNode::make("FONT", {{"NAME", "Tahoma"},
                                  {"BOLD", "False"},
                                  {"ITALIC", "False"},
                                  {"UNDERLINE", "False"},
                                  {"STRIKE_OUT", "False"},
                                  {"SIZE", "8"},
                                  {"COLOR", "$FF000008"},
                                  {"CHARSET", "1"}});
}

} // namespace

std::vector<QvnGraphic> QvnProject::graphics() {
    std::vector<QvnGraphic> found;
    for (const auto& c : graphicsSection()->childrenNamed("GRAPHICS")) {
        found.push_back(QvnGraphic{c});
    }
    return found;
}

QvnGraphic QvnProject::newGraphic(GraphicKind kind, std::string_view page,
                                  const std::vector<PagePoint>& points,
                                  const std::optional<std::string>& text) {
    auto element = XmlNode::make("GRAPHICS", {{"TYPE", std::to_string(graphicTypeNumber(kind))},
                                              {"PAGE", std::string(page)}});
    bool isButton = kind == GraphicKind::button;
    if (kind == GraphicKind::text || isButton) {
        // The default stands in only for a missing text; an empty string that was passed in is
        // stored as empty.
        element->setAttribute(text.value_or(isButton ? "Tlačítko" : "Text"), "TEXT");
    }
    if (isButton) {
        element->setAttribute(std::string(), "COMMAND");
        element->setAttribute(std::string("0"), "MODE");
    }
    QvnGraphic graphic{element};
    // The wrapper holds the same element, so points set through it belong to the object appended
    // below.
    graphic.setNodes(points);
    switch (kind) {
    case GraphicKind::line:
        element->append(pen());
        break;
    case GraphicKind::rectangle:
    case GraphicKind::ellipse:
        element->append(pen());
        element->append(brush());
        break;
    case GraphicKind::text:
    case GraphicKind::button:
        element->append(font());
        break;
    }
    // Appending at the end puts a new object in front of the existing ones.
    graphicsSection()->append(element);
    return graphic;
}

void QvnProject::removeGraphic(const XmlNodePtr& graphic) {
    erase(graphicsSection()->children, graphic);
}

void QvnProject::reorderGraphic(const XmlNodePtr& graphic, ZOrder order) {
    auto& children = graphicsSection()->children;
    auto found = std::find(children.begin(), children.end(), graphic);
    if (found == children.end()) {
        return;
    }
    // The position is taken before the erase, which invalidates the iterator.
    auto index = static_cast<std::size_t>(found - children.begin());
    children.erase(found);
    // Targets count in the list without the element. In A B C D, B has index 1: forward inserts it
    // at 2 and gives A C B D, backward inserts it at 0 and gives B A C D.
    std::size_t target = 0;
    switch (order) {
    case ZOrder::front:
        target = children.size();
        break;
    case ZOrder::forward:
        // The bound keeps the front object in place: in a list of four it has index 3, three
        // others remain, and min(4, 3) puts it back at the end.
        target = std::min(index + 1, children.size());
        break;
    case ZOrder::backward:
        target = index > 0 ? index - 1 : 0;
        break;
    case ZOrder::back:
        target = 0;
        break;
    }
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(target), graphic);
}

std::int64_t QvnProject::nextGraphicsGroup() {
    std::optional<std::int64_t> highest;
    for (const auto& graphic : graphics()) {
        if (auto group = graphic.node->intAttribute("GROUP")) {
            // The first group found seeds the maximum, not 0: groups 2 and 5 give 6, and a single
            // group -3 gives -2.
            highest = std::max(highest.value_or(*group), *group);
        }
    }
    return highest ? *highest + 1 : 1;
}

void QvnProject::setGraphicsGroup(const std::vector<XmlNodePtr>& graphics,
                                  std::optional<std::int64_t> group) {
    // An empty optional makes setAttribute remove GROUP, so one loop serves both grouping and
    // ungrouping.
    auto text = group ? std::optional(std::to_string(*group)) : std::nullopt;
    for (const auto& graphic : graphics) {
        graphic->setAttribute(text, "GROUP");
    }
}

} // namespace tarvik
