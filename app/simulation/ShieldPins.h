#pragma once

#include "simulation/PaintedSection.h"

namespace tarvik {

/// The shield's LED row over its button row, one column per LED and button pair. An LED shows
/// its pin's output, or the pin's input while the program does not drive it.
class ShieldPins : public PaintedSection {
    Q_OBJECT

public:
    explicit ShieldPins(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    VirtualBoard::Snapshot m_snapshot;
};

} // namespace tarvik
