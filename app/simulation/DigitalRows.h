#pragma once

#include "catalog/BoardPinout.h"
#include "simulation/PaintedSection.h"

#include <vector>

namespace tarvik {

/// The board pins the digital rows of the generic layout show.
namespace DigitalRows {
/// Pins with a digital input channel below 8, in table order.
std::vector<BoardPinout::Pin> inputPins(const BoardPinout& pinout);
/// Pins with a digital output channel below 8, in table order.
std::vector<BoardPinout::Pin> outputPins(const BoardPinout& pinout);
} // namespace DigitalRows

/// One cell of a digital row: its box, the mark inside it and what it says.
struct DigitalCell {
    BoardPinout::Pin pin;
    int channel;
    QString caption;
    QString toolTip;
    QRectF box;
    QRectF mark;
};

/// The digital inputs of a board other than the shield: a square per input to press, named by
/// its pin, and the view's pickers below.
class DigitalInputRow : public PaintedSection {
    Q_OBJECT

public:
    explicit DigitalInputRow(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    const std::vector<DigitalCell>& cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DigitalCell> m_cells;
    VirtualBoard::Snapshot m_snapshot;
};

/// The digital outputs of a board other than the shield: a lamp per output, lit by the output
/// or, on a pin that shows PWM as a level, by that level.
class DigitalOutputRow : public PaintedSection {
    Q_OBJECT

public:
    explicit DigitalOutputRow(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    const std::vector<DigitalCell>& cells() const { return m_cells; }

    /// How an output is drawn: its level 0-1 and whether it is dimmed as unused.
    struct Look {
        double level;
        bool dimmed;
    };
    static Look look(const BoardPinout& pinout, const BoardPinout::Pin& pin,
                     const VirtualBoard::Snapshot& snapshot);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DigitalCell> m_cells;
    VirtualBoard::Snapshot m_snapshot;
};

} // namespace tarvik
