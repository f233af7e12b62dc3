#pragma once

#include "simulation/BoardSection.h"

#include <vector>

class QGridLayout;
class QLabel;
class QProgressBar;

namespace tarvik {

/// The bars of the analog outputs (of 1023) and of the PWM outputs not shown as digital lamps
/// (of 255).
class AnalogOutputSection : public BoardSectionContent {
    Q_OBJECT

public:
    struct Entry {
        QString label;
        double value;
        int fullScale;

        bool operator==(const Entry&) const = default;
    };
    /// The AO rows, then the PWM rows; empty when the section does not show.
    static std::vector<Entry> entries(const VirtualBoardView& view,
                                      const VirtualBoard::Snapshot& snapshot);
    /// The analog output's row: labelled by its pin, by its name on the shield, else none.
    static std::optional<Entry> analogOutputEntry(const VirtualBoardView& view,
                                                  const VirtualBoard::Snapshot& snapshot, int i);

    explicit AnalogOutputSection(VirtualBoardView& view, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    struct Row {
        QLabel* label;
        QProgressBar* bar;
        QLabel* value;
    };
    const std::vector<Row>& rows() const { return m_rows; }

private:
    void rebuild(const std::vector<Entry>& entries);

    QGridLayout* m_grid;
    std::vector<Row> m_rows;
    std::vector<QString> m_labels;
};

} // namespace tarvik
