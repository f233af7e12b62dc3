/*
 * Shows the extension store as a dialog whose middle area is thrown away and built again whenever
 * the store or the account reports a change. The constructor lays out the fixed parts once and
 * connects those signals to rebuild(), which picks one of four contents from the sign-in state,
 * the error, the items and the loading flag. Each showing also asks the store for a refresh.
 * Uninstalling goes through a separate question box, and the store is called only after a
 * confirmed answer.
 */
#include "addons/StoreSheet.h"

#include "account/TarvikAccount.h"
#include "addons/Extensions.h"
#include "addons/StoreCard.h"
#include "addons/StoreLook.h"
#include "catalog/PlcProfiles.h"
#include "shell/SymbolIcon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr const char* kStoreSymbol = "puzzle.extension";

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The text wraps, and the object name is the same whether the error fills the area or stands below
// the list, so the label can be found by it in both cases.
QLabel* errorText(const QString& message, double scale) {
    QLabel* label = StoreLook::text(message, scale, false, true);
    label->setObjectName(QStringLiteral("storeError"));
    StoreLook::setColor(label, StoreLook::warning());
    return label;
}

} // namespace

StoreSheet::StoreSheet(Extensions& store, QString profile, QWidget* parent)
    : QDialog(parent), m_store(store), m_profile(std::move(profile)) {
    setWindowTitle(QStringLiteral("Rozšíření"));
    setFixedWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(StoreLook::text(QStringLiteral("Rozšíření"), StoreLook::title2, true));
    header->addStretch(1);
    m_spinner = new QProgressBar;
    // An equal minimum and maximum put the bar into its busy state, which shows movement instead
    // of a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedSize(40, 10);
    m_spinner->setTextVisible(false);
    header->addWidget(m_spinner);
    layout->addLayout(header);

    QLabel* intro = StoreLook::text(
        QStringLiteral("Doplňky s dalšími bloky. Nainstalované rozšíření máš u svého účtu: objeví "
                       "se na každém počítači, kde se přihlásíš, a aktualizace Tarviku ho "
                       "neodstraní. Nové verze rozšíření, například opravy chyb, se stahují samy "
                       "a Tarvik ti řekne, co se změnilo."),
        StoreLook::callout, false, true);
    StoreLook::setSecondary(intro);
    layout->addWidget(intro);

    auto* area = new QWidget;
    area->setMinimumHeight(80);
    m_area = new QVBoxLayout(area);
    m_area->setContentsMargins(0, 0, 0, 0);
    m_area->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(area);

    auto* footer = new QHBoxLayout;
    auto* switchColumn = new QVBoxLayout;
    switchColumn->setSpacing(2);
    m_autoUpdate = new QCheckBox(QStringLiteral("Aktualizovat rozšíření automaticky"));
    switchColumn->addWidget(m_autoUpdate);
    QLabel* switchNote = StoreLook::text(
        QStringLiteral("Když to vypneš, nové verze ti nabídneme tady a stáhnou se, až je "
                       "potvrdíš. Bez aktualizace můžou v rozšíření zůstat chyby."),
        StoreLook::caption, false, true);
    StoreLook::setSecondary(switchNote);
    switchColumn->addWidget(switchNote);
    footer->addLayout(switchColumn, 1);
    auto* done = new QPushButton(QStringLiteral("Hotovo"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done, 0, Qt::AlignTop);
    layout->addLayout(footer);

    // clicked comes from the user's click and not from setChecked(), so rebuild() can write the
    // store's value into the box without sending it back to the store.
    connect(m_autoUpdate, &QCheckBox::clicked, this,
            [this](bool checked) { m_store.setAutoUpdate(checked); });
    // The store is held by reference and has to outlive the sheet. The connections themselves end
    // with the sheet, as it is their receiver.
    connect(&m_store, &Extensions::changed, this, &StoreSheet::rebuild);
    connect(&m_store, &Extensions::generationChanged, this, &StoreSheet::rebuild);
    connect(&m_store.account(), &TarvikAccount::snapshotChanged, this, &StoreSheet::rebuild);
    // The signals report later changes only, so the first content is built by a direct call.
    rebuild();
}

// open() returns at once instead of waiting for the sheet to finish. Closing deletes the sheet, so
// a caller that keeps the returned pointer needs a guarded one.
StoreSheet* StoreSheet::present(Extensions& store, const QString& profile, QWidget* window) {
    auto* sheet = new StoreSheet(store, profile, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

// The tests stop at the first failure, so symbolIcon() is asked only about names that passed the
// character check. "a.b" gets that far, while ".a" fails at its leading dot and "a/b" at the
// slash; both end as the store's own symbol.
QString StoreSheet::iconName(const std::optional<std::string>& icon) {
    // The name goes into a path: only a bundled symbol's name, made of letters, digits and
    // dots, is used.
    if (!icon || icon->empty() || icon->front() == '.' ||
        !std::ranges::all_of(*icon,
                             [](char c) {
                                 // The ranges are plain ASCII, so the UTF-8 bytes of an accented
                                 // letter fall outside them and the name is refused.
                                 return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        (c >= '0' && c <= '9') || c == '.';
                             }) ||
        symbolIcon(qt(*icon)).isNull()) {
        return QString::fromUtf8(kStoreSymbol);
    }
    return qt(*icon);
}

// Only the project's profile is brought to its canonical name; the listed names are compared
// exactly as they stand. With "A" and "B" listed and "B" as the canonical name the result is "Pro:
// A, B" and a match. An empty list counts as a mismatch.
QString StoreSheet::profileText(const std::vector<std::string>& profiles, const QString& profile,
                                bool* matches) {
    const std::string canonical = PlcProfiles::shared().canonicalName(profile.toStdString());
    QStringList names;
    bool found = false;
    for (const std::string& name : profiles) {
        names << (name == "Tarvik micro:bit"
                      ? QStringLiteral("BBC micro:bit V2 (profil Tarvik micro:bit)")
                      : qt(name));
        // The raw name is compared, so the longer wording shown for the micro:bit has no influence
        // on the match.
        found = found || name == canonical;
    }
    if (matches != nullptr) {
        *matches = found;
    }
    QString text = QStringLiteral("Pro: ") + names.join(QStringLiteral(", "));
    if (!found) {
        text += QStringLiteral(" – tento projekt má jiný profil");
    }
    return text;
}

// Each rebuild() replaces the cards, so the returned pointer must not be kept past the next change
// of the store or the account.
StoreCard* StoreSheet::card(const std::string& id) const {
    for (StoreCard* card : m_cards) {
        if (card->item().manifest.id == id) {
            return card;
        }
    }
    return nullptr;
}

// The guarded pointer turns null by itself when the closed box is deleted, so nothing has to reset
// it.
QMessageBox* StoreSheet::uninstallQuestion() const {
    return m_question.data();
}

// isVisibleTo() tells whether the bar would show if the sheet did, so the answer is also right
// while the sheet is hidden.
bool StoreSheet::spinning() const {
    return m_spinner->isVisibleTo(this);
}

void StoreSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing fetches the listing anew, then checks for updates without fetching again;
    // nothing follows once the sheet has gone.
    QPointer<StoreSheet> sheet(this);
    m_store.refresh([sheet] {
        if (sheet) {
            sheet->m_store.checkUpdates(false);
        }
    });
}

// The order of the branches decides what wins. A missing sign-in hides everything else; an error
// fills the area only when there are no items, otherwise it goes below the list. While the first
// items are loading, an empty list is shown rather than the text about an empty store.
void StoreSheet::rebuild() {
    m_spinner->setVisible(m_store.loading());
    m_autoUpdate->setChecked(m_store.autoUpdate());
    if (m_shown != nullptr) {
        m_area->removeWidget(m_shown);
        // Deletion waits for the event loop because the call may come from inside the old content,
        // for example from a click on the sign-in button that has not returned yet.
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    // Both point into the old content and must not outlive it. m_error stays null unless a branch
    // below makes a new label.
    m_cards.clear();
    m_error = nullptr;

    const bool signedIn = m_store.account().signedIn();
    if (!signedIn) {
        m_content = Content::signInPrompt;
        m_shown = signInPrompt();
    } else if (m_store.error() && m_store.items().empty()) {
        m_content = Content::error;
        m_error = errorText(*m_store.error(), 1.0);
        m_shown = StoreLook::symbolRow(QStringLiteral("exclamationmark.triangle"), m_error, 16);
    } else if (!m_store.items().empty() || m_store.loading()) {
        m_content = Content::list;
        m_shown = new QWidget;
        auto* column = new QVBoxLayout(m_shown);
        column->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setMaximumHeight(420);
        auto* cards = new QWidget;
        auto* list = new QVBoxLayout(cards);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(10);
        for (const StoreItem& item : m_store.items()) {
            auto* card = new StoreCard(item, m_store, *this);
            m_cards.push_back(card);
            list->addWidget(card);
        }
        // The stretch takes the spare height, so a few cards stay at the top in their own size.
        list->addStretch(1);
        scroll->setWidget(cards);
        column->addWidget(scroll);
        if (m_store.error()) {
            m_error = errorText(*m_store.error(), StoreLook::callout);
            column->addWidget(
                StoreLook::symbolRow(QStringLiteral("exclamationmark.triangle"), m_error, 16));
        }
    } else {
        m_content = Content::empty;
        QLabel* empty = StoreLook::text(QStringLiteral("Obchod je zatím prázdný."));
        StoreLook::setSecondary(empty);
        m_shown = empty;
    }
    m_area->addWidget(m_shown);
}

QWidget* StoreSheet::signInPrompt() {
    auto* prompt = new QWidget;
    auto* layout = new QVBoxLayout(prompt);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(StoreLook::symbolRow(
        QStringLiteral("lock.fill"),
        StoreLook::text(QStringLiteral("Rozšíření jsou pro přihlášené"), StoreLook::headline, true),
        16));
    QLabel* note = StoreLook::text(
        QStringLiteral("Účet Tarvik ID je zdarma. Po přihlášení si tu rozšíření nainstaluješ."),
        1.0, false, true);
    StoreLook::setSecondary(note);
    layout->addWidget(note);
    auto* signIn = new QPushButton(QStringLiteral("Přihlásit se…"));
    // A push button in a dialog is auto-default and would take Enter over from the done button
    // once it has the focus.
    signIn->setAutoDefault(false);
    connect(signIn, &QPushButton::clicked, this, [this] {
        // The action is optional: when none is set, the click does nothing.
        if (m_store.windowActions().openAccountWindow) {
            m_store.windowActions().openAccountWindow();
        }
    });
    layout->addWidget(signIn, 0, Qt::AlignLeft);
    return prompt;
}

// The item is copied and the handler captures only its id, so the question stays valid even if
// rebuild() replaces the cards while it is open.
void StoreSheet::askUninstall(const StoreItem& item) {
    m_confirmUninstall = item;
    const QString title = qt(item.manifest.title);
    auto* question = new QMessageBox(this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    question->setText(QStringLiteral("Odinstalovat ") + title + QStringLiteral("?"));
    question->setInformativeText(
        QStringLiteral("Bloky ") + title +
        QStringLiteral(" zmizí z knihovny na všech tvých počítačích. Projekty, které je používají, "
                       "zůstanou; spustit, nahrát do desky nebo exportovat je půjde zase po nové "
                       "instalaci."));
    // The title is the service's text: shown as it stands, never read as markup (which could
    // also load local files as pictures). The box's own setting leaves the informative label
    // alone, so every label is set.
    question->setTextFormat(Qt::PlainText);
    for (QLabel* label : question->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    QPushButton* remove =
        question->addButton(QStringLiteral("Odinstalovat"), QMessageBox::DestructiveRole);
    question->addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
    const std::string id = item.manifest.id;
    connect(question, &QMessageBox::finished, this, [this, question, remove, id] {
        const bool confirmed = question->clickedButton() == remove;
        // Cleared before the store is called, so whatever the uninstall sets off already finds no
        // confirmation pending. A cancelled question clears it too.
        m_confirmUninstall.reset();
        if (confirmed) {
            m_store.uninstall(id);
        }
    });
    m_question = question;
    question->open();
}

} // namespace tarvik
