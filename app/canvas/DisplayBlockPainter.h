#pragma once

#include "canvas/BlockLayout.h"
#include "canvas/SheetRenderer.h"
#include "simulator/SimValue.h"

#include <QRectF>

#include <cstdint>
#include <vector>

class QPainter;

namespace tarvik {

/// Paints a value display: a small panel showing the value at its input as digits or as a
/// row or column of lit segments, with its caption above and its input marker.
class DisplayBlockPainter {
public:
    /// Both must outlive the painter.
    DisplayBlockPainter(QPainter& painter, const SheetState& state);

    void paint(const BlockLayout& block) const;

    /// The value shown: input 0 of the block from the live values whatever its error, else the
    /// float 0.
    static SimValue shownValue(const BlockLayout& block, const LiveValues* live);
    /// The digit size in pixels: FONT_SIZE points at 96 per inch, times 0.9; 16.8 without one.
    static qreal digitPixels(const BlockLayout& block);
    /// The segments of a bar display with whether each is lit, the lowest bit first: BIT_COUNT
    /// of them (8 when missing, 1 below 2), left to right for STYLE 1, else bottom up.
    struct Segment {
        QRectF rect;
        bool lit = false;
    };
    static std::vector<Segment> segments(const BlockLayout& block, const SimValue& value);

private:
    QPainter& m_painter;
    const SheetState& m_state;
};

} // namespace tarvik
