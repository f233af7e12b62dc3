/*
 * Paints the oscilloscope screen in layers: background, grid, trigger markers, then one held-value
 * trace for each channel that has a source. The widget keeps just the window start and a reference
 * to the logic, which must outlive it. Painting goes through the static draw, which works from its
 * arguments alone and so can serve another painter and size. Samples pass from the capture through
 * the time and height mapping into a StepTrace, which reduces and fills them.
 */
#include "signals/ScopeScreen.h"

#include "signals/ScopeLogic.h"
#include "signals/ScopeState.h"
#include "signals/StepTrace.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr double traceWidth = 1.6;

/// White at that opacity laid over an opaque colour.
QColor over(const QColor& below, double opacity) {
    // Moves each component towards 1 by the opacity: 0.2 at opacity 0.09 becomes 0.2 + 0.8 * 0.09
    // = 0.272.
    const auto mix = [opacity](float value) { return float(value + (1 - value) * opacity); };
    return QColor::fromRgbF(mix(below.redF()), mix(below.greenF()), mix(below.blueF()));
}

void triangle(QPainter& painter, QPointF a, QPointF b, QPointF c, const QColor& colour) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.fillPath(path, colour);
}

} // namespace

ScopeScreen::ScopeScreen(const ScopeLogic& logic, QWidget* parent)
    : QWidget(parent), m_logic(logic) {
    setMinimumSize(240, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScopeScreen::setStart(std::optional<double> start) {
    m_start = start;
    update();
}

void ScopeScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, size(), m_start, m_logic, 1 / devicePixelRatioF());
}

void ScopeScreen::draw(QPainter& painter, QSizeF size, std::optional<double> start,
                       const ScopeLogic& logic, double pixel) {
    const ScopeState& view = logic.view();
    const ScopeCapture& capture = logic.scope();
    const double w = size.width();
    const double h = size.height();
    const double dx = w / 10;
    const double dy = h / 8;
    painter.save();
    painter.fillRect(QRectF(QPointF(), size), ScopeLogic::background());

    // The lines lie on the bare background, so their colours are mixed here once: opaque,
    // unsmoothed one-pixel fills cost only their pixels, where blending long smoothed lines
    // costs more than all four traces.
    const QColor grid = over(ScopeLogic::background(), 0.09);
    // The centre lines cover grid lines already drawn, so their colour is mixed over the grid
    // colour, not the background.
    const QColor centre = over(grid, 0.18);
    const auto vertical = [&](double x, const QColor& colour) {
        // The last line falls on the far edge, outside the area: at w = 400, x = 400 is pulled
        // back to 399.
        painter.fillRect(QRectF(std::min(std::floor(x), w - 1), 0, 1, h), colour);
    };
    const auto horizontal = [&](double y, const QColor& colour) {
        painter.fillRect(QRectF(0, std::min(std::floor(y), h - 1), w, 1), colour);
    };
    for (int k = 0; k <= 10; ++k) {
        vertical(k * dx, grid);
    }
    for (int k = 0; k <= 8; ++k) {
        horizontal(k * dy, grid);
    }
    horizontal(h / 2, centre);
    vertical(w / 2, centre);
    // Without a window there is no time axis, so the empty grid stays; the early return needs its
    // own restore to match the save.
    if (!start) {
        painter.restore();
        return;
    }

    const auto height = [&](int channel, double value) {
        const auto c = static_cast<std::size_t>(channel);
        // Y grows downwards, so the divisions are subtracted: with h = 320, scale 1 and offset
        // 2.5, a value of 1 gives 160 - 3.5 * 40 = 20.
        return h / 2 - (value / view.scale()[c] + view.offset()[c]) * dy;
    };
    painter.setRenderHint(QPainter::Antialiasing);
    const double marker = w / 10;
    triangle(painter, {marker - 5, 0}, {marker + 5, 0}, {marker, 7}, ScopeLogic::orange());
    const int trigger = view.triggerChannel();
    const double level = height(trigger, view.level());
    triangle(painter, {w, level - 5}, {w - 8, level}, {w, level + 5},
             ScopeLogic::traceColours()[static_cast<std::size_t>(trigger)]);

    // From the sample in force at the window start to the first one after its end.
    const double span = 10 * view.division();
    const std::vector<double>& times = capture.times();
    const std::size_t atStart = capture.sampleIndex(*start);
    // Steps back one sample for the value already held at the left edge; the test keeps an
    // unsigned 0 from wrapping.
    const std::size_t first = atStart > 0 ? atStart - 1 : 0;
    const std::size_t end = std::min(capture.sampleIndex(*start + span) + 1, times.size());

    QFont numberFont;
    numberFont.setPointSizeF(9);
    numberFont.setBold(true);
    painter.setFont(numberFont);
    painter.setClipRect(QRectF(QPointF(), size));
    for (int c = 0; c < int(ScopeCapture::channelCount); ++c) {
        const auto ci = static_cast<std::size_t>(c);
        if (ci >= capture.sources().size() || !capture.sources()[ci]) {
            continue;
        }
        const QColor& colour = ScopeLogic::traceColours()[ci];
        const std::vector<double>& values = capture.values()[ci];
        StepTrace trace(traceWidth, pixel);
        for (std::size_t k = first; k < end; ++k) {
            if (std::isnan(values[k])) {
                trace.gap();
                continue;
            }
            // The sample before the window has a negative x and is moved to the left edge: with
            // start 1000, span 200 and w = 400, time 990 gives -20, drawn at 0. The order of x
            // that StepTrace needs is kept.
            trace.point(std::max((times[k] - *start) / span * w, 0.0), height(c, values[k]));
        }
        trace.draw(painter, colour);
        const double zero = h / 2 - view.offset()[ci] * dy;
        painter.setPen(colour);
        // The box ends one unit below the zero line, so the channel number, counted from 1, sits
        // just above it.
        painter.drawText(QRectF(0, zero - 7 - 8, 12, 16), Qt::AlignCenter, QString::number(c + 1));
    }
    painter.restore();
}

} // namespace tarvik
