#pragma once

#include "simulation/BoardSection.h"

#include <vector>

class QGridLayout;
class QLabel;
class QSlider;

namespace tarvik {

/// The sliders that set the analog inputs the program reads, one row per listed channel that
/// has a value. A slider is off while a breadboard circuit feeds its input, and on the
/// micro:bit while its pin works as an output.
class AnalogInputSection : public BoardSectionContent {
    Q_OBJECT

public:
    AnalogInputSection(VirtualBoardView& view, std::vector<int> channels,
                       QWidget* parent = nullptr);

    /// The channels this layout lists: 0-2 on the micro:bit, 3, 5, 6, 7 on the shield (the
    /// rest are its potentiometers), the board's analog inputs elsewhere.
    static std::vector<int> channelsFor(const VirtualBoardView& view);
    /// A slider position as the whole number written: halves away from zero.
    static int rounded(double position);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    struct Row {
        int channel;
        QLabel* label;
        QSlider* slider;
        QLabel* value;
    };
    const std::vector<Row>& rows() const { return m_rows; }

private:
    void rebuild(const std::vector<int>& shown);

    std::vector<int> m_channels;
    QGridLayout* m_grid;
    std::vector<Row> m_rows;
};

} // namespace tarvik
