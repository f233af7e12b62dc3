#pragma once

#include "simulator/VirtualBoard.h"

#include <QWidget>

namespace tarvik {

/// The 128 by 64 pixel OLED: its bars, then its texts in 6 by 8 pixel character cells, in the
/// OLED blue on black (black on blue when inverted), `scale` points per OLED pixel, inside a
/// grey border.
class OledScreen : public QWidget {
    Q_OBJECT

public:
    explicit OledScreen(double scale, QWidget* parent = nullptr);

    void setOled(const VirtualBoard::Snapshot::Oled& oled);
    const VirtualBoard::Snapshot::Oled& oled() const { return m_oled; }

    static constexpr int border = 3;
    /// Draws the screen (without its border) with its top-left corner at the painter's origin.
    static void paint(QPainter& painter, const VirtualBoard::Snapshot::Oled& oled, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VirtualBoard::Snapshot::Oled m_oled;
    double m_scale;
};

} // namespace tarvik
