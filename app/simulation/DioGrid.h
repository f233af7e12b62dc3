#pragma once

#include "simulation/PaintedSection.h"

namespace tarvik {

/// The shield's twenty DIO pins in two rows of ten: an output lamp where the program drives
/// the pin, an input square to press where it only reads it, an outline where it does neither;
/// the legend below.
class DioGrid : public PaintedSection {
    Q_OBJECT

public:
    explicit DioGrid(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The mark's square of a pin.
    QRectF markRect(int pin) const;
    int numberHeight() const;

    VirtualBoard::Snapshot m_snapshot;
    bool m_switches = false;
};

} // namespace tarvik
