/*
 * Builds the sign-in form and runs its service actions. Edits in the fields and the account's
 * noticeChanged lead to update(), which sets the changing widgets from m_busy, m_error, m_info and
 * the notice. submit(), forgotPassword() and resendVerification() hand run() a piece of work and a
 * success step; run() marks the form busy, waits for the callback and turns its outcome into
 * state. Sign-in goes through TarvikAccount, while the two e-mail requests use its client on the
 * thread pool. Success does not switch the view here: AccountView does that when the snapshot
 * changes.
 */
#include "account/SignInView.h"

#include "account/AccountWebPages.h"
#include "shell/WebPage.h"
#include "account/TarvikAccount.h"
#include "shell/SymbolIcon.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The disabled rule is needed because the first colour would otherwise apply in both states,
    // and a link would look clickable while the form is busy.
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"
                                         "QPushButton:disabled { color: palette(mid); }"));
    return button;
}

QLabel* wrappedText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // These labels show service messages and the typed address. Left to detect the format itself,
    // QLabel could render such text as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// Members are initialised in the order the header declares them, so m_noticeRow and m_form must
// stay declared before the widgets that take them as parent.
SignInView::SignInView(TarvikAccount& account, QWidget* parent)
    : QWidget(parent), m_account(account), m_noticeRow(new QWidget(this)),
      m_notice(new QLabel(m_noticeRow)), m_form(new QWidget(this)), m_email(new QLineEdit(m_form)),
      m_password(new QLineEdit(m_form)), m_errorText(wrappedText(this)),
      m_followUp(linkButton(QString(), this)), m_infoText(wrappedText(this)),
      m_progress(new QProgressBar(this)),
      m_submit(new QPushButton(QStringLiteral("Přihlásit se"), this)),
      m_create(linkButton(QStringLiteral("Vytvořit účet"), this)),
      m_forgot(linkButton(QStringLiteral("Zapomenuté heslo"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Tarvik ID"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* about = wrappedText(this);
    about->setText(QStringLiteral("Účet zdarma odemkne Tarvik Cloud, AI asistenta a obchod s "
                                  "rozšířeními. Projekty můžeš dál ukládat u sebe na počítači."));
    about->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(about);

    auto* noticeLayout = new QHBoxLayout(m_noticeRow);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    auto* noticeIcon = new QLabel(m_noticeRow);
    noticeIcon->setPixmap(symbolIcon(QStringLiteral("exclamationmark.circle")).pixmap(16, 16));
    noticeLayout->addWidget(noticeIcon, 0, Qt::AlignTop);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setStyleSheet(QStringLiteral("color: #d97706;"));
    noticeLayout->addWidget(m_notice, 1);
    layout->addWidget(m_noticeRow);

    auto* form = new QFormLayout(m_form);
    m_email->setObjectName(QStringLiteral("email"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("E-mail"), m_email);
    form->addRow(QStringLiteral("Heslo"), m_password);
    layout->addWidget(m_form);

    m_errorText->setObjectName(QStringLiteral("error"));
    m_errorText->setStyleSheet(QStringLiteral("color: #dc2626;"));
    layout->addWidget(m_errorText);
    m_followUp->setObjectName(QStringLiteral("followUp"));
    layout->addWidget(m_followUp, 0, Qt::AlignHCenter);
    m_infoText->setObjectName(QStringLiteral("info"));
    m_infoText->setForegroundRole(QPalette::PlaceholderText);
    m_infoText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_infoText);

    auto* submitRow = new QHBoxLayout;
    // An empty range makes the bar a busy indicator without a percentage, as the length of a call
    // is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(16, 16);
    submitRow->addWidget(m_progress);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setDefault(true);
    m_submit->setMinimumHeight(32);
    submitRow->addWidget(m_submit, 1);
    layout->addLayout(submitRow);

    auto* links = new QHBoxLayout;
    m_create->setObjectName(QStringLiteral("create"));
    m_forgot->setObjectName(QStringLiteral("forgot"));
    links->addWidget(m_create);
    links->addStretch(1);
    links->addWidget(m_forgot);
    layout->addLayout(links);

    connect(m_email, &QLineEdit::textChanged, this, &SignInView::update);
    connect(m_password, &QLineEdit::textChanged, this, &SignInView::update);
    // Enter in the e-mail field only moves on to the password; Enter there submits.
    connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &SignInView::submit);
    connect(m_submit, &QPushButton::clicked, this, &SignInView::submit);
    connect(m_create, &QPushButton::clicked, this,
            [this] { openRegistration(); });
    connect(m_forgot, &QPushButton::clicked, this, &SignInView::forgotPassword);
    // One button serves two errors, and the choice is made at the click from the current m_error.
    // It must match the label that update() picks for the same code.
    connect(m_followUp, &QPushButton::clicked, this, [this] {
        if (m_error && m_error->code == "email_not_verified") {
            resendVerification();
        } else {
            forgotPassword();
        }
    });
    connect(&m_account, &TarvikAccount::noticeChanged, this, &SignInView::update);
    update();
}

void SignInView::openRegistration() {
    openWebLink(AccountWebPages::registrationPage(), this);
}

// The focus is set on each show, so typing can start in the e-mail field right away.
void SignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_email->setFocus();
}

// Code that changes m_busy, m_error or m_info must call this afterwards, since nothing watches
// those fields. It hides QWidget::update(), so it does not stand for a repaint request.
void SignInView::update() {
    const auto& notice = m_account.notice();
    m_noticeRow->setVisible(notice.has_value());
    m_notice->setText(notice.value_or(QString()));

    m_form->setEnabled(!m_busy);
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error ? QString::fromStdString(m_error->message) : QString());
    // Only these two codes offer a follow-up: "account_locked" shows the button for a new
    // password, while "offline" shows the message alone.
    const bool unverified = m_error && m_error->code == "email_not_verified";
    const bool locked = m_error && m_error->code == "account_locked";
    m_followUp->setVisible(unverified || locked);
    m_followUp->setText(unverified ? QStringLiteral("Poslat ověřovací e-mail znovu")
                                   : QStringLiteral("Nastavit nové heslo"));
    m_infoText->setVisible(m_info.has_value());
    m_infoText->setText(m_info.value_or(QString()));
    m_progress->setVisible(m_busy);
    // The raw fields: an e-mail of spaces is the service's to refuse.
    m_submit->setEnabled(!m_busy && !m_email->text().isEmpty() && !m_password->text().isEmpty());
    m_create->setEnabled(!m_busy);
    m_forgot->setEnabled(!m_busy);
}

// The work must call its callback exactly once on the main thread: until then m_busy stays set and
// the form disabled. Messages of the previous action are cleared first, so an old error cannot
// stand beside a new result.
void SignInView::run(Work work, std::function<void()> success) {
    m_busy = true;
    m_error.reset();
    m_info.reset();
    update();
    // Sign-in reports through the account and not through a context bound to this form, so the
    // form may be gone by then. The success steps capture a bare this and rely on the check below.
    const QPointer<SignInView> self(this);
    work([self, success = std::move(success)](std::exception_ptr failure) {
        if (!self) {
            return;
        }
        if (!failure) {
            // Runs before the form is released, so an m_info set here is shown by the update() at
            // the end. Clearing the password after sign-in also triggers update(), still in the
            // busy state.
            success();
        } else if (const auto error = TarvikAccount::serviceError(failure)) {
            self->m_error = *error;
        } else {
            // An error that did not come from the service gets the code "unknown", which matches
            // no follow-up, so only its text appears.
            self->m_error =
                TarvikIDError(0, "unknown", TarvikAccount::errorMessage(failure).toStdString());
        }
        self->m_busy = false;
        self->update();
    });
}

// The conditions of the submit button are repeated because Enter in the password field arrives
// here even when that button is disabled. The password is cleared only on success; after a refusal
// it stays for correction.
void SignInView::submit() {
    if (m_busy || m_email->text().isEmpty() || m_password->text().isEmpty()) {
        return;
    }
    run(
        [this](auto done) {
            m_account.signIn(m_email->text(), m_password->text(),
                             [done](Outcome<Done> outcome) { done(outcome.error); });
        },
        [this] { m_password->clear(); });
}

void SignInView::forgotPassword() {
    const QString email = m_email->text();
    // Only a missing @ is caught locally: "jan" stops here without a request, while "jan@" is left
    // to the service. As run() is not reached, update() has to be called directly.
    if (!email.contains(u'@')) {
        m_error = TarvikIDError(0, "email_missing",
                                "Napiš do pole E-mail adresu svého účtu a klikni znovu.");
        update();
        return;
    }
    run(
        [this, email](auto done) {
            // The worker gets its own copies of the client and the address, so it touches neither
            // the widgets nor the account from the pool thread. With this form as context, the
            // call is asked to stop when the form is destroyed.
            runInBackground(
                this,
                [client = m_account.client(), email = email.toStdString()](std::stop_token stop) {
                    client.forgotPassword(email, stop);
                },
                [done](Outcome<Done> outcome) { done(outcome.error); });
        },
        [this, email] {
            m_info = QStringLiteral("Pokud k %1 existuje účet, přišel na něj e-mail s odkazem na "
                                    "nové heslo.")
                         .arg(email);
        });
}

// Offered after "email_not_verified", so the address is not checked again here. It is read from
// the field at the click, before run() disables the form.
void SignInView::resendVerification() {
    const QString email = m_email->text();
    run(
        [this, email](auto done) {
            runInBackground(
                this,
                [client = m_account.client(), email = email.toStdString()](std::stop_token stop) {
                    client.resendVerification(email, stop);
                },
                [done](Outcome<Done> outcome) { done(outcome.error); });
        },
        [this] {
            m_info = QStringLiteral("Ověřovací e-mail je na cestě. Potvrď ho a přihlas se znovu. "
                                    "Když ho nemůžeš najít, podívej se do složky Spam nebo "
                                    "Hromadné.");
        });
}

} // namespace tarvik
