/*
 * Keeps a toolbar button in step with the account: the constructor draws the first state, and
 * later snapshotChanged signals lead back to update(). A click is only passed on as
 * accountWindowRequested, so whoever connects to that signal opens the window.
 */
#include "account/AccountToolbarButton.h"

#include "account/TarvikAccount.h"
#include "shell/SymbolIcon.h"

namespace tarvik {

AccountToolbarButton::AccountToolbarButton(TarvikAccount& account, QWidget* parent)
    : QToolButton(parent), m_account(account) {
    setObjectName(QStringLiteral("account"));
    setText(QStringLiteral("Tarvik ID"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, &AccountToolbarButton::accountWindowRequested);
    connect(&m_account, &TarvikAccount::snapshotChanged, this, &AccountToolbarButton::update);
    update();
}

// Hides QWidget::update(), so calling update() on this class refreshes icon and tooltip instead of
// scheduling a repaint.
void AccountToolbarButton::update() {
    const auto& profile = m_account.snapshot().profile;
    setIcon(symbolIcon(profile ? QStringLiteral("person.crop.circle.fill")
                               : QStringLiteral("person.crop.circle")));
    setToolTip(profile ? QStringLiteral("Tarvik ID: ") + QString::fromStdString(profile->email)
                       : QStringLiteral("Přihlásit se k Tarvik ID"));
}

} // namespace tarvik
