/*
 * Fits a breadboard card without margins into the board row and passes each snapshot on to it.
 */
#include "simulation/BreadboardSection.h"

#include "breadboard/BreadboardCard.h"
#include "simulation/VirtualBoardView.h"

#include <QVBoxLayout>

namespace tarvik {

// A view with no snapshot yet starts the card from a default one. The breadboard and both board
// flags are handed over only here.
BreadboardSection::BreadboardSection(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent),
      m_card(new BreadboardCard(view.target().breadboard,
                                view.snapshot().value_or(VirtualBoard::Snapshot{}),
                                view.isShield(), view.isZariZez(), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}

void BreadboardSection::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_card->setSnapshot(snapshot);
}

} // namespace tarvik
