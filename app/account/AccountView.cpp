#include "account/AccountView.h"

#include "account/SignInView.h"
#include "account/SignedInView.h"
#include "account/TarvikAccount.h"

#include <QVBoxLayout>

namespace tarvik {

AccountView::AccountView(TarvikAccount& account, QWidget* parent)
    : QWidget(parent), m_account(account), m_layout(new QVBoxLayout(this)) {
    setWindowTitle(QStringLiteral("Tarvik ID"));
    setFixedWidth(420);
    connect(&m_account, &TarvikAccount::snapshotChanged, this, &AccountView::showState);
    showState();
}

void AccountView::showState() {
    const auto& profile = m_account.snapshot().profile;
    // The form keeps what was typed while the state stays; a new profile gets a new header.
    if (!profile && qobject_cast<SignInView*>(m_current)) {
        return;
    }
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = profile ? static_cast<QWidget*>(new SignedInView(*profile, m_account, this))
                        : new SignInView(m_account, this);
    m_layout->addWidget(m_current);
    m_current->show();
    // Sized to the content shown, at the window's fixed width.
    setFixedHeight(m_layout->sizeHint().height());
}

} // namespace tarvik
