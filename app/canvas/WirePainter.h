#pragma once

#include "canvas/SheetRenderer.h"
#include "canvas/WireLayout.h"

#include <QColor>

class QPainter;

namespace tarvik {

/// Paints one wire: its line in its own colour and width, its name, the stubs of a hidden
/// wire, the halo of the selected wire and, with live values, the signal it carries.
class WirePainter {
public:
    /// Both must outlive the painter.
    WirePainter(QPainter& painter, const SheetState& state);

    void paint(const WireLayout& wire) const;
    /// Whether anything the wire paints can fall inside the area; a named wire always may, its
    /// name standing wherever it was moved to.
    static bool touches(const WireLayout& wire, const QRectF& area);

    /// The wire's COLOR, else the colour of its data type.
    static QColor color(const WireLayout& wire);
    /// WIDTH + 0.4 for a WIDTH of at least 1, else 1.4.
    static qreal baseWidth(const WireLayout& wire);

private:
    void paintHidden(const WireLayout& wire, const QColor& color) const;
    void paintLabel(const WireLayout& wire, const QColor& color) const;
    bool isSelected(const WireLayout& wire) const;
    /// Strokes the live state of the wire's source output; false when there is none.
    bool paintLive(const WireLayout& wire, const QColor& color) const;
    void stroke(const WireLayout& wire, const QPen& pen) const;

    QPainter& m_painter;
    const SheetState& m_state;
};

} // namespace tarvik
