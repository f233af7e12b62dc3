#pragma once

#include "simulation/BoardSection.h"

#include <QColor>

#include <vector>

namespace tarvik {

class PaintedSection;
class ShieldDisplay;
class ShieldKnobs;

/// The green card of the school board's shield: its three LEDs over its three buttons beside
/// its two-digit display, its four potentiometers and the view's pickers.
class ShieldCard : public BoardSectionContent {
    Q_OBJECT

public:
    /// An LED and a button on one DIO pin; `key` is also the digit key that reaches it.
    struct PinEntry {
        int key;
        int pin;
        QColor color;
    };
    static const std::vector<PinEntry>& pinTable();

    explicit ShieldCard(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    PaintedSection* pins() const { return m_pins; }
    ShieldDisplay* display() const { return m_display; }
    ShieldKnobs* knobs() const { return m_knobs; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintedSection* m_pins;
    ShieldDisplay* m_display;
    ShieldKnobs* m_knobs;
};

} // namespace tarvik
