#include "signals/StepTrace.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvik {

StepTrace::StepTrace(double width, double pixel) : m_half(width / 2), m_pixel(pixel) {}

long long StepTrace::column(double x) const {
    return static_cast<long long>(std::floor(x / m_pixel));
}

void StepTrace::point(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        gap();
        return;
    }
    if (!m_open) {
        m_open = true;
        m_column = column(x);
        m_columnX = x;
        m_low = m_high = m_y = y;
        return;
    }
    const long long at = column(x);
    if (at != m_column) {
        closeColumn();
        across(m_columnX, x, m_y);
        m_column = at;
        m_columnX = x;
        m_low = m_high = m_y;
    }
    m_low = std::min(m_low, y);
    m_high = std::max(m_high, y);
    m_y = y;
}

void StepTrace::gap() {
    if (m_open) {
        closeColumn();
    }
    m_open = false;
}

void StepTrace::across(double from, double to, double y) {
    m_pieces.emplace_back(from - m_half, y - m_half, to - from + 2 * m_half, 2 * m_half);
}

// Every jump inside one column lies within a pixel: one upright piece over their span.
void StepTrace::closeColumn() {
    if (m_high > m_low) {
        m_pieces.emplace_back(m_columnX - m_half, m_low - m_half, 2 * m_half,
                              m_high - m_low + 2 * m_half);
    }
    m_low = m_high = m_y;
}

const std::vector<QRectF>& StepTrace::pieces() {
    gap();
    return m_pieces;
}

void StepTrace::draw(QPainter& painter, const QColor& colour) {
    const std::vector<QRectF>& filled = pieces();
    if (filled.empty()) {
        return;
    }
    painter.save();
    // Axis-parallel pieces need no smoothing, and an unsmoothed solid rectangle is filled
    // directly, without the span machinery that hands tall pieces to worker threads.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& piece : filled) {
        painter.fillRect(piece, colour);
    }
    painter.restore();
}

} // namespace tarvik
