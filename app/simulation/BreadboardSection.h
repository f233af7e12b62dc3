#pragma once

#include "simulation/BoardSection.h"

namespace tarvik {

class BreadboardCard;

/// The last section of the board row: the breadboard card over the view's breadboard, drawn
/// with the pins of each new snapshot.
class BreadboardSection : public BoardSectionContent {
    Q_OBJECT

public:
    explicit BreadboardSection(VirtualBoardView& view, QWidget* parent = nullptr);

    BreadboardCard* card() const { return m_card; }
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

private:
    BreadboardCard* m_card;
};

} // namespace tarvik
