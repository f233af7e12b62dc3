/*
 * Builds the signed-in pane once from a profile and keeps its changing parts in step with the
 * account. Name, email and badge are fixed at construction; the error line, the busy indicator and
 * the check button follow the stored error and the account's syncing flag. Clicks go to the
 * account, and both its syncing signal and a failed check lead back to one method that sets those
 * widgets. The account is held by reference and must outlive the view.
 */
#include "account/SignedInView.h"

#include "account/AccountWebPages.h"
#include "account/TarvikAccount.h"
#include "shell/WebPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

SignedInView::SignedInView(const TarvikIDClient::Profile& profile, TarvikAccount& account,
                           QWidget* parent)
    : QWidget(parent), m_account(account), m_errorText(new QLabel(this)),
      m_progress(new QProgressBar(this)), m_check(new QPushButton(QStringLiteral("Ověřit"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    const QString name = QString::fromStdString(profile.displayName);
    auto* badge = new QLabel(badgeText(name), this);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 52 pixel side, which makes the square label a circle; change
    // both together.
    badge->setStyleSheet(
        QStringLiteral("background: palette(highlight); color: white; "
                       "border-radius: 26px; font-weight: bold; font-size: 22px;"));
    header->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameLabel = new QLabel(name, this);
    nameLabel->setObjectName(QStringLiteral("displayName"));
    // Without this QLabel guesses the format, and a name that contains tags would be rendered as
    // rich text.
    nameLabel->setTextFormat(Qt::PlainText);
    QFont nameFont = nameLabel->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.15);
    nameLabel->setFont(nameFont);
    names->addWidget(nameLabel);
    auto* email = new QLabel(QString::fromStdString(profile.email), this);
    email->setObjectName(QStringLiteral("email"));
    email->setTextFormat(Qt::PlainText);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    email->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(email);
    header->addLayout(names);
    header->addStretch(1);
    layout->addLayout(header);

    m_errorText->setObjectName(QStringLiteral("error"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setStyleSheet(QStringLiteral("color: #dc2626;"));
    layout->addWidget(m_errorText);

    auto* buttons = new QHBoxLayout;
    auto* signOut = new QPushButton(QStringLiteral("Odhlásit se"), this);
    signOut->setObjectName(QStringLiteral("signOut"));
    buttons->addWidget(signOut);
    buttons->addStretch(1);
    // A range of 0 to 0 turns the bar into a busy indicator, as a check has no measurable
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(16, 16);
    buttons->addWidget(m_progress);
    m_check->setObjectName(QStringLiteral("check"));
    buttons->addWidget(m_check);
    auto* manage = new QPushButton(QStringLiteral("Spravovat účet"), this);
    manage->setObjectName(QStringLiteral("manage"));
    manage->setDefault(true);
    buttons->addWidget(manage);
    layout->addLayout(buttons);

    connect(signOut, &QPushButton::clicked, this, [this] { m_account.signOut(); });
    connect(m_check, &QPushButton::clicked, this, &SignedInView::check);
    connect(manage, &QPushButton::clicked, this,
            [this] { openWebLink(AccountWebPages::accountPage(), this); });
    connect(&m_account, &TarvikAccount::syncingChanged, this, &SignedInView::update);
    // A check may already be running when the view is built, so the widgets take the current state
    // without waiting for a signal.
    update();
}

// For "eva" this gives "E"; a leading emoji stored as a surrogate pair is taken whole, with length
// 2, where one unit alone would be half a character.
QString SignedInView::badgeText(const QString& displayName) {
    if (displayName.isEmpty()) {
        return {};
    }
    // A character outside the basic plane is two code units.
    const qsizetype length = displayName.front().isHighSurrogate() ? 2 : 1;
    return displayName.left(length).toUpper();
}

// Clears the old error first, so that it does not stand beside a running check. The answer may
// come after the view is gone, hence the guarded pointer. Failures that are not the service's own
// leave the error line empty.
void SignedInView::check() {
    m_error.reset();
    update();
    const QPointer<SignedInView> self(this);
    m_account.refresh([self](Outcome<Done> outcome) {
        if (!self || outcome.ok()) {
            return;
        }
        // A refused session shows as the sign-in view with the account's notice.
        if (const auto error = TarvikAccount::serviceError(outcome.error);
            error && !error->isUnauthorized()) {
            self->m_error = QString::fromStdString(error->message);
            self->update();
        }
    });
}

// Hides QWidget::update: a call through this type sets the widgets and does not just schedule a
// repaint.
void SignedInView::update() {
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_progress->setVisible(m_account.syncing());
    m_check->setEnabled(!m_account.syncing());
}

} // namespace tarvik
