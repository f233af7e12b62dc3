#pragma once

#include "canvas/BlockLayout.h"
#include "canvas/SheetRenderer.h"

#include <QRectF>

class QPainter;

namespace tarvik {

struct SimDisplays;

/// Paints the picture of a simulated display inside the body of the block that drives it: a
/// seven-segment digit ("Segment"), a character LCD ("LcdConfig"), a 128 x 64 OLED
/// ("OledConfig"), a four-digit TM1637 ("TM1637") and the 5 x 5 LED matrix ("MicrobitMatrix",
/// "MicrobitDisplay"). With the simulator's displays they follow what it shows, without them
/// they show their resting look. The block's body, pins and border are painted around it.
class BlockScreenPainter {
public:
    /// Both must outlive the painter.
    BlockScreenPainter(QPainter& painter, const SheetState& state);

    /// The screen of the block's kind; nothing for other blocks.
    void paint(const BlockLayout& block) const;

    void drawSegmentDigit(const BlockLayout& block) const;
    void drawLcd(const BlockLayout& block) const;
    void drawOled(const BlockLayout& block) const;
    void drawTm1637(const BlockLayout& block) const;
    void drawMicrobitMatrix(const BlockLayout& block) const;

    /// The segment with that letter ("A" ... "H") is lit: the live value at the block's input
    /// labelled so is true; false without live values or without such an input.
    static bool segmentLit(const QString& letter, const BlockLayout& block, const LiveValues* live);
    /// Where the LCD, OLED, TM1637 and matrix screens are centred.
    static QRectF screenArea(const BlockLayout& block);
    /// Where the segment digit is drawn.
    static QRectF segmentArea(const BlockLayout& block);

private:
    const SimDisplays* displays() const;

    QPainter& m_painter;
    const SheetState& m_state;
};

} // namespace tarvik
