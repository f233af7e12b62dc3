/*
 * Builds the card under an answer that carries a plan and runs its one action. The constructor
 * stacks a divider, the summary, the remaining problems and the action line; a click on the button
 * leads to act, which calls AIPlanActions. showActionLine and act test plan, editPage and
 * newProject separately, so both must be changed together or the button would promise something
 * other than what it does. A refusal is put above the button, which stays for another attempt,
 * while success swaps the button for a confirmation and reports to the chat.
 */
#include "ai/AIPlanCard.h"

#include "ai/AIPlanActions.h"
#include "ai/AIPlanText.h"
#include "checking/CheckStyle.h"
#include "connection/TextStyles.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cassert>
#include <exception>

namespace tarvik {

namespace {

constexpr int shownReasons = 6;
constexpr int symbolSize = 14;

QFont captionFont(bool bold = false) {
    QFont font = TextStyles::caption();
    if (bold) {
        font.setWeight(QFont::Bold);
    }
    return font;
}

// The palette is a copy, so the colour takes effect only through setPalette. QLabel draws its text
// in the WindowText role.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

/// A caption line; names in it come from the model, so it shows no markup.
QLabel* captionLine(const QString& text, QWidget* parent, bool bold = false) {
    return TextStyles::label(text, captionFont(bold), false, parent);
}

QLabel* secondaryLine(const QString& text, QWidget* parent) {
    return TextStyles::label(text, captionFont(), true, parent);
}

/// A heading in its colour and the first six items as bullets, 2 px apart.
QWidget* bulletBlock(const QString& heading, const QColor& color, const QStringList& items,
                     QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* title = captionLine(heading, block, true);
    setTextColor(*title, color);
    column->addWidget(title);
    // A shorter list is taken whole: three items give three bullets, nine give the first six.
    for (const QString& item : items.mid(0, shownReasons)) {
        column->addWidget(captionLine(QString::fromUtf8("• ") + item, block));
    }
    return block;
}

} // namespace

// Should a message carry both plans, the page plan wins, since the constructor, showActionLine and
// act all test it first.
bool AIPlanCard::hasCard(const AIController::Message& message) {
    return message.plan || message.projectPlan;
}

AIPlanCard::AIPlanCard(const AIController::Message& message, Window window, QWidget* parent)
    : QWidget(parent), m_message(message), m_window(window), m_layout(new QVBoxLayout(this)) {
    // The check vanishes in builds with NDEBUG, where a message without a plan would reach
    // addProjectSummary and read an empty projectPlan. A caller therefore has to ask hasCard
    // first.
    assert(hasCard(message) && "only a message with a plan has a card");
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(divider);

    if (m_message.plan) {
        addPageSummary();
    } else {
        addProjectSummary();
    }
    if (!m_message.problems.isEmpty()) {
        QWidget* problems = bulletBlock(QString::fromUtf8("Zbývající problémy:"),
                                        CheckStyle::orange, m_message.problems, this);
        problems->setObjectName(QStringLiteral("planProblems"));
        m_layout->addWidget(problems);
    }
    // Comes last so that the action line closes the card; everything above it stays in place when
    // the line is later exchanged.
    showActionLine();
}

void AIPlanCard::addPageSummary() {
    const ProjectPlan& plan = *m_message.plan;
    QLabel* heading = captionLine(AIPlanText::pageHeading(plan), this, true);
    heading->setObjectName(QStringLiteral("planHeading"));
    m_layout->addWidget(heading);
    // A plan without blocks has no summary, and no empty line stands for it.
    if (!plan.blocks.empty()) {
        m_layout->addWidget(secondaryLine(AIPlanText::blockSummary(plan.blocks), this));
    }
}

void AIPlanCard::addProjectSummary() {
    const ProjectPlanSet& plan = *m_message.projectPlan;
    QLabel* heading = captionLine(AIPlanText::projectHeading(plan), this, true);
    heading->setObjectName(QStringLiteral("planHeading"));
    m_layout->addWidget(heading);
    // A page without blocks still gets its line here, because the line also carries the page's
    // name.
    for (const ProjectPlanSet::Page& page : plan.pages) {
        m_layout->addWidget(secondaryLine(AIPlanText::pageLine(page), this));
    }
    // A missing macro list is treated as an empty one. value_or returns a vector of its own, which
    // the loop keeps alive until it ends, so the references into it stay valid.
    for (const ProjectPlanSet::Macro& macro :
         plan.macros.value_or(std::vector<ProjectPlanSet::Macro>{})) {
        m_layout->addWidget(secondaryLine(AIPlanText::macroLine(macro), this));
    }
    // Orange sets the pages that applying the plan would remove apart from those it makes; without
    // any there is no line.
    if (const auto removed = AIPlanText::removeLine(plan)) {
        QLabel* line = captionLine(*removed, this);
        setTextColor(*line, CheckStyle::orange);
        m_layout->addWidget(line);
    }
}

void AIPlanCard::showActionLine() {
    // insertedPage is set by act on success, but it may also come with the message. A card made
    // again for a plan already used thus starts with the confirmation and offers no button.
    if (m_message.insertedPage) {
        m_actionLine = new QWidget(this);
        m_actionLine->setObjectName(QStringLiteral("planConfirmation"));
        auto* row = new QHBoxLayout(m_actionLine);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* symbol = new QLabel(m_actionLine);
        symbol->setPixmap(
            symbolIcon(QStringLiteral("checkmark.circle.fill")).pixmap(symbolSize, symbolSize));
        row->addWidget(symbol);
        // For a page plan insertedPage holds just the caption and is put into a sentence here. For
        // a project plan it already is the whole sentence from AIPlanText and is shown unchanged.
        QLabel* text =
            captionLine(m_message.plan ? AIPlanText::insertedOnPage(*m_message.insertedPage)
                                       : *m_message.insertedPage,
                        m_actionLine);
        text->setObjectName(QStringLiteral("planConfirmationText"));
        setTextColor(*text, CheckStyle::green);
        row->addWidget(text, 1);
        m_layout->addWidget(m_actionLine);
        return;
    }

    QString title;
    QString symbol;
    // Stays empty for a plain insert, for which Qt then shows no tooltip.
    QString tip;
    if (m_message.plan && m_message.editPage) {
        // An "&" in the page name would otherwise mark a shortcut letter.
        QString page = *m_message.editPage;
        // replace changes the string in place, so it works on a copy: page "A&B" gives the label
        // text "A&&B", drawn as "A&B", while act still looks for the page as "A&B".
        title = QString::fromUtf8("Nahradit list „") +
                page.replace(QLatin1Char('&'), QStringLiteral("&&")) + QString::fromUtf8("“");
        symbol = QStringLiteral("arrow.triangle.2.circlepath");
        tip = QString::fromUtf8("Bloky listu se nahradí novým návrhem; Ctrl+Z vrátí původní stav");
    } else if (m_message.plan) {
        title = QString::fromUtf8("Vložit jako nový list");
        symbol = QStringLiteral("plus.square.on.square");
    } else if (m_message.newProject) {
        title = QString::fromUtf8("Otevřít jako nový projekt");
        symbol = QStringLiteral("doc.badge.plus");
        tip = QString::fromUtf8(
            "Otevře nové okno s novým souborem; tento projekt zůstane beze změny");
    } else {
        title = QString::fromUtf8("Použít na projekt");
        symbol = QStringLiteral("arrow.triangle.2.circlepath");
        tip = QString::fromUtf8("Změní jen listy a makra z návrhu; Ctrl+Z vrátí původní stav");
    }
    auto* button = new QPushButton(symbolIcon(symbol), title, this);
    button->setObjectName(QStringLiteral("planAction"));
    button->setFont(captionFont());
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setToolTip(tip);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(button, &QPushButton::clicked, this, &AIPlanCard::act);
    // Holds the button or, later, the confirmation; showRefusal needs it to be in the layout to
    // find its place.
    m_actionLine = button;
    m_layout->addWidget(button, 0, Qt::AlignLeft);
}

void AIPlanCard::showRefusal(const QStringList& reasons) {
    // Deleting the old block also takes it out of the layout, so repeated attempts show one
    // refusal at a time. On the first refusal the pointer is null and delete does nothing.
    delete m_refusal;
    m_refusal = bulletBlock(QString::fromUtf8("Návrh nejde použít – projekt zůstal beze změny:"),
                            CheckStyle::red, reasons, this);
    m_refusal->setObjectName(QStringLiteral("planRefusal"));
    // Inserting at the index of the button pushes it down by one: with the button at 3, the
    // refusal takes 3 and the button moves to 4.
    m_layout->insertWidget(m_layout->indexOf(m_actionLine), m_refusal);
}

void AIPlanCard::act() {
    AIPlanOutcome outcome;
    if (m_message.plan) {
        outcome = m_message.editPage
                      ? AIPlanActions::replacePage(*m_message.plan, *m_message.editPage,
                                                   m_window.document)
                      : AIPlanActions::insertPlan(*m_message.plan, m_window.document);
    } else if (!m_message.newProject) {
        outcome = AIPlanActions::applyProjectPlan(*m_message.projectPlan, m_window.document);
    } else {
        // A failure to open the new project is reported as an error message in the chat. The early
        // return leaves the card as it was, so the button can be used again.
        try {
            outcome = AIPlanActions::openAsNewProject(
                *m_message.projectPlan, m_window.document.project(), m_window.documents);
        } catch (const std::exception& error) {
            m_window.state.ai().append(AIController::Message::make(
                AIController::Message::Role::error,
                QString::fromUtf8("Nový projekt se nepodařilo otevřít: ") +
                    QString::fromUtf8(error.what())));
            return;
        }
    }
    // Refusals mean that nothing was applied, so neither the message nor the button changes.
    if (!outcome.refusals.isEmpty()) {
        showRefusal(outcome.refusals);
        return;
    }
    delete m_refusal;
    // Cleared so that nothing uses or deletes the old block a second time.
    m_refusal = nullptr;
    // Must be set before showActionLine runs, which would otherwise build a new button instead of
    // the confirmation.
    m_message.insertedPage = outcome.recorded;
    // The button goes only once this handler is done with it.
    m_actionLine->hide();
    // The button is the sender of the signal being handled, so its deletion waits for the event
    // loop. Hiding it first keeps it from showing next to the confirmation in the meantime.
    m_actionLine->deleteLater();
    m_actionLine = nullptr;
    showActionLine();
    // Unset after opening a new project, or when a project plan built nothing but macros; the
    // editor then keeps its current page.
    if (outcome.page) {
        m_window.state.setPage(*outcome.page);
    }
    // Last: the chat may redraw its cards when a message changes.
    m_window.state.ai().markInserted(m_message.id, outcome.recorded);
}

} // namespace tarvik
