/*
 * Turns pointer presses on drawing objects into gestures that change the project while the pointer
 * moves. A begin method adjusts the selection where needed and returns a gesture; its update()
 * rewrites nodes in the project and marks the LiveEdit as changed, and its end() commits that edit
 * as one named undo step. The gestures find their object by index at each update, so the index has
 * to stay valid during the drag. They also keep a reference to the context, which must outlive
 * them.
 */
#include "canvas/GraphicEditing.h"

#include "canvas/CanvasContext.h"
#include "canvas/GraphicAttributes.h"
#include "canvas/GraphicTool.h"
#include "canvas/LiveEdit.h"
#include "canvas/WireRoutes.h"
#include "project/QvnGraphic.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <optional>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

// Drops the selected blocks, the block id and the wire, but leaves the selected drawing object
// alone.
void clearBlockSelection(EditorState& state) {
    state.setSelection({});
    state.setSelectedModuleID(std::nullopt);
    state.setSelectedWire(std::nullopt);
}

/// A drag of an existing object: the project changes live, and the end registers one step
/// when something moved.
class ObjectDrag : public CanvasGesture {
public:
    ObjectDrag(const CanvasContext& context, std::int64_t index, QString actionName)
        : m_context(context), m_edit(context.document), m_index(index),
          m_actionName(std::move(actionName)) {}

    void end(const QPointF&) override { m_edit.commit(m_actionName); }

protected:
    /// The object, none when it is gone.
    std::optional<QvnGraphic> graphic() const {
        // Searched again at each call, so an object that vanished during the drag is noticed and
        // the update does nothing.
        return GraphicAttributes::object(m_context.project(), m_index);
    }

    const CanvasContext& m_context;
    LiveEdit m_edit;

private:
    std::int64_t m_index;
    QString m_actionName;
};

/// Drags one node of the selected object; nodes land on the absolute grid.
class HandleGesture : public ObjectDrag {
public:
    HandleGesture(const CanvasContext& context, std::int64_t index, int node)
        : ObjectDrag(context, index, QStringLiteral("Změnit velikost objektu")), m_node(node) {}

    void update(const QPointF& point) override {
        std::optional<QvnGraphic> object = graphic();
        if (!object) {
            return;
        }
        std::vector<PagePoint> nodes = object->nodes();
        // The node number was fixed at the press, while the node list is read anew, so the number
        // is checked before each use.
        if (m_node < 0 || static_cast<std::size_t>(m_node) >= nodes.size()) {
            return;
        }
        // The pointer position itself is snapped, not the distance moved, so a node that lay off
        // the grid lands on it. MoveGesture snaps the distance and keeps such an offset.
        nodes[static_cast<std::size_t>(m_node)] = m_context.snapped(point);
        object->setNodes(nodes);
        m_edit.changed();
    }

private:
    int m_node;
};

/// Moves an object and the other members of its group on its page in whole grid steps.
class MoveGesture : public ObjectDrag {
public:
    MoveGesture(const CanvasContext& context, std::int64_t index, const QPointF& press)
        : ObjectDrag(context, index, QStringLiteral("Přesunout objekt")), m_last(press) {}

    void update(const QPointF& point) override {
        const int step = m_context.snapStep();
        const std::int64_t dx = WireRoutes::snapped(point.x() - m_last.x(), step);
        const std::int64_t dy = WireRoutes::snapped(point.y() - m_last.y(), step);
        // No grid step yet: m_last stays put, so small movements add up until they make one, and a
        // press without a real drag never marks the edit as changed.
        if (dx == 0 && dy == 0) {
            return;
        }
        const std::optional<QvnGraphic> object = graphic();
        if (!object) {
            return;
        }
        const std::optional<std::string> group = object->node->attribute("GROUP");
        const std::string page = object->node->attribute("PAGE").value_or("");
        // The group must exist before it is compared, because two missing GROUP attributes would
        // compare equal and the ungrouped objects of the page would all move along. The page test
        // keeps out a group of the same name on another page.
        for (QvnGraphic& other : m_context.project().graphics()) {
            const bool member =
                other.node == object->node || (group && other.node->attribute("GROUP") == group &&
                                               other.node->attribute("PAGE").value_or("") == page);
            if (member) {
                other.offset(dx, dy);
            }
        }
        // m_last advances by the applied step, not to the pointer, which keeps the rest for the
        // next update: if a movement of 13 gives dx = 10, the remaining 3 still count.
        m_last += QPointF(static_cast<qreal>(dx), static_cast<qreal>(dy));
        m_edit.changed();
    }

private:
    QPointF m_last;
};

/// Draws a new object from the press point; a press without a drag gives the default size.
class CreateGesture : public CanvasGesture {
public:
    CreateGesture(const CanvasContext& context, GraphicKind kind, const QPointF& press)
        : m_context(context), m_edit(context.document), m_kind(kind),
          m_start(context.snapped(press)) {}

    void update(const QPointF& point) override {
        const std::vector<PagePoint> points{m_start, m_context.snapped(point)};
        QvnProject& project = m_context.project();
        // The first update creates the object; later ones only replace its nodes, so one drag
        // gives one object.
        if (!m_index) {
            create(points);
        } else if (std::optional<QvnGraphic> graphic =
                       GraphicAttributes::object(project, *m_index)) {
            // A text is placed by its first point; its box follows from the text.
            graphic->setNodes(m_kind == GraphicKind::text ? std::vector<PagePoint>{m_start}
                                                          : points);
        }
        m_edit.changed();
    }

    void end(const QPointF&) override {
        // No update came, so the default size applies: a button pressed at (100, 50) reaches (198,
        // 85).
        if (!m_index) {
            const PagePoint extent = GraphicEditing::defaultExtent(m_kind);
            create({m_start, {m_start.x + extent.x, m_start.y + extent.y}});
            m_edit.changed();
        }
        m_edit.commit(GraphicEditing::insertName(m_kind));
        EditorState& state = m_context.state;
        // By now m_index is set in either case, by update() or by the branch above.
        state.setSelectedGraphic(m_index);
        state.setTool(GraphicTool::arrow());
        if (m_kind == GraphicKind::text || m_kind == GraphicKind::button) {
            state.setGraphicConfig(ConfigTarget{*m_index});
        }
    }

private:
    void create(const std::vector<PagePoint>& points) {
        QvnProject& project = m_context.project();
        project.newGraphic(m_kind, m_context.page(), points);
        // This takes the new object to be the last in project order. If newGraphic() placed it
        // elsewhere, later updates would reshape another object.
        m_index = static_cast<std::int64_t>(project.graphics().size()) - 1;
    }

    const CanvasContext& m_context;
    LiveEdit m_edit;
    GraphicKind m_kind;
    PagePoint m_start;
    std::optional<std::int64_t> m_index;
};

} // namespace

PagePoint GraphicEditing::defaultExtent(GraphicKind kind) {
    switch (kind) {
    case GraphicKind::line:
        // Height 0 makes a single press draw a horizontal line.
        return {70, 0};
    case GraphicKind::button:
        return {98, 35};
    case GraphicKind::rectangle:
    case GraphicKind::ellipse:
    case GraphicKind::text:
        break;
    }
    return {70, 42};
}

QString GraphicEditing::insertName(GraphicKind kind) {
    return QStringLiteral("Vložit ") + graphicKindName(kind).toLower();
}

GraphicEditing::GraphicEditing(const CanvasContext& context) : m_context(context) {}

std::unique_ptr<CanvasGesture> GraphicEditing::beginCreate(GraphicKind kind, const QPointF& press) {
    // The new object itself is selected only in CreateGesture::end(), when its index is known.
    clearBlockSelection(m_context.state);
    return std::make_unique<CreateGesture>(m_context, kind, press);
}

// The press point is ignored: the node stays where it is until the first update, so a mere press
// changes nothing.
std::unique_ptr<CanvasGesture> GraphicEditing::beginHandle(std::int64_t index, int node,
                                                           const QPointF&) {
    return std::make_unique<HandleGesture>(m_context, index, node);
}

std::unique_ptr<CanvasGesture> GraphicEditing::beginMove(std::int64_t index, const QPointF& press) {
    EditorState& state = m_context.state;
    // The key for the double press is -1000 - index, so index 0 gives -1000 and index 3 gives
    // -1003, a separate key for each object. A double press asks for the settings sheet and
    // returns no gesture, so callers must accept nullptr.
    if (m_context.takeDoublePress(-1000 - index)) {
        state.setGraphicConfig(ConfigTarget{index});
        return nullptr;
    }
    state.setSelectedGraphic(index);
    clearBlockSelection(state);
    return std::make_unique<MoveGesture>(m_context, index, press);
}

} // namespace tarvik
