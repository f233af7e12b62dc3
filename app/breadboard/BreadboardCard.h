#pragma once

#include "simulation/BoardSection.h"

#include <memory>

namespace tarvik {

class Breadboard;

/// The breadboard's card at the end of a board row. The circuit is drawn by a later version
/// of the program; until then the card names the breadboard and its layout.
class BreadboardCard : public BoardSectionContent {
    Q_OBJECT

public:
    /// `braxo`: the shield layout is shown; `zariZez`: the ZariZez layout is shown.
    BreadboardCard(VirtualBoardView& view, std::shared_ptr<Breadboard> board, bool braxo,
                   bool zariZez, QWidget* parent = nullptr);

    Breadboard* board() const { return m_board.get(); }
    bool braxo() const { return m_braxo; }
    bool zariZez() const { return m_zariZez; }
    void setSnapshot(const VirtualBoard::Snapshot&) override {}

private:
    std::shared_ptr<Breadboard> m_board;
    bool m_braxo;
    bool m_zariZez;
};

} // namespace tarvik
