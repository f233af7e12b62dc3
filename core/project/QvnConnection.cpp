/*
 * Translates between the attributes and child elements of a wire and plain values. Everything is
 * read from and written to the node directly, with no cached copy, so a getter called after a
 * setter sees the change. Absent or unreadable data turns into an empty result or a zero.
 */
#include "project/QvnConnection.h"

#include <algorithm>
#include <cstdio>

namespace tarvik {

namespace {

constexpr std::int64_t defaultColourMark = 0x20000000;

} // namespace

std::optional<QvnConnection::Color> QvnConnection::color() const {
    auto value = node->numberAttribute("COLOR");
    if (!value || *value == defaultColourMark) {
        return std::nullopt;
    }
    // Red sits in the lowest byte: "$FF8000" gives red 0, green 128, blue 255.
    return Color{static_cast<int>(*value & 0xFF), static_cast<int>((*value >> 8) & 0xFF),
                 static_cast<int>((*value >> 16) & 0xFF)};
}

void QvnConnection::setColor(const std::optional<Color>& color) {
    if (!color) {
        auto& attributes = node->attributes;
        auto first = std::find_if(attributes.begin(), attributes.end(),
                                  [](const XmlAttribute& a) { return a.first == "COLOR"; });
        if (first != attributes.end()) {
            attributes.erase(first);
        }
        return;
    }
    // The masks keep each component to 8 bits (256 would become 0), so the text is at most "$",
    // six digits and the terminator, which exactly fills the buffer.
    unsigned bgr = (static_cast<unsigned>(color->blue) & 0xFF) << 16 |
                   (static_cast<unsigned>(color->green) & 0xFF) << 8 |
                   (static_cast<unsigned>(color->red) & 0xFF);
    char text[8];
    std::snprintf(text, sizeof text, "$%06X", bgr);
    node->setAttribute(std::string(text), "COLOR");
}

std::optional<std::string> QvnConnection::name() const {
    auto name = node->attribute("NAME");
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return name;
}

std::vector<PagePoint> QvnConnection::points() const {
    std::vector<PagePoint> found;
    if (auto parent = node->child("POINTS")) {
        for (const auto& point : parent->childrenNamed("POINT")) {
            // An unreadable coordinate becomes 0 instead of dropping the point, so the number of
            // points matches the elements.
            found.push_back(PagePoint{point->intAttribute("X").value_or(0),
                                      point->intAttribute("Y").value_or(0)});
        }
    }
    return found;
}

void QvnConnection::setPoints(const std::vector<PagePoint>& points) {
    auto parent = node->child("POINTS");
    if (!parent) {
        parent = node->append(XmlNode::make("POINTS"));
    }
    // Only the children go; POINTS keeps its attributes and its place. An empty list leaves an
    // empty POINTS.
    parent->children.clear();
    for (const auto& point : points) {
        parent->append(XmlNode::make(
            "POINT", {{"X", std::to_string(point.x)}, {"Y", std::to_string(point.y)}}));
    }
}

} // namespace tarvik
