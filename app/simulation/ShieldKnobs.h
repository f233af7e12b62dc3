#pragma once

#include "simulation/BoardSection.h"

#include <vector>

class QLabel;

namespace tarvik {

class Knob;

/// The shield's potentiometers on analog inputs 0, 1, 2 and 4. A potentiometer whose input a
/// breadboard circuit feeds is drawn faint and turning it changes nothing.
class ShieldKnobs : public BoardSectionContent {
    Q_OBJECT

public:
    static const std::vector<int>& channels();
    /// How faint a knob is whose input the program does not read.
    static constexpr double unreadOpacity = 0.5;

    explicit ShieldKnobs(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    struct Cell {
        int channel;
        QWidget* widget;
        QLabel* name;
        Knob* knob;
        QLabel* value;
    };
    const std::vector<Cell>& cells() const { return m_cells; }

private:
    std::vector<Cell> m_cells;
};

} // namespace tarvik
