/*
 * Draws one wire of a sheet in layers, from the bottom up: name, selection halo, line. paint()
 * picks the line: two stubs for a hidden wire, the live signal when a value is known for its
 * source output, otherwise the plain line in the wire's own colour and width. touches() lets a
 * caller skip wires outside an area, so its margin must cover the widest thing paint() can draw.
 */
#include "canvas/WirePainter.h"

#include "canvas/TranslucentStroke.h"
#include "comm/LiveValues.h"
#include "shell/EditorColors.h"
#include "shell/EditorFonts.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace tarvik {

namespace {

// A hidden wire shows only this much of its line at each end.
constexpr qreal stubLength = 10;
// The name stands this far right of and above the wire's first point.
constexpr QPointF labelOffset{6, -7};

} // namespace

WirePainter::WirePainter(QPainter& painter, const SheetState& state)
    : m_painter(painter), m_state(state) {}

QColor WirePainter::color(const WireLayout& wire) {
    if (const std::optional<QvnConnection::Color> own = wire.connection.color()) {
        return QColor(own->red, own->green, own->blue);
    }
    return EditorColors::pinTypeColor(wire.type);
}

// The extra 0.4 makes WIDTH 1 come out as 1.4, the same as a wire without a WIDTH; zero and
// negative values also fall back to 1.4.
qreal WirePainter::baseWidth(const WireLayout& wire) {
    const std::optional<std::int64_t> width = wire.connection.node->intAttribute("WIDTH");
    return width && *width >= 1 ? static_cast<qreal>(*width) + 0.4 : 1.4;
}

bool WirePainter::touches(const WireLayout& wire, const QRectF& area) {
    if (wire.path.empty()) {
        return false;
    }
    // The name's offset is stored freely in NAME_X and NAME_Y, so the bounds of the path say
    // nothing about where the text lands.
    if (wire.connection.name()) {
        return true;
    }
    qreal left = wire.path.front().x();
    qreal right = left;
    qreal top = wire.path.front().y();
    qreal bottom = top;
    for (const QPointF& point : wire.path) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    // The widest stroke is the selection halo or the wire's own width, the stubs of a hidden
    // wire reach past its ends.
    const qreal pad = stubLength + std::max<qreal>(6, baseWidth(wire) + 0.8);
    // With WIDTH 3 the margin is 10 + max(6, 4.2) = 16, with WIDTH 8 it is 10 + 9.2 = 19.2. A
    // stroke or stub drawn wider than that needs a larger margin here, or it is cut off at the
    // edge of a repainted area.
    return left - pad <= area.right() && right + pad >= area.left() && top - pad <= area.bottom() &&
           bottom + pad >= area.top();
}

void WirePainter::paint(const WireLayout& wire) const {
    if (wire.path.empty()) {
        return;
    }
    const QColor lineColor = color(wire);
    // Returns before the name, the halo and the live value, so a hidden wire shows none of them,
    // even when selected.
    if (wire.isHidden()) {
        paintHidden(wire, lineColor);
        return;
    }
    paintLabel(wire, lineColor);
    if (isSelected(wire)) {
        stroke(wire, sheetPen(withOpacity(m_state.accent, 0.35), 6, Qt::RoundCap));
    }
    // The live line replaces the plain one; the halo beneath it has already been drawn and stays
    // visible.
    if (paintLive(wire, lineColor)) {
        return;
    }
    const std::int64_t from = wire.connection.outModuleID().value_or(0);
    const std::int64_t to = wire.connection.inModuleID().value_or(0);
    const bool touchesSelected =
        m_state.selected && (*m_state.selected == from || *m_state.selected == to);
    const qreal width = baseWidth(wire);
    // Wires at the selected module stand out by full opacity and 0.8 more width, for example 2.2
    // instead of 1.4.
    stroke(wire, touchesSelected ? sheetPen(lineColor, width + 0.8, Qt::RoundCap)
                                 : sheetPen(withOpacity(lineColor, 0.85), width, Qt::RoundCap));
}

void WirePainter::paintHidden(const WireLayout& wire, const QColor& color) const {
    const QPointF first = wire.path.front();
    const QPointF last = wire.path.back();
    m_painter.setPen(sheetPen(color, 1.4, Qt::FlatCap, {3, 2}));
    // The first stub runs right from the output and the last one runs into the input from the
    // left, whatever the direction of the route between them.
    m_painter.drawLine(first, first + QPointF(stubLength, 0));
    m_painter.drawLine(last - QPointF(stubLength, 0), last);
}

void WirePainter::paintLabel(const WireLayout& wire, const QColor& color) const {
    const std::optional<std::string> name = wire.connection.name();
    if (!name) {
        return;
    }
    const XmlNode& node = *wire.connection.node;
    const QPointF shift(static_cast<qreal>(node.intAttribute("NAME_X").value_or(0)),
                        static_cast<qreal>(node.intAttribute("NAME_Y").value_or(0)));
    m_painter.setFont(EditorFonts::blockMedium());
    m_painter.setPen(color);
    drawAnchoredText(m_painter, wire.path.front() + labelOffset + shift,
                     Qt::AlignLeft | Qt::AlignBottom, QString::fromStdString(*name));
}

bool WirePainter::isSelected(const WireLayout& wire) const {
    // Compares the input pin instead of the layout object, so the selection still matches after
    // the layouts have been rebuilt.
    return m_state.selectedWire && *m_state.selectedWire == wire.target();
}

bool WirePainter::paintLive(const WireLayout& wire, const QColor& color) const {
    if (m_state.live == nullptr) {
        return false;
    }
    const std::int64_t output =
        std::clamp<std::int64_t>(wire.connection.outPinID().value_or(0),
                                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const std::optional<PinState> state = m_state.live->outputValue(
        wire.connection.outModuleID().value_or(0), static_cast<int>(output));
    // Without a value for this output the caller falls back to the plain line.
    if (!state) {
        return false;
    }
    // The error is tested first, so the value of a failing output never decides the look. The type
    // tested next is that of the live value, not the one stored in the layout.
    if (state->error != 0) {
        stroke(wire, sheetPen(Qt::red, 1.6, Qt::RoundCap, {4, 3}));
    } else if (state->value.type() != PinDataType::boolean) {
        stroke(wire, sheetPen(color, 1.6, Qt::RoundCap));
    } else if (state->value.isTrue()) {
        // A wide translucent stroke under a narrow solid one makes a true signal glow; the order
        // matters, as the glow would otherwise cover the line.
        stroke(wire, sheetPen(withOpacity(EditorColors::signalRed(), 0.35), 5, Qt::RoundCap));
        stroke(wire, sheetPen(EditorColors::signalRed(), 2, Qt::RoundCap));
    } else {
        stroke(wire, sheetPen(withOpacity(color, 0.45), 1.4, Qt::RoundCap));
    }
    return true;
}

void WirePainter::stroke(const WireLayout& wire, const QPen& pen) const {
    strokeTranslucent(m_painter, wire.path.data(), static_cast<int>(wire.path.size()), pen);
}

} // namespace tarvik
