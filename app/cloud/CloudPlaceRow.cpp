/*
 * Builds a checkable, flat button for one place and passes texts dropped on it to the callback
 * given at construction. The checked state alone drives the highlight: it selects both the icon's
 * On pixmap and the style sheet's checked rule.
 */
#include "cloud/CloudPlaceRow.h"

#include "shell/SymbolIcon.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>

namespace tarvik {

namespace {

/// The place's symbol, drawn in the highlighted text's colour while the row is chosen: the
/// plain grey symbol would all but vanish on the highlight.
QIcon rowIcon(const QString& symbol, const QPalette& palette) {
    const QSize size(64, 64);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(symbolImage(symbol, size)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(
                       tintedSymbolImage(symbol, size, palette.color(QPalette::HighlightedText))),
                   QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

// The base class is initialised before the members, so the place is still intact when its symbol
// and title are read; only then is it moved into m_place.
CloudPlaceRow::CloudPlaceRow(CloudPlace place, int indent,
                             std::function<bool(const QStringList&)> dropped, QWidget* parent)
    : QPushButton(rowIcon(place.symbol(), QPalette()), place.title(), parent),
      m_place(std::move(place)), m_dropped(std::move(dropped)) {
    setFlat(true);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(static_cast<bool>(m_dropped));
    // The indent is added to the base padding of 8, so an indent of 16 starts the content 24
    // pixels from the left.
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
    // Only the presence of text is checked here; whether these texts are wanted is decided by the
    // callback at the drop.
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
