#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class GraphRecorder;

/// One chart of the signal graph: its series drawn as steps over the recorder's samples, from
/// a first sample on, with automatic 1-2-5 axes, optional grid lines, the two time cursors and a
/// legend. A click inside the plot reports its time.
class GraphChart : public QWidget {
    Q_OBJECT

public:
    struct Series {
        std::string key;
        QString name;
    };
    /// The marks of an axis over lo ... hi: a 1-2-5 step giving at most about `count` marks.
    struct Ticks {
        double step = 1;
        std::vector<double> values;
    };

    explicit GraphChart(const GraphRecorder& recorder, QWidget* parent = nullptr);

    /// The series in the order given; each gets the palette colour of its position.
    void setSeries(std::vector<Series> series);
    const std::vector<Series>& series() const { return m_series; }
    /// The samples drawn are those from this index on.
    void setFirstSample(std::size_t first);
    void setCursors(std::optional<double> first, std::optional<double> second);
    void setShowGrid(bool shown);

    /// The fixed series colours, used in series order.
    static QColor seriesColour(std::size_t index);
    static Ticks ticks(double lo, double hi, int count);

    /// Draws the chart into the rectangle; what paintEvent does.
    void render(QPainter& painter, const QRectF& area) const;
    /// The plot area inside the rectangle, where the series and cursors are drawn.
    QRectF plotArea(const QRectF& area) const;
    /// The time at an x position of the widget, by the same transform that draws it; none
    /// outside the plot or with nothing to scale.
    std::optional<double> timeAt(double x) const;

signals:
    /// A click in the plot at that time; `second` when Alt was held.
    void clicked(double time, bool second);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Domain {
        double t0 = 0;
        double t1 = 1;
        double y0 = 0;
        double y1 = 1;
    };
    /// Each series' (time, value) points, in sample order.
    using Points = std::vector<std::vector<QPointF>>;
    const Points& points() const;
    /// The scales over the points, widened to whole marks; none without a point.
    static std::optional<Domain> domain(const Points& points, const QRectF& plot);

    const GraphRecorder& m_recorder;
    std::vector<Series> m_series;
    std::size_t m_first = 0;
    std::optional<double> m_cursor1;
    std::optional<double> m_cursor2;
    bool m_showGrid = true;
    mutable Points m_points;
};

} // namespace tarvik
