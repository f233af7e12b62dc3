#pragma once

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

namespace tarvik {

/// A trace that holds each value until the next point, built from axis-parallel pieces that are
/// filled rather than stroked: filling costs no more than the pieces, where stroking one long
/// wide path grows worse than linearly. Where points crowd one device-pixel column, the column
/// keeps only its entering, lowest, highest and leaving value, so the cost is bounded by the
/// pixels while the picture stays the same.
class StepTrace {
public:
    /// `width` is the line width; `pixel` the width of one device pixel in the units of x.
    StepTrace(double width, double pixel);

    /// The next point, x not below the previous one's; the trace goes across at the previous
    /// value to x, then up or down to y.
    void point(double x, double y);
    /// Breaks the trace: the next point starts a new one.
    void gap();
    /// Fills the pieces in the colour (ends any open column first).
    void draw(QPainter& painter, const QColor& colour);
    /// The filled pieces, for tests and measurements (ends any open column first).
    const std::vector<QRectF>& pieces();

private:
    void across(double from, double to, double y);
    void closeColumn();
    long long column(double x) const;

    double m_half;
    double m_pixel;
    bool m_open = false;
    double m_y = 0;
    /// The column being gathered: where it began and the span its jumps cover.
    long long m_column = 0;
    double m_columnX = 0;
    double m_low = 0;
    double m_high = 0;
    std::vector<QRectF> m_pieces;
};

} // namespace tarvik
