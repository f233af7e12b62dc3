/*
 * Paints one page from a finished layout and a state that says what is selected, dragged or
 * printed. draw() goes from bottom to top: grid, graphics, wires, blocks, then wire handles,
 * marquee and the wire being dragged. Graphics are read from the project on each call, whereas
 * wires and blocks come from the layout, so both must describe the same page. The free helpers for
 * pens, opacity and anchored text hold the drawing conventions used here.
 */
#include "canvas/SheetRenderer.h"

#include "canvas/BlockPainter.h"
#include "canvas/GraphicPainter.h"
#include "canvas/GridDots.h"
#include "canvas/StaticTextCache.h"
#include "canvas/TextSprites.h"
#include "canvas/WirePainter.h"
#include "project/GraphicKind.h"
#include "shell/EditorColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

constexpr qreal gridDotSide = 1.2;
constexpr qreal wireHandleDiameter = 9;
constexpr qreal graphicHandleSide = 7;
constexpr qreal graphicSelectionMargin = 3;

} // namespace

// A single selected block and the set of selected ones are separate fields; being in either is
// enough.
bool SheetState::isHighlighted(std::int64_t id) const {
    return (selected && *selected == id) || selection.contains(id);
}

// Equal red, green and blue give a neutral grey: the grid's tone(0.27, 0.8) is a dark grey on a
// dark page and a light one otherwise.
QColor SheetState::tone(double darkLevel, double lightLevel) const {
    const auto level = static_cast<float>(dark ? darkLevel : lightLevel);
    return QColor::fromRgbF(level, level, level);
}

QPen sheetPen(const QColor& color, qreal width, Qt::PenCapStyle cap,
              std::initializer_list<qreal> dashPoints) {
    QPen pen(color, width, Qt::SolidLine, cap, cap == Qt::RoundCap ? Qt::RoundJoin : Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dash lengths in pen widths, so lengths in page units are divided by the width: 5
    // and 3 at width 1.6 become 3.125 and 1.875. A width of 0 is left solid, as there is nothing
    // to divide by.
    if (dashPoints.size() > 0 && width > 0) {
        QList<qreal> pattern;
        for (const qreal length : dashPoints) {
            pattern.append(length / width);
        }
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Scales the alpha the colour already has instead of replacing it: 0.5 at opacity 0.08 gives 0.04.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

void drawAnchoredText(QPainter& painter, const QPointF& anchor, Qt::Alignment alignment,
                      const QString& text) {
    // Laid out once per font and text: a page redraws the same labels frame after frame.
    const QString key = StaticTextCache::key(text, painter.font());
    const StaticTextCache::Line& line = StaticTextCache::line(key, text, painter.font());
    const QSizeF& size = line.size;
    // Centred unless the alignment names an edge. A text of 40 by 10 at anchor (100, 50) starts at
    // (80, 45); with AlignRight its left edge moves to 60, so that it ends at the anchor.
    qreal left = anchor.x() - size.width() / 2;
    if (alignment & Qt::AlignLeft) {
        left = anchor.x();
    } else if (alignment & Qt::AlignRight) {
        left = anchor.x() - size.width();
    }
    qreal top = anchor.y() - size.height() / 2;
    if (alignment & Qt::AlignTop) {
        top = anchor.y();
    } else if (alignment & Qt::AlignBottom) {
        top = anchor.y() - size.height();
    }
    // Drawn as a ready picture where the device allows it: glyph by glyph is the costlier
    // part of a redraw at high pixel densities.
    if (!TextSprites::draw(painter, QPointF(left, top), key, line.text, size)) {
        painter.drawStaticText(QPointF(left, top), line.text);
    }
}

SheetRenderer::SheetRenderer(QPainter& painter, const PageLayout& layout, QvnProject& project,
                             QString page, SheetState state)
    : m_painter(painter), m_layout(layout), m_project(project), m_page(std::move(page)),
      m_state(std::move(state)) {
    // An accent set by the caller wins; the palette is only asked when there is none.
    if (!m_state.accent.isValid()) {
        m_state.accent = QGuiApplication::palette().color(QPalette::Highlight);
    }
}

void SheetRenderer::draw(const QRectF& area) {
    // The drawing steps change pen and brush without putting them back; the restore at the end
    // returns the painter to the caller as it was.
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    // Printing leaves out the grid here and the wire handles further down. The graphic selection,
    // marquee and pending wire depend on their own state fields alone.
    if (!m_state.printing) {
        drawGrid(area);
    }

    // Objects of other pages count for the selected index all the same.
    const GraphicPainter graphics(m_painter, m_state);
    std::int64_t index = 0;
    for (const QvnGraphic& graphic : m_project.graphics()) {
        // make() yields no item for a graphic that is not to be drawn on this page. The index is
        // raised outside this test: if graphics 0 and 1 lie on another page, the first one drawn
        // here is still number 2.
        if (const std::optional<GraphicsGeometry::Item> item =
                GraphicsGeometry::Item::make(index, graphic, m_page)) {
            graphics.paint(*item);
            if (m_state.selectedGraphic == index) {
                drawGraphicSelection(*item);
            }
        }
        ++index;
    }

    // A large page is many screens: what cannot reach the area is not painted at all.
    const WirePainter wires(m_painter, m_state);
    for (const WireLayout& wire : m_layout.wires) {
        if (WirePainter::touches(wire, area)) {
            wires.paint(wire);
        }
    }

    const BlockPainter blocks(m_painter, m_state, m_layout);
    for (const std::int64_t id : m_layout.order) {
        // The list gives the stacking order and the map the geometry; an ID without a layout is
        // passed over.
        if (const auto found = m_layout.blocks.find(id);
            found != m_layout.blocks.end() && blocks.touches(found->second, area)) {
            blocks.paint(found->second);
        }
    }

    // Drawn after the blocks, so that a block lying over the wire does not cover its handles.
    if (!m_state.printing) {
        drawWireHandles();
    }
    if (m_state.marquee) {
        drawMarquee(*m_state.marquee);
    }
    if (m_state.pending) {
        drawPending(*m_state.pending);
    }
    m_painter.restore();
}

void SheetRenderer::drawGrid(const QRectF& area) {
    // A missing step and a step of 0 or less both mean no grid.
    if (!m_state.gridStep || *m_state.gridStep <= 0) {
        return;
    }
    drawGridDots(m_painter, area, static_cast<qreal>(*m_state.gridStep), gridDotSide,
                 m_state.tone(0.27, 0.8));
}

void SheetRenderer::drawGraphicSelection(const GraphicsGeometry::Item& item) {
    const QRectF& frame = item.frame;
    const qreal m = graphicSelectionMargin;
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setPen(sheetPen(m_state.accent, 1, Qt::FlatCap, {3, 2}));
    m_painter.drawRect(frame.adjusted(-m, -m, m, m));
    // A text graphic gets the dashed frame only, without handles on its points.
    if (item.graphic.node->intAttribute("TYPE") == graphicTypeNumber(GraphicKind::text)) {
        return;
    }
    m_painter.setPen(sheetPen(m_state.accent, 1));
    m_painter.setBrush(Qt::white);
    // Each handle is centred on its point, reaching 3.5 to either side.
    const qreal half = graphicHandleSide / 2;
    for (const QPointF& point : item.points) {
        m_painter.drawRect(
            QRectF(point.x() - half, point.y() - half, graphicHandleSide, graphicHandleSide));
    }
}

void SheetRenderer::drawWireHandles() {
    if (!m_state.selectedWire) {
        return;
    }
    const WireLayout* wire = m_layout.wire(*m_state.selectedWire);
    // The selection can name a wire that this layout does not have, and the first path point is
    // needed below, so both cases end here.
    if (wire == nullptr || wire->path.empty()) {
        return;
    }
    // Route vertices are stored relative to the start of the wire: with a start of (100, 40), a
    // vertex of (30, 0) gets its handle at (130, 40).
    const QPointF origin = wire->path.front();
    const qreal radius = wireHandleDiameter / 2;
    m_painter.setPen(sheetPen(m_state.accent, 1.5));
    m_painter.setBrush(m_state.dark ? Qt::black : Qt::white);
    for (const PagePoint& vertex : wire->routeVertices()) {
        m_painter.drawEllipse(
            origin + QPointF(static_cast<qreal>(vertex.x), static_cast<qreal>(vertex.y)), radius,
            radius);
    }
}

void SheetRenderer::drawMarquee(const QRectF& marquee) {
    m_painter.setPen(sheetPen(withOpacity(m_state.accent, 0.7), 1, Qt::FlatCap, {4, 3}));
    // The fill is kept very faint, since the marquee is painted over the blocks it encloses.
    m_painter.setBrush(withOpacity(m_state.accent, 0.08));
    m_painter.drawRect(marquee);
}

void SheetRenderer::drawPending(const PendingWire& pending) {
    // The dragged wire takes the colour of its pin type, and its dashes set it apart from the
    // wires already laid.
    m_painter.setPen(sheetPen(EditorColors::pinTypeColor(pending.type), 1.6, Qt::FlatCap, {5, 3}));
    m_painter.drawLine(pending.fromPoint, pending.to);
}

} // namespace tarvik
