#include "cloud/CloudPlaceRow.h"

#include "shell/SymbolIcon.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace tarvik {

CloudPlaceRow::CloudPlaceRow(CloudPlace place, int indent,
                             std::function<bool(const QStringList&)> dropped, QWidget* parent)
    : QPushButton(symbolIcon(place.symbol()), place.title(), parent), m_place(std::move(place)),
      m_dropped(std::move(dropped)) {
    setFlat(true);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(static_cast<bool>(m_dropped));
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 5px 8px 5px %1px; "
                                 "border: none; border-radius: 6px; }"
                                 "QPushButton:checked { background: palette(highlight); "
                                 "color: palette(highlighted-text); }")
                      .arg(8 + indent));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CloudPlaceRow::setChosen(bool chosen) {
    setChecked(chosen);
}

void CloudPlaceRow::dragEnterEvent(QDragEnterEvent* event) {
    if (m_dropped && event->mimeData()->hasText()) {
        event->acceptProposedAction();
    }
}

void CloudPlaceRow::dropEvent(QDropEvent* event) {
    const QStringList texts = event->mimeData()->text().split(u'\n', Qt::SkipEmptyParts);
    if (m_dropped && m_dropped(texts)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace tarvik
