/*
 * Shows the store's update notices as a column of tinted cards. The constructor fills the column
 * once and ties the store's noticesChanged to rebuild, which drops the cards and builds them again
 * from the current notices, so no card is ever updated in place. A click on a card's button only
 * calls the store's dismissNotice; the card goes when the store signals the change.
 */
#include "shell/ExtensionNoticeBar.h"

#include "shell/ExtensionStore.h"
#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QLabel* caption(const QString& text, bool secondary) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setWordWrap(true);
    // By default a label guesses the format, and a change line that looks like HTML would be drawn
    // as markup.
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    return label;
}

} // namespace

ExtensionNoticeBar::ExtensionNoticeBar(ExtensionStore* store, QWidget* parent)
    : QWidget(parent), m_store(store), m_cards(new QVBoxLayout(this)) {
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(1);
    // Without a store nothing is connected, and the rebuild below leaves the bar empty and hidden.
    if (m_store != nullptr) {
        connect(m_store, &ExtensionStore::noticesChanged, this, &ExtensionNoticeBar::rebuild);
    }
    rebuild();
}

void ExtensionNoticeBar::rebuild() {
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* card = item->widget()) {
            // Deferred, because the rebuild can run inside the clicked signal of a button on this
            // very card, which must outlive its own signal.
            card->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and deleting the item does not delete
        // its widget, hence the two separate releases.
        delete item;
    }
    const std::vector<ExtensionNotice> notices =
        m_store != nullptr ? m_store->notices() : std::vector<ExtensionNotice>{};
    setVisible(!notices.empty());
    for (const ExtensionNotice& notice : notices) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("extensionNotice:") + QString::fromStdString(notice.id));
        // A plain child widget paints no background of its own, so the tint set below would not
        // show without this.
        card->setAutoFillBackground(true);
        QPalette palette = card->palette();
        QColor tint = palette.color(QPalette::Highlight);
        tint.setAlphaF(0.1);
        palette.setColor(QPalette::Window, tint);
        card->setPalette(palette);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(3);

        auto* head = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(symbolIcon(QStringLiteral("arrow.down.circle")).pixmap(14, 14));
        head->addWidget(icon);
        auto* title = new QLabel(QString::fromStdString(notice.title + " " + notice.version));
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        head->addWidget(title, 1);
        auto* close = new QToolButton;
        close->setIcon(symbolIcon(QStringLiteral("xmark")));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("Zavřít oznámení"));
        close->setAccessibleName(QStringLiteral("Zavřít"));
        // The notice is captured by value, since the local vector is gone by the time of a click.
        // A card exists only when a store supplied its notice, so m_store is not null here.
        connect(close, &QToolButton::clicked, this,
                [this, notice] { m_store->dismissNotice(notice); });
        head->addWidget(close);
        column->addLayout(head);
        column->addWidget(caption(QStringLiteral("Rozšíření se aktualizovalo."), true));
        for (const std::string& change : notice.changes) {
            column->addWidget(
                caption(QStringLiteral("• ") + QString::fromStdString(change), false));
        }
        m_cards->addWidget(card);
    }
}

} // namespace tarvik
