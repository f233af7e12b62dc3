/*
 * Draws recorded samples as step lines on scaled axes and turns a click back into a time. The
 * setters store their value and ask for a repaint; render then collects the points per series,
 * derives the scales from them with domain and maps both axes linearly. timeAt goes through the
 * same points, domain and plotArea, so a click yields the time drawn under it. The scales are not
 * kept between calls, and the point lists are one buffer that points refills.
 */
#include "signals/GraphChart.h"

#include "signals/GraphRecorder.h"
#include "signals/StepTrace.h"
#include "simulator/NumberText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <tuple>

namespace tarvik {

namespace {

constexpr double leftMargin = 52;
constexpr double rightMargin = 10;
constexpr double legendHeight = 20;
constexpr double bottomMargin = 36;
constexpr double lineWidth = 1.6;

const QColor firstCursor(255, 149, 0);
const QColor secondCursor(175, 82, 222);

/// A grid line's share of the ink over the paper.
float mix(float paper, float ink) {
    return paper + (ink - paper) * 0.15f;
}

QString markText(double value, double step) {
    // A mark computed as k * step may miss zero by a rounding error.
    if (std::abs(value) < step * 1e-9) {
        value = 0;
    }
    return QString::fromStdString(NumberText::general(value));
}

/// Widens lo ... hi to whole steps of its own marks; a flat range gets room around it.
std::pair<double, double> niceRange(double lo, double hi, int count) {
    if (!(hi > lo)) {
        // A constant 20 becomes 18 ... 22 and a constant 0 becomes -1 ... 1; without this room the
        // scale would have no extent to divide by.
        const double room = lo != 0 ? std::abs(lo) * 0.1 : 1;
        lo -= room;
        hi += room;
    }
    // For 0.3 ... 9.2 and a count of 5 the step is 2, so the range becomes 0 ... 10.
    const double step = GraphChart::ticks(lo, hi, count).step;
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step};
}

} // namespace

GraphChart::GraphChart(const GraphRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_recorder(recorder) {
    setMinimumHeight(80);
}

void GraphChart::setSeries(std::vector<Series> series) {
    m_series = std::move(series);
    update();
}

void GraphChart::setFirstSample(std::size_t first) {
    // Not checked against the recorder: an index past the last sample leaves the plot without
    // points.
    m_first = first;
    update();
}

void GraphChart::setCursors(std::optional<double> first, std::optional<double> second) {
    m_cursor1 = first;
    m_cursor2 = second;
    update();
}

void GraphChart::setShowGrid(bool shown) {
    m_showGrid = shown;
    update();
}

QColor GraphChart::seriesColour(std::size_t index) {
    static const std::array<QColor, 10> palette = {
        QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
        QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
        QColor(188, 189, 34),  QColor(23, 190, 207)};
    // The eleventh series (index 10) wraps round to the first colour.
    return palette[index % palette.size()];
}

GraphChart::Ticks GraphChart::ticks(double lo, double hi, int count) {
    Ticks result;
    const double raw = (hi - lo) / std::max(count, 1);
    // An empty, reversed or non-finite range has no usable step: the result is the single mark lo
    // with the default step of 1, and the logarithm below gets a positive number.
    if (!(raw > 0) || !std::isfinite(raw)) {
        result.values.push_back(lo);
        return result;
    }
    // The power of ten at or below raw. For 0 ... 10 and a count of 4, raw is 2.5 and magnitude 1;
    // factors 1 and 2 are too small, so the step is 5 and the marks are 0, 5 and 10. When even 5
    // falls short, as for a raw of 7, the preset 10 * magnitude stands.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    result.step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * magnitude >= raw * (1 - 1e-9)) {
            result.step = factor * magnitude;
            break;
        }
    }
    // Each mark is k * step rather than a running sum, so rounding errors do not pile up. The
    // tolerance at both ends keeps a mark that falls on lo or hi.
    for (double k = std::ceil(lo / result.step - 1e-9); k * result.step <= hi + result.step * 1e-9;
         ++k) {
        result.values.push_back(k * result.step);
    }
    return result;
}

// Merges the sorted series keys with each sample's ordered values. The returned reference is to
// m_points, so the next call overwrites what it shows; render calls this once and passes the lists
// on.
const GraphChart::Points& GraphChart::points() const {
    // Series keys in key order, so that each sample's (ordered) values are walked once.
    std::vector<std::size_t> order(m_series.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [this](std::size_t a, std::size_t b) { return m_series[a].key < m_series[b].key; });
    // The lists keep their storage from one drawing to the next.
    Points& points = m_points;
    points.resize(m_series.size());
    for (std::vector<QPointF>& list : points) {
        list.clear();
    }
    const std::deque<GraphRecorder::Sample>& samples = m_recorder.samples();
    for (std::size_t i = m_first; i < samples.size(); ++i) {
        const GraphRecorder::Sample& sample = samples[i];
        auto value = sample.values.begin();
        for (const std::size_t s : order) {
            const std::string& key = m_series[s].key;
            // The iterator moves past smaller keys but stays on a match, so two series with the
            // same key both get the point.
            while (value != sample.values.end() && value->first < key) {
                ++value;
            }
            if (value == sample.values.end()) {
                break;
            }
            // NaN and infinities are dropped, since one of them could spoil the scale of the whole
            // chart.
            if (value->first == key && std::isfinite(value->second)) {
                points[s].emplace_back(sample.t, value->second);
            }
        }
    }
    return points;
}

std::optional<GraphChart::Domain> GraphChart::domain(const Points& points, const QRectF& plot) {
    bool any = false;
    Domain d;
    for (const std::vector<QPointF>& series : points) {
        for (const QPointF& p : series) {
            if (!any) {
                // The first point seeds all four bounds; starting from the defaults 0 ... 1 would
                // pull those values into the scale.
                d = {p.x(), p.x(), p.y(), p.y()};
                any = true;
            }
            d.t0 = std::min(d.t0, p.x());
            d.t1 = std::max(d.t1, p.x());
            d.y0 = std::min(d.y0, p.y());
            d.y1 = std::max(d.y1, p.y());
        }
    }
    if (!any) {
        return std::nullopt;
    }
    // Asks for about one mark per 90 units of width and 36 of height, but at least 2: a plot 540
    // wide asks for 6.
    std::tie(d.t0, d.t1) = niceRange(d.t0, d.t1, std::max(2, int(plot.width() / 90)));
    std::tie(d.y0, d.y1) = niceRange(d.y0, d.y1, std::max(2, int(plot.height() / 36)));
    return d;
}

QRectF GraphChart::plotArea(const QRectF& area) const {
    return area.adjusted(leftMargin, legendHeight, -rightMargin, -bottomMargin);
}

std::optional<double> GraphChart::timeAt(double x) const {
    const QRectF plot = plotArea(rect());
    const std::optional<Domain> d = domain(points(), plot);
    if (!d || plot.width() <= 0 || x < plot.left() || x > plot.right()) {
        return std::nullopt;
    }
    // In a widget 602 wide the plot spans 52 ... 592; over a scale of 0 ... 10 s, x = 322 lies
    // halfway and gives 5 s.
    return d->t0 + (x - plot.left()) / plot.width() * (d->t1 - d->t0);
}

void GraphChart::render(QPainter& painter, const QRectF& area) const {
    painter.save();
    // Everything drawn here is upright or level, and smoothing would cost more than all the
    // series together.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF plot = plotArea(area);
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor paper = palette().color(QPalette::Window);
    // Lines are filled opaque on the window colour: blending long translucent lines costs
    // more than the series.
    const QColor faint =
        QColor::fromRgbF(mix(paper.redF(), ink.redF()), mix(paper.greenF(), ink.greenF()),
                         mix(paper.blueF(), ink.blueF()));
    const auto vertical = [&](double at, double top, double bottom, const QColor& colour) {
        painter.fillRect(QRectF(std::floor(at), top, 1, bottom - top), colour);
    };
    const auto horizontal = [&](double at, double left, double right, const QColor& colour) {
        painter.fillRect(QRectF(left, std::floor(at), right - left, 1), colour);
    };
    painter.fillRect(area, paper);
    const QFontMetricsF metrics(painter.font());

    // Legend: a swatch and the name of each series, left to right.
    double x = plot.left();
    for (std::size_t i = 0; i < m_series.size() && x < area.right(); ++i) {
        painter.fillRect(QRectF(x, area.top() + 6, 10, 10), seriesColour(i));
        const QString name = metrics.elidedText(m_series[i].name, Qt::ElideMiddle, 160);
        painter.setPen(ink);
        painter.drawText(QPointF(x + 14, area.top() + 15), name);
        x += 14 + metrics.horizontalAdvance(name) + 12;
    }

    horizontal(plot.top(), plot.left(), plot.right(), faint);
    // One unit longer, to fill the corner below the right-hand line, which stops at plot.bottom().
    horizontal(plot.bottom(), plot.left(), plot.right() + 1, faint);
    vertical(plot.left(), plot.top(), plot.bottom(), faint);
    vertical(plot.right(), plot.top(), plot.bottom(), faint);
    painter.setPen(ink);
    painter.drawText(QRectF(plot.left(), area.bottom() - 16, plot.width(), 16), Qt::AlignCenter,
                     QStringLiteral("čas [s]"));

    const Points& series = points();
    const std::optional<Domain> d = domain(series, plot);
    // Legend, frame and axis title are drawn by now, so a chart without data still shows them. The
    // restore here pairs with the save at the top.
    if (!d || plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }
    const auto toX = [&](double t) {
        return plot.left() + (t - d->t0) / (d->t1 - d->t0) * plot.width();
    };
    const auto toY = [&](double v) {
        return plot.bottom() - (v - d->y0) / (d->y1 - d->y0) * plot.height();
    };

    // Axes: a tick and a label per mark, a grid line while the grid is on.
    const Ticks xs = ticks(d->t0, d->t1, std::max(2, int(plot.width() / 90)));
    for (const double t : xs.values) {
        const double at = toX(t);
        if (m_showGrid) {
            vertical(at, plot.top(), plot.bottom(), faint);
        }
        vertical(at, plot.bottom(), plot.bottom() + 4, ink);
        painter.drawText(QRectF(at - 40, plot.bottom() + 4, 80, 14),
                         Qt::AlignHCenter | Qt::AlignTop, markText(t, xs.step));
    }
    const Ticks ys = ticks(d->y0, d->y1, std::max(2, int(plot.height() / 36)));
    for (const double v : ys.values) {
        const double at = toY(v);
        if (m_showGrid) {
            horizontal(at, plot.left(), plot.right(), faint);
        }
        horizontal(at, plot.left() - 4, plot.left(), ink);
        painter.drawText(QRectF(area.left(), at - 7, leftMargin - 7, 14),
                         Qt::AlignRight | Qt::AlignVCenter, markText(v, ys.step));
    }

    // Cuts off cursors whose time lies outside the current scale. The extra line width leaves a
    // series that runs along the edge its full thickness.
    painter.setClipRect(plot.adjusted(-lineWidth, -lineWidth, lineWidth, lineWidth));
    // The size of one device pixel in the painter's units: 0.5 at a pixel ratio of 2.
    const double pixel = 1 / (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    for (std::size_t s = 0; s < series.size(); ++s) {
        // Samples without the key gave no point: the trace bridges them.
        StepTrace trace(lineWidth, pixel);
        for (const QPointF& p : series[s]) {
            trace.point(toX(p.x()), toY(p.y()));
        }
        trace.draw(painter, seriesColour(s));
    }
    for (const auto& [cursor, colour] :
         {std::pair{m_cursor1, firstCursor}, std::pair{m_cursor2, secondCursor}}) {
        if (cursor) {
            painter.fillRect(QRectF(toX(*cursor) - 0.75, plot.top(), 1.5, plot.height()), colour);
        }
    }
    painter.restore();
}

void GraphChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter, rect());
}

void GraphChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press in the margins or on a chart without points has no time and emits nothing.
    if (const std::optional<double> time = timeAt(event->position().x())) {
        emit clicked(*time, event->modifiers().testFlag(Qt::AltModifier));
    }
}

} // namespace tarvik
