/*
 * Stacks a bold name over a fixed note in place of a drawn board; the constructor does all the
 * work and nothing changes afterwards.
 */
#include "simulation/PlaceholderBoard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

PlaceholderBoard::PlaceholderBoard(VirtualBoardView& view, const QString& name, QWidget* parent)
    : BoardSectionContent(view, parent), m_name(name) {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(name, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    auto* line = new QLabel(note(), this);
    // The object name lets findChild tell this label from the heading.
    line->setObjectName(QStringLiteral("placeholderNote"));
    layout->addWidget(heading);
    layout->addWidget(line);
}

QString PlaceholderBoard::note() {
    return QStringLiteral("Kreslená deska přijde v další verzi programu.");
}

} // namespace tarvik
