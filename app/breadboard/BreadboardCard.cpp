#include "breadboard/BreadboardCard.h"

#include "breadboard/Breadboard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

BreadboardCard::BreadboardCard(VirtualBoardView& view, std::shared_ptr<Breadboard> board,
                               bool braxo, bool zariZez, QWidget* parent)
    : BoardSectionContent(view, parent), m_board(std::move(board)), m_braxo(braxo),
      m_zariZez(zariZez) {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Nepájivé pole"), this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    auto* note = new QLabel(QStringLiteral("Zapojení na nepájivém poli přijde v další verzi "
                                           "programu."),
                            this);
    note->setObjectName(QStringLiteral("placeholderNote"));
    layout->addWidget(heading);
    layout->addWidget(note);
}

} // namespace tarvik
