#pragma once

#include "canvas/CanvasHooks.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace tarvik {

struct CanvasContext;

/// Creates, moves and reshapes the drawing objects of the shown page with the pointer: a
/// drawing tool draws one object and returns to the arrow, a press on an object selects it and
/// moves it with its group, a press on a node of the selected object drags that node to the
/// grid. Each press is one undo step at most; a press that moved nothing registers none.
class GraphicEditing : public GraphicEditor {
public:
    /// Default size of an object made by a press without a drag.
    static PagePoint defaultExtent(GraphicKind kind);
    /// The undo name of a new object: "Vložit " and the kind's name in lower case.
    static QString insertName(GraphicKind kind);

    /// The context must outlive the editor.
    explicit GraphicEditing(const CanvasContext& context);

    std::unique_ptr<CanvasGesture> beginCreate(GraphicKind kind, const QPointF& press) override;
    std::unique_ptr<CanvasGesture> beginHandle(std::int64_t index, int node,
                                               const QPointF& press) override;
    std::unique_ptr<CanvasGesture> beginMove(std::int64_t index, const QPointF& press) override;

private:
    const CanvasContext& m_context;
};

} // namespace tarvik
