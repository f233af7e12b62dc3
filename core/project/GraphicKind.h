#pragma once

#include <array>

namespace tarvik {

/// The kind of a drawing object; its TYPE attribute is the position in this list plus 1.
enum class GraphicKind { line, rectangle, ellipse, text, button };

/// Every kind, in TYPE order.
inline constexpr std::array<GraphicKind, 5> allGraphicKinds = {
    GraphicKind::line, GraphicKind::rectangle, GraphicKind::ellipse, GraphicKind::text,
    GraphicKind::button};

/// The TYPE number a drawing object of that kind is stored with.
constexpr int graphicTypeNumber(GraphicKind kind) {
    return static_cast<int>(kind) + 1;
}

} // namespace tarvik
