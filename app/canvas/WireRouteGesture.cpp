/*
 * Drags one bend point of a wire, writing the route into the document while the pointer moves.
 * begin() selects the wire and chooses the bend, update() rewrites the whole route on each
 * accepted move, and end() closes the series as one undo step. The layout copied at the press is
 * not rebuilt meanwhile, so offsets keep counting from the same start.
 */
#include "canvas/WireRouteGesture.h"

#include "canvas/CanvasHitTest.h"
#include "canvas/WireRoutes.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QLineF>

#include <utility>

namespace tarvik {

std::unique_ptr<CanvasGesture> WireRouteGesture::begin(const CanvasContext& context,
                                                       const WireLayout& wire,
                                                       const QPointF& press) {
    EditorState& state = context.state;
    state.setSelectedWire(wire.target());
    state.setSelectedModuleID(std::nullopt);
    state.setSelectedGraphic(std::nullopt);
    state.setSelection({});

    std::vector<PagePoint> vertices;
    int index = 0;
    // An existing bend is tried first; otherwise a press on a bend would insert a second one
    // beside it.
    if (const auto found = wire.vertexIndex(press, CanvasHitTest::bendTolerance)) {
        vertices = wire.routeVertices();
        index = *found;
    } else if (auto inserted = wire.insertingVertex(press, context.snapStep())) {
        vertices = std::move(inserted->vertices);
        index = inserted->index;
    } else {
        return nullptr;
    }
    auto gesture =
        std::make_unique<WireRouteGesture>(context, wire, press, std::move(vertices), index);
    gesture->update(press);
    return gesture;
}

WireRouteGesture::WireRouteGesture(const CanvasContext& context, const WireLayout& wire,
                                   const QPointF& press, std::vector<PagePoint> vertices, int index)
    : m_context(context), m_wire(wire), m_press(press), m_vertices(std::move(vertices)),
      m_index(index), m_edit(context.document) {}

void WireRouteGesture::update(const QPointF& point) {
    // The threshold applies only until the first change. After that the bend can be dragged back
    // to within 3 of the press.
    if (!m_edit.moved() && QLineF(point, m_press).length() < dragThreshold) {
        return;
    }
    if (m_wire.path.empty() || m_index < 0 ||
        static_cast<std::size_t>(m_index) >= m_vertices.size()) {
        return;
    }
    const int step = m_context.snapStep();
    const QPointF base = m_wire.path.front();
    // The offset is snapped, not the page position: with the start at x 103, the pointer at 134
    // and a step of 10, 31 becomes 30 and the bend lies at 133.
    m_vertices[static_cast<std::size_t>(m_index)] = {
        WireRoutes::snapped(point.x() - base.x(), step),
        WireRoutes::snapped(point.y() - base.y(), step)};
    m_wire.connection.setPoints(m_vertices);
    m_edit.changed();
}

// The release point is not used; the route stays as the last update() wrote it.
void WireRouteGesture::end(const QPointF&) {
    m_edit.commit(QStringLiteral("Upravit trasu spoje"));
}

} // namespace tarvik
