/*
 * Fills a widget edge to edge with one interactive breadboard editor and passes each new snapshot
 * on to it.
 */
#include "breadboard/BreadboardCard.h"

#include "breadboard/BreadboardInteractiveView.h"

#include <QVBoxLayout>

namespace tarvik {

BreadboardCard::BreadboardCard(std::shared_ptr<Breadboard> board,
                               const VirtualBoard::Snapshot& snapshot, bool braxo, bool zariZez,
                               QWidget* parent)
    : QWidget(parent),
      m_editor(new BreadboardInteractiveView(std::move(board), snapshot, braxo, zariZez)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The editor was created without a parent; adding it to the layout makes this card its owner.
    layout->addWidget(m_editor);
}

void BreadboardCard::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_editor->setSnapshot(snapshot);
}

} // namespace tarvik
