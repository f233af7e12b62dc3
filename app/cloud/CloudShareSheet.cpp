/*
 * Builds the dialog for sharing one project, by inviting members and by a public link. Handlers
 * change the sheet's fields or start an operation, and rebuild() then redraws everything that
 * varies from those fields. Each operation answers through a callback holding a QPointer, since
 * the sheet may be closed and gone by then. m_working is set before inviting and before creating
 * or revoking a link, and it must be cleared before the rebuild() that is to enable the buttons
 * again.
 */
#include "cloud/CloudShareSheet.h"

#include "account/TarvikAccount.h"
#include "cloud/CloudColors.h"
#include "cloud/CloudOperations.h"
#include "shell/SymbolIcon.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The secondary style borrows the palette's placeholder color, so it follows the theme.
QLabel* wrapped(const QString& text, bool secondary = false) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

QLabel* headline(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Creates the lasting widgets once; only the member rows are made anew later. The widgets start
// without a parent and get one when a layout of the dialog takes them in. m_memberRows is built on
// m_memberBox, so the box must be declared before it in the class.
CloudShareSheet::CloudShareSheet(TarvikIDClient::CloudProject project, CloudOperations& operations,
                                 QWidget* parent)
    : QDialog(parent), m_project(std::move(project)), m_operations(operations), m_title(new QLabel),
      m_email(new QLineEdit), m_role(new QComboBox),
      m_invite(new QPushButton(QStringLiteral("Pozvat"))), m_memberBox(new QFrame),
      m_memberRows(new QVBoxLayout(m_memberBox)), m_problemLine(wrapped({})),
      m_linkPart(new QWidget), m_linkText(new QLabel), m_copy(new QPushButton),
      m_noLinkText(wrapped(QStringLiteral(
          "Vytvoří se veřejný odkaz na stránku na webu Tarviku s náhledem projektu a možností "
          "stáhnout si kopii. Upravovat projekt nikdo jiný nemůže a tvé jméno ani e-mail se "
          "nezobrazí."))),
      m_revoke(new QPushButton(QStringLiteral("Zrušit sdílení"))),
      m_create(new QPushButton(QStringLiteral("Vytvořit odkaz"))) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Sdílet"));
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_title->setFont(titleFont);
    // The title holds the project's name, which a label could otherwise take for rich text.
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    column->addWidget(headline(QStringLiteral("Pozvat lidi")));
    column->addWidget(wrapped(QStringLiteral("Pozvaní uvidí projekt v Tarviku v části Sdíleno se "
                                             "mnou. S úpravami ho mohou měnit, změny se "
                                             "synchronizují všem."),
                              true));
    auto* inviteRow = new QHBoxLayout;
    m_email->setPlaceholderText(QStringLiteral("E-mail"));
    // The order matters: index 0 is reading and index 1 editing, and both the handler below and
    // setEdit() count on it. Adding the items selects index 0 before that handler is connected, so
    // m_edit keeps its initial value until the choice changes.
    m_role->addItems({QStringLiteral("Čtení"), QStringLiteral("Úpravy")});
    m_role->setFixedWidth(110);
    inviteRow->addWidget(m_email, 1);
    inviteRow->addWidget(m_role);
    inviteRow->addWidget(m_invite);
    column->addLayout(inviteRow);
    m_memberBox->setObjectName(QStringLiteral("memberBox"));
    m_memberBox->setFrameShape(QFrame::StyledPanel);
    m_memberRows->setContentsMargins(8, 8, 8, 8);
    m_memberRows->setSpacing(4);
    column->addWidget(m_memberBox);
    QPalette warning = m_problemLine->palette();
    warning.setColor(QPalette::WindowText, cloudWarningColor());
    m_problemLine->setPalette(warning);
    column->addWidget(m_problemLine);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    column->addWidget(headline(QStringLiteral("Odkaz")));

    // Everything about an existing link lives inside m_linkPart, so rebuild() can show or hide it
    // as one.
    auto* linkColumn = new QVBoxLayout(m_linkPart);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    linkColumn->setSpacing(12);
    linkColumn->addWidget(wrapped(QStringLiteral(
        "Kdo má odkaz, uvidí projekt na webu Tarviku (náhled prvního listu, seznam listů) a "
        "může si stáhnout kopii. Upravovat ho nemůže a tvé jméno ani e-mail neuvidí.")));
    auto* linkRow = new QHBoxLayout;
    m_linkText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_linkText->setTextFormat(Qt::PlainText);
    m_linkText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_linkText->setMargin(6);
    m_linkText->setAutoFillBackground(true);
    m_linkText->setBackgroundRole(QPalette::AlternateBase);
    linkRow->addWidget(m_linkText, 1);
    linkRow->addWidget(m_copy);
    linkColumn->addLayout(linkRow);
    linkColumn->addWidget(wrapped(QStringLiteral("Odkaz ukazuje vždy aktuální verzi. Po zrušení "
                                                 "sdílení přestane fungovat; nové sdílení "
                                                 "vytvoří jiný odkaz."),
                                  true));
    column->addWidget(m_linkPart);
    column->addWidget(m_noLinkText);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_revoke);
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setAutoDefault(false);
    buttons->addWidget(close);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    // Push buttons in a dialog are auto-default, so one that gets the focus would take over the
    // Enter key. Turning this off leaves m_create as the only default button.
    m_invite->setAutoDefault(false);
    m_copy->setAutoDefault(false);
    m_revoke->setAutoDefault(false);
    m_create->setDefault(true);

    // The same condition stands in rebuild(); the two must stay alike, or the button would change
    // with whichever ran last.
    connect(m_email, &QLineEdit::textChanged, this,
            [this] { m_invite->setEnabled(!m_working && m_email->text().contains(u'@')); });
    // Enter in the address field would otherwise go on to the dialog and press its default button,
    // which creates a public link.
    m_email->installEventFilter(this);
    connect(m_role, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_edit = index == 1; });
    connect(m_invite, &QPushButton::clicked, this, [this] { invite(); });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (const auto shown = link()) {
            copy(*shown);
        }
    });
    connect(m_revoke, &QPushButton::clicked, this, [this] { revokeLink(); });
    connect(m_create, &QPushButton::clicked, this, [this] { createLink(); });
    // Escape closes the sheet, as "Zavřít" does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Gives the title and the copy button their first text and hides whichever link part does not
    // apply.
    rebuild();
}

// Returning true ends the key press here, even when invite() turns the address down, so Enter in
// this field never reaches the default button.
bool CloudShareSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_email && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            invite();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes a fresh record of the project and looks up its link in the listing by id. When the listing
// lacks the project or its link, m_listedLink stays empty and link() falls back to the project's
// own record. Members and the problem text are kept.
void CloudShareSheet::renew(TarvikIDClient::CloudProject project,
                            const std::vector<TarvikIDClient::CloudProject>& listed) {
    m_project = std::move(project);
    m_listedLink.reset();
    for (const auto& record : listed) {
        if (record.id == m_project.id) {
            m_listedLink = record.shareURL;
        }
    }
    rebuild();
}

// The link from the listing, or one just created, goes before the one in the project's record.
std::optional<QString> CloudShareSheet::link() const {
    const auto& chosen = m_listedLink ? m_listedLink : m_project.shareURL;
    return chosen ? std::optional(QString::fromStdString(*chosen)) : std::nullopt;
}

void CloudShareSheet::setEmail(const QString& email) {
    // Emits textChanged when the text differs, which also updates the invite button.
    m_email->setText(email);
}

void CloudShareSheet::setEdit(bool edit) {
    // Goes through the combo box, whose signal sets m_edit, so the box and the field cannot drift
    // apart.
    m_role->setCurrentIndex(edit ? 1 : 0);
}

// Common end of inviting, changing a role and removing. A success brings the complete list, which
// replaces the old one; a failure keeps the list and shows the message. Only an invitation passes
// clearProblem, so a successful role change or removal leaves an earlier problem standing.
void CloudShareSheet::memberAnswer(Outcome<std::vector<Member>> got, bool clearProblem) {
    if (got.ok()) {
        m_members = std::move(*got.value);
        if (clearProblem) {
            m_problem.reset();
        }
    } else {
        m_problem = TarvikAccount::errorMessage(got.error);
    }
    rebuild();
}

void CloudShareSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it appears, but the members are loaded only at the
    // first.
    if (!m_started) {
        m_started = true;
        loadMembers();
    }
}

void CloudShareSheet::loadMembers() {
    QPointer<CloudShareSheet> self(this);
    m_operations.members(m_project.id, [self](Outcome<std::vector<Member>> got) {
        if (!self) {
            return;
        }
        if (got.ok()) {
            self->m_members = std::move(*got.value);
        } else {
            // Only an error reported by the service is shown after loading. Any other failure
            // yields nullopt, which leaves the problem line hidden and the list as it was.
            const auto error = TarvikAccount::serviceError(got.error);
            self->m_problem =
                error ? std::optional(QString::fromStdString(error->message)) : std::nullopt;
        }
        self->rebuild();
    });
}

void CloudShareSheet::invite() {
    // Spaces around a pasted address are cut off before the check and before sending. The check
    // asks only for an "@"; the rest is left to the answer of the operation.
    const QString address = m_email->text().trimmed();
    if (!address.contains(u'@')) {
        return;
    }
    // Set and drawn before the call, so the buttons are disabled while the answer is awaited.
    m_working = true;
    rebuild();
    QPointer<CloudShareSheet> self(this);
    m_operations.addMember(m_project.id, address, m_edit, [self](Outcome<std::vector<Member>> got) {
        if (!self) {
            return;
        }
        // Cleared first, because memberAnswer() ends in rebuild(), which reads it.
        self->m_working = false;
        if (got.ok()) {
            // Only a success empties the field; after a failure the address stays for another try.
            self->m_email->clear();
        }
        self->memberAnswer(std::move(got), true);
    });
}

// A role is changed by adding the same address again with the new role. The row shows the new role
// only once the answer brings the list. The member belongs to the row's own handler, which
// rebuild() deletes, so the callback must not use it.
void CloudShareSheet::setRole(const Member& member, bool edit) {
    QPointer<CloudShareSheet> self(this);
    m_operations.addMember(m_project.id, QString::fromStdString(member.email), edit,
                           [self](Outcome<std::vector<Member>> got) {
                               if (self) {
                                   self->memberAnswer(std::move(got), false);
                               }
                           });
}

// The row stays until the answer arrives with the remaining members. As in setRole(), the callback
// captures only the sheet, not the member.
void CloudShareSheet::remove(const Member& member) {
    QPointer<CloudShareSheet> self(this);
    m_operations.removeMember(m_project.id, QString::fromStdString(member.email),
                              [self](Outcome<std::vector<Member>> got) {
                                  if (self) {
                                      self->memberAnswer(std::move(got), false);
                                  }
                              });
}

void CloudShareSheet::copy(const QString& link) {
    QGuiApplication::clipboard()->setText(link);
    // The button says "Zkopírováno" from here until the link is revoked.
    m_copied = true;
    rebuild();
}

// A new link is stored and put on the clipboard in one go. Without one the sheet only enables its
// buttons again and sets no problem text.
void CloudShareSheet::createLink() {
    m_working = true;
    rebuild();
    QPointer<CloudShareSheet> self(this);
    m_operations.createShareLink(m_project.id, [self](std::optional<QString> created) {
        if (!self) {
            return;
        }
        if (created) {
            // The library's record carries the link from now on.
            self->m_listedLink = created->toStdString();
            // copy() redraws while m_working is still set, so the buttons stay disabled until the
            // rebuild() at the end.
            self->copy(*created);
        }
        self->m_working = false;
        self->rebuild();
    });
}

void CloudShareSheet::revokeLink() {
    m_working = true;
    rebuild();
    QPointer<CloudShareSheet> self(this);
    m_operations.revokeShareLink(m_project.id, [self] {
        if (!self) {
            return;
        }
        self->m_working = false;
        // A later link will be a different one, so its button must offer copying again.
        self->m_copied = false;
        self->rebuild();
    });
}

// Draws the sheet from its fields alone and can run any number of times. Code that changes
// m_members, m_problem, m_working, m_copied or either source of the link has to call it
// afterwards, as nothing else brings them to the screen.
void CloudShareSheet::rebuild() {
    m_title->setText(QStringLiteral("Sdílet „") + QString::fromStdString(m_project.name) +
                     QStringLiteral("“"));
    m_invite->setEnabled(!m_working && m_email->text().contains(u'@'));
    // takeAt() only detaches the item; its widget would stay a visible child of the box, so it is
    // deleted too. Rows are added as widgets only, so item->layout() is null here and deleting it
    // does nothing.
    while (QLayoutItem* item = m_memberRows->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    for (const Member& member : m_members) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("memberRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* symbol = new QLabel;
        symbol->setPixmap(
            symbolIcon(member.active ? QStringLiteral("person.fill") : QStringLiteral("envelope"))
                .pixmap(16, 16));
        symbol->setToolTip(
            member.active ? QStringLiteral("Má Tarvik ID")
                          : QStringLiteral("Zatím nemá Tarvik ID – projekt uvidí po registraci"));
        line->addWidget(symbol);
        auto* email = new QLabel(QString::fromStdString(member.email));
        email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(email, 1);
        auto* role = new QToolButton;
        role->setObjectName(QStringLiteral("memberRole"));
        // Any role other than "edit" is shown as reading.
        role->setText(member.role == "edit" ? QStringLiteral("Úpravy") : QStringLiteral("Čtení"));
        role->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership; the button as parent deletes the menu along with the
        // row.
        auto* menu = new QMenu(role);
        // The handlers hold their own copy of the member, because the next answer replaces
        // m_members and a reference into it would dangle.
        connect(menu->addAction(QStringLiteral("Čtení")), &QAction::triggered, this,
                [this, member] { setRole(member, false); });
        connect(menu->addAction(QStringLiteral("Úpravy")), &QAction::triggered, this,
                [this, member] { setRole(member, true); });
        role->setMenu(menu);
        line->addWidget(role);
        auto* removeButton = new QToolButton;
        removeButton->setObjectName(QStringLiteral("memberRemove"));
        removeButton->setIcon(symbolIcon(QStringLiteral("xmark.circle")));
        removeButton->setAutoRaise(true);
        removeButton->setToolTip(QStringLiteral("Přestat sdílet s ") +
                                 QString::fromStdString(member.email));
        connect(removeButton, &QToolButton::clicked, this, [this, member] { remove(member); });
        line->addWidget(removeButton);
        m_memberRows->addWidget(row);
    }
    // An empty frame would show as a stray box, so it appears only with members in it.
    m_memberBox->setVisible(!m_members.empty());
    m_problemLine->setText(m_problem.value_or(QString()));
    m_problemLine->setVisible(m_problem.has_value());
    // One value decides all that follows, so the sheet shows either the link with the revoke
    // button or the explanation with the create button, never a mix.
    const auto shown = link();
    m_linkPart->setVisible(shown.has_value());
    m_noLinkText->setVisible(!shown);
    m_linkText->setText(shown.value_or(QString()));
    m_copy->setText(m_copied ? QStringLiteral("Zkopírováno") : QStringLiteral("Kopírovat"));
    m_revoke->setVisible(shown.has_value());
    m_revoke->setEnabled(!m_working);
    m_create->setVisible(!shown);
    m_create->setEnabled(!m_working);
}

} // namespace tarvik
