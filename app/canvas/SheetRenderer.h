#pragma once

#include "canvas/CanvasRecords.h"
#include "canvas/GraphicsGeometry.h"
#include "canvas/PageLayout.h"
#include "project/QvnProject.h"
#include "shell/EditorTargets.h"

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>

class QPainter;

namespace tarvik {

class LiveValues;

/// What one drawing of a page shows besides the page itself: the selection, the wire being
/// drawn, the live values, the appearance and the grid.
struct SheetState {
    /// ID of the selected block.
    std::optional<std::int64_t> selected;
    /// The other blocks of a multiple selection.
    std::set<std::int64_t> selection;
    std::optional<QRectF> marquee;
    std::optional<WireID> selectedWire;
    /// Counted over the drawing objects of every page, in project order.
    std::optional<std::int64_t> selectedGraphic;
    std::optional<PendingWire> pending;
    /// nullptr when no live values are shown.
    const LiveValues* live = nullptr;
    bool dark = false;
    /// Paper and image output: no grid and no wire handles.
    bool printing = false;
    /// The distance of the grid dots; none hides the grid.
    std::optional<int> gridStep;
    /// The colour of selections; the application palette's highlight unless set.
    QColor accent;

    /// The block with that ID is the selected one or part of the selection.
    bool isHighlighted(std::int64_t id) const;
    /// The grey of that white level in the appearance drawn.
    QColor tone(double darkLevel, double lightLevel) const;
};

/// A pen as the page draws strokes: miter joins with limit 10 for butt caps, round joins with
/// round caps; the dash lengths are in points and become pen widths here.
QPen sheetPen(const QColor& color, qreal width, Qt::PenCapStyle cap = Qt::FlatCap,
              std::initializer_list<qreal> dashPoints = {});
/// The colour at that opacity.
QColor withOpacity(QColor color, double opacity);
/// Draws one line of text placed by a point of its box: the alignment names the point (left,
/// right or horizontal centre; top, bottom or vertical centre).
void drawAnchoredText(QPainter& painter, const QPointF& anchor, Qt::Alignment alignment,
                      const QString& text);

/// Paints one page of a project: drawing objects, wires, blocks, then the selection marks and
/// the wire being drawn. Built for one drawing; it changes nothing in the project.
class SheetRenderer {
public:
    /// Everything must outlive the renderer. The painter's transform maps page points.
    SheetRenderer(QPainter& painter, const PageLayout& layout, QvnProject& project, QString page,
                  SheetState state);

    /// Paints what of the page can show inside the area: the grid there, and the drawing
    /// objects, wires and blocks that reach into it.
    void draw(const QRectF& area);
    void drawGrid(const QRectF& area);
    void drawGraphicSelection(const GraphicsGeometry::Item& item);

private:
    void drawWireHandles();
    void drawMarquee(const QRectF& marquee);
    void drawPending(const PendingWire& pending);

    QPainter& m_painter;
    const PageLayout& m_layout;
    QvnProject& m_project;
    QString m_page;
    SheetState m_state;
};

} // namespace tarvik
