/*
 * Builds one card from a listing item and the store model's state at that moment, then turns
 * clicks into calls on the model or the sheet. The constructor lays out the icon and the text
 * column from top to bottom and ends with the button row, whose content depends on the busy id, a
 * waiting update, the program's version and whether the item is installed. The card does not
 * follow later changes of the model, so it has to be built anew to show them. The click handlers
 * hold guarded pointers and copies instead of reaching back into the card. The lookups at the end
 * find child widgets by their text.
 */
#include "addons/StoreCard.h"

#include "addons/Extensions.h"
#include "addons/StoreLook.h"
#include "addons/StoreSheet.h"
#include "extensions/ExtensionLibrary.h"
#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

StoreCard::StoreCard(const TarvikIDClient::StoreItem& item, Extensions& store, StoreSheet& sheet)
    : m_item(item), m_store(store), m_sheet(sheet) {
    // Refers to the card's own copy of the item, not to the parameter, so it stays valid when the
    // model replaces its listing.
    const StoreManifest& manifest = m_item.manifest;
    setObjectName(QStringLiteral("storeCard:") + qt(manifest.id));
    setFrameShape(QFrame::StyledPanel);
    // Qt style sheets write the namespace separator as two hyphens. Naming the class keeps the
    // border off the child labels, which are frames too and would inherit a rule without a
    // selector.
    setStyleSheet(QStringLiteral("tarvik--StoreCard { border: 1px solid rgba(128, 128, 128, 51); "
                                 "border-radius: 10px; }"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignTop);

    m_iconName = StoreSheet::iconName(manifest.icon);
    auto* icon = new QLabel;
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(symbolIcon(m_iconName).pixmap(26, 26));
    icon->setStyleSheet(QStringLiteral("background: rgba(0, 122, 255, 31); border-radius: 9px;"));
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // The column is attached before it is filled, so widgets added later become children of the
    // card, which then owns them. The stretch of 1 gives it the width the icon leaves.
    layout->addLayout(column, 1);

    // The version of the package on this computer, else the listed one.
    const std::shared_ptr<const ExtensionPackage> local = store.library().package(manifest.id);
    // With 1.2 on this computer and 1.3 in the listing, the title row says 1.2.
    const std::string shownVersion = local ? local->manifest.version : manifest.version;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(StoreLook::text(qt(manifest.title), StoreLook::headline, true));
    QLabel* version =
        StoreLook::text(QStringLiteral("verze ") + qt(shownVersion), StoreLook::caption);
    StoreLook::setSecondary(version);
    titleRow->addWidget(version);
    titleRow->addStretch(1);
    if (m_item.installed) {
        QLabel* installed = StoreLook::text(QStringLiteral("Nainstalováno"), StoreLook::caption);
        StoreLook::setColor(installed, StoreLook::success());
        titleRow->addWidget(
            StoreLook::symbolRow(QStringLiteral("checkmark.circle.fill"), installed, 12));
    }
    column->addLayout(titleRow);

    column->addWidget(StoreLook::text(qt(manifest.summary), StoreLook::callout));
    QLabel* description =
        StoreLook::text(qt(manifest.description), StoreLook::caption, false, true);
    StoreLook::setSecondary(description);
    column->addWidget(description);

    if (!manifest.profiles.empty()) {
        // Set by profileText() along with the text; it decides between the muted colour and the
        // warning colour.
        bool matches = false;
        QLabel* profiles =
            StoreLook::text(StoreSheet::profileText(manifest.profiles, sheet.profile(), &matches),
                            StoreLook::caption, false, true);
        if (matches) {
            StoreLook::setSecondary(profiles);
        } else {
            StoreLook::setColor(profiles, StoreLook::warning());
        }
        column->addWidget(profiles);
    }

    // Changes: the offered version's when one waits, else the listed ones of an installed
    // extension.
    const auto offered = store.available().find(manifest.id);
    std::optional<std::vector<std::string>> changes;
    // An offered version takes precedence over the listed one. An extension that is neither
    // offered nor installed leaves the optional empty, and then, as with an empty list, no
    // disclosure is made.
    if (offered != store.available().end()) {
        changes = offered->second.changes;
    } else if (m_item.installed) {
        changes = manifest.changes;
    }
    if (changes && !changes->empty()) {
        // Has to come from the same manifest as the changes, or the heading would name a version
        // the lines do not belong to.
        const std::string& changesVersion =
            offered != store.available().end() ? offered->second.version : manifest.version;
        m_changesToggle = new QToolButton;
        m_changesToggle->setText(QStringLiteral("Co je nového ve verzi ") + qt(changesVersion));
        m_changesToggle->setCheckable(true);
        m_changesToggle->setArrowType(Qt::RightArrow);
        m_changesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_changesToggle->setAutoRaise(true);
        QStringList lines;
        for (const std::string& change : *changes) {
            lines << QStringLiteral("• ") + qt(change);
        }
        QLabel* list =
            StoreLook::text(lines.join(QLatin1Char('\n')), StoreLook::caption, false, true);
        // Starts hidden to agree with the unchecked toggle and its right arrow; from then on the
        // toggled handler changes both together.
        list->setVisible(false);
        connect(m_changesToggle, &QToolButton::toggled, list, [this, list](bool open) {
            list->setVisible(open);
            m_changesToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        column->addWidget(m_changesToggle);
        column->addWidget(list);
    }

    const auto needs = store.needsApp().find(manifest.id);
    if (needs != store.needsApp().end()) {
        QLabel* note = StoreLook::text(QStringLiteral("Novější verze rozšíření potřebuje Tarvik ") +
                                           qt(needs->second) +
                                           QStringLiteral(". Do té doby zůstává ta, kterou máš."),
                                       StoreLook::caption, false, true);
        StoreLook::setColor(note, StoreLook::warning());
        column->addWidget(note);
    }
    addButtonRow(column);
}

void StoreCard::addButtonRow(QVBoxLayout* column) {
    const StoreManifest& manifest = m_item.manifest;
    const std::string id = manifest.id;
    const bool busy = m_store.busy() == id;
    // True when the running program is older than the listed version's minApp: with 1.2 running
    // and 1.3 required the card shows a note in place of the install button.
    const bool tooOld = !StoreManifest::versionAtLeast(m_store.appVersion(), manifest.minApp);
    column->addSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (busy) {
        auto* spinner = new QProgressBar;
        // An equal minimum and maximum of 0 makes Qt show an endless busy indicator instead of a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setFixedSize(40, 10);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        m_spinning = true;
    }
    // The actions capture this guard and the id by value, because a call on the store can emit
    // changed() and the redraw that follows may replace the card.
    QPointer<Extensions> store(&m_store);
    const auto addButton = [&](const QString& text, bool prominent, auto action) {
        auto* button = new QPushButton(text);
        button->setDefault(false);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then
        // start an install or uninstall.
        button->setAutoDefault(false);
        if (prominent) {
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: palette(highlight); "
                               "color: palette(highlighted-text); border-radius: 5px; "
                               "padding: 3px 10px; }"));
        }
        // Only the card of the busy id has its buttons disabled; the other cards stay usable.
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
    };
    const auto offered = m_store.available().find(id);
    // Independent of the chain below, so an update button can stand beside the example and
    // uninstall buttons.
    if (offered != m_store.available().end()) {
        addButton(QStringLiteral("Aktualizovat na ") + qt(offered->second.version), true,
                  [store, id] {
                      if (!store) {
                          return;
                      }
                      // fetchAndInstall() leaves busy alone, so the click sets it and the callback
                      // clears it. The callback checks the guard again because the store may be
                      // gone by the time the download ends.
                      store->setBusy(id);
                      store->fetchAndInstall(id, true, [store] {
                          if (store) {
                              store->setBusy(std::nullopt);
                          }
                      });
                  });
    }
    // The three cases exclude each other, and the version is tested first: while the program is
    // too old for the listed version, the note takes the place of the other buttons, even for an
    // installed extension.
    if (tooOld) {
        QLabel* needs = StoreLook::text(QStringLiteral("Potřebuje Tarvik ") + qt(manifest.minApp) +
                                            QStringLiteral(" nebo novější."),
                                        StoreLook::caption);
        StoreLook::setColor(needs, StoreLook::warning());
        row->addWidget(needs);
    } else if (m_item.installed) {
        addButton(QStringLiteral("Otevřít ukázku"), false, [store, id] {
            if (store) {
                store->openExample(id);
            }
        });
        QPointer<StoreSheet> sheet(&m_sheet);
        // A copy, so the handler does not depend on the card. Uninstalling goes through the sheet,
        // not straight to the store as the other buttons do.
        const TarvikIDClient::StoreItem item = m_item;
        addButton(QStringLiteral("Odinstalovat"), false, [sheet, item] {
            if (sheet) {
                sheet->askUninstall(item);
            }
        });
    } else {
        addButton(QStringLiteral("Instalovat"), true, [store, id] {
            if (store) {
                store->install(id);
            }
        });
    }
    row->addStretch(1);
    column->addLayout(row);
}

QLabel* StoreCard::label(const QString& text) const {
    for (QLabel* label : findChildren<QLabel*>()) {
        // Visibility is judged relative to the card, so this works before the card itself is on
        // screen, yet skips the collapsed list of changes.
        if (label->text() == text && label->isVisibleTo(this)) {
            return label;
        }
    }
    return nullptr;
}

QLabel* StoreCard::labelStartingWith(const QString& start) const {
    for (QLabel* label : findChildren<QLabel*>()) {
        // Visibility is not tested here, so the collapsed list of changes can be found as well.
        if (label->text().startsWith(start)) {
            return label;
        }
    }
    return nullptr;
}

QPushButton* StoreCard::button(const QString& text) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // The whole text must match, including the version on an update button. Disabled buttons
        // are returned too; the changes' toggle is a QToolButton and is not among the candidates.
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

} // namespace tarvik
