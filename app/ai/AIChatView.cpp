/*
 * Builds the assistant panel from a header, a conversation and an input area, and keeps it in step
 * with the controller that holds the messages, mode, scope and input. Typing, picking and sending
 * are passed to the controller; its change signals then call the update functions, which read the
 * current state afresh instead of keeping copies. Message rows are the exception: they are matched
 * with the messages by id and reused. A timer runs between the show and hide events to count down
 * a rate-limit wait.
 */
#include "ai/AIChatView.h"

#include "ai/AIPlanCard.h"
#include "ai/AIRequestField.h"
#include "ai/AIRowButton.h"
#include "ai/AISegmentedPicker.h"
#include "ai/AISettingsPopover.h"
#include "ai/GeminiUsage.h"
#include "breadboard/SystemColors.h"
#include "connection/TextStyles.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"
#include "shell/WebPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QToolButton* iconButton(const QString& icon, const QString& tooltip, const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(symbolIcon(icon));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

// Spaces and tabs only: a line break typed into the field is content.
bool blankOfSpaces(const QString& text) {
    // An empty text counts as blank as well, because all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

AIChatView::AIChatView(QvnDocument& document, EditorState& state, QWidget* parent)
    : AIChatView(document, state, state.ai(), parent) {}

// The document, the state and the controller are kept as references and must outlive the view. The
// clock and the link opener start with working defaults, the system time and openWebLink(), and
// can be replaced later.
AIChatView::AIChatView(QvnDocument& document, EditorState& state, AIController& ai, QWidget* parent)
    : QWidget(parent), m_document(document), m_state(state), m_ai(ai),
      m_clock([] { return std::chrono::system_clock::now(); }),
      m_openLink([this](const QUrl& url) { openWebLink(url, this); }), m_tick(new QTimer(this)) {
    setObjectName(QStringLiteral("aiChat"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The three make functions create the widgets that the update functions write to, so all of
    // them must have run before the first update below.
    layout->addWidget(makeHeader());
    layout->addWidget(divider());
    layout->addWidget(makeConversation(), 1);
    layout->addWidget(divider());
    layout->addWidget(makeInputArea());

    connect(&m_ai, &AIController::messagesChanged, this, &AIChatView::updateMessages);
    connect(&m_ai, &AIController::busyChanged, this, &AIChatView::updateProgress);
    // The progress text differs by mode, so a mode change refreshes it as well as the start and
    // end of a request.
    connect(&m_ai, &AIController::modeChanged, this, &AIChatView::updateProgress);
    for (auto changed : {&AIController::modeChanged, &AIController::scopeChanged}) {
        connect(&m_ai, changed, this, &AIChatView::updatePickers);
        connect(&m_ai, changed, this, &AIChatView::updateField);
    }
    connect(&m_ai, &AIController::inputChanged, this, &AIChatView::updateField);
    // In edit mode the placeholder names the current page, so turning to another page has to
    // refresh it.
    connect(&m_state, &EditorState::pageChanged, this, &AIChatView::updateField);
    // These are the signals for what updateButtons() reads. The model signals belong here because
    // the wait is worked out for the chosen model.
    for (auto changed :
         {&AIController::busyChanged, &AIController::modeChanged, &AIController::scopeChanged,
          &AIController::inputChanged, &AIController::choicesChanged, &AIController::chosenChanged,
          &AIController::usageRevisionChanged, &AIController::messagesChanged}) {
        connect(&m_ai, changed, this, &AIChatView::updateButtons);
    }
    for (auto changed : {&AIController::choicesChanged, &AIController::chosenChanged,
                         &AIController::limitChanged, &AIController::usageRevisionChanged}) {
        connect(&m_ai, changed, this, &AIChatView::updateStatus);
    }
    connect(&m_document, &QvnDocument::revisionChanged, this, &AIChatView::updateEmptyState);
    // The wait of a rate limit counts down here; the send and analyse buttons come back with
    // it when it is over.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &AIChatView::updateStatus);
    connect(m_tick, &QTimer::timeout, this, &AIChatView::updateButtons);

    updateMessages();
    updateEmptyState();
    updateProgress();
    updatePickers();
    updateField();
    updateButtons();
    updateStatus();
}

AIChatView::~AIChatView() = default;

QWidget* AIChatView::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    auto* icon = new QLabel;
    // The icon is as tall as a line of the title, so the two stay matched when the font size
    // changes.
    const int side = QFontMetrics(TextStyles::headline()).height();
    icon->setPixmap(symbolIcon(QStringLiteral("sparkles")).pixmap(side, side));
    row->addWidget(icon);
    auto* title = TextStyles::label(QStringLiteral("AI asistent"), TextStyles::headline());
    title->setWordWrap(false);
    row->addWidget(title);
    row->addStretch(1);
    m_clear = iconButton(QStringLiteral("trash"), QStringLiteral("Smazat konverzaci"),
                         QStringLiteral("clear"));
    m_settings = iconButton(QStringLiteral("gearshape"), QStringLiteral("Model a limity"),
                            QStringLiteral("settings"));
    m_close =
        iconButton(QStringLiteral("xmark"), QStringLiteral("Zavřít"), QStringLiteral("close"));
    row->addWidget(m_clear);
    row->addWidget(m_settings);
    row->addWidget(m_close);
    connect(m_clear, &QToolButton::clicked, &m_ai, &AIController::clear);
    // The same button opens and closes the popover, depending on the flag.
    connect(m_settings, &QToolButton::clicked, this, [this] { setShowSettings(!m_showSettings); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_state.setShowAI(false); });
    return header;
}

QWidget* AIChatView::makeConversation() {
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("conversation"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is there from the start keeps the rows at one width, so answers do not
    // wrap anew when the content outgrows the area.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->setBackgroundRole(QPalette::Window);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);

    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(8);
    m_emptyText = TextStyles::label(QString(), TextStyles::callout(), true);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    empty->addWidget(m_emptyText);
    m_analyse =
        makeLinkButton(QStringLiteral("Rozebrat můj projekt – co dělá, co je špatně a co zlepšit"),
                       QStringLiteral("stethoscope"), TextStyles::callout());
    m_analyse->setObjectName(QStringLiteral("analyse"));
    connect(m_analyse, &QAbstractButton::clicked, this, &AIChatView::analyseProject);
    empty->addWidget(m_analyse);
    for (const QString& example : examples()) {
        AIRowButton* button = makeLinkButton(example, QString(), TextStyles::callout());
        // The example is captured by value, as the click comes long after the loop variable is
        // gone.
        connect(button, &QAbstractButton::clicked, this, [this, example] { useExample(example); });
        m_examples.append(button);
        empty->addWidget(button);
    }
    // This widget keeps index 0 of the column even while hidden. updateMessages() relies on that
    // when it inserts row i at 1 + i, which also keeps the progress row and the stretch below the
    // messages.
    m_column->addWidget(m_emptyState);

    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("progress"));
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(6);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    progress->addWidget(spinner);
    m_progressText = TextStyles::label(QString(), TextStyles::callout(), true);
    progress->addWidget(m_progressText, 1);
    m_column->addWidget(m_progress);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    // The range changes when the content gets its new height, so each change gives a scroll that
    // is still pending another try.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &AIChatView::scrollToLastMessage);
    return m_scroll;
}

QWidget* AIChatView::makeInputArea() {
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    // The order of the segments has to match the values of Mode: the picked index is cast straight
    // to it, and updatePickers() casts the mode back to an index.
    m_modePicker = new AISegmentedPicker({QStringLiteral("Nový"), QStringLiteral("Upravit"),
                                          QStringLiteral("Dotaz"), QStringLiteral("Rozbor")});
    m_modePicker->setObjectName(QStringLiteral("mode"));
    m_modePicker->setToolTip(
        QStringLiteral("Nový program · Upravit list · Zeptat se · Pomoct s projektem (rozbor, nic "
                       "nemění)"));
    connect(m_modePicker, &AISegmentedPicker::picked, this,
            [this](int index) { m_ai.setMode(static_cast<Mode>(index)); });
    column->addWidget(m_modePicker);

    // As with the modes, the order of the two segments has to match the values of Scope.
    m_scopePicker =
        new AISegmentedPicker({QStringLiteral("Aktuální list"), QStringLiteral("Celý projekt")});
    m_scopePicker->setObjectName(QStringLiteral("scope"));
    m_scopePicker->setToolTip(QStringLiteral(
        "Aktuální list: AI vidí a mění jen zobrazený list (méně tokenů). Celý projekt: všechny "
        "listy a makra – nový program je nový soubor, úprava může měnit víc listů a vytvářet "
        "makra (víc tokenů)."));
    connect(m_scopePicker, &AISegmentedPicker::picked, this,
            [this](int index) { m_ai.setScope(static_cast<Scope>(index)); });
    column->addWidget(m_scopePicker);

    auto* request = new QHBoxLayout;
    request->setSpacing(6);
    m_field = new AIRequestField;
    // Each edit goes to the controller, whose inputChanged leads back to updateField(). The texts
    // are equal by then, so the field is left alone and the circle ends.
    connect(m_field, &QPlainTextEdit::textChanged, this,
            [this] { m_ai.setInput(m_field->toPlainText()); });
    connect(m_field, &AIRequestField::submitted, this, &AIChatView::send);
    request->addWidget(m_field, 1, Qt::AlignBottom);
    m_send = iconButton(QStringLiteral("paperplane.fill"), QString(), QStringLiteral("send"));
    // A disabled button ignores its shortcut too, so the keys obey the same conditions as a click.
    // On macOS Qt::CTRL stands for the Command key.
    m_send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(m_send, &QToolButton::clicked, this, &AIChatView::send);
    request->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(request);

    m_status = TextStyles::label(QString(), TextStyles::caption2());
    m_status->setObjectName(QStringLiteral("status"));
    // Caps the label at two lines of its font, so a long status cannot push the request field
    // upwards.
    m_status->setMaximumHeight(2 * QFontMetrics(TextStyles::caption2()).lineSpacing());
    column->addWidget(m_status);
    return area;
}

const QStringList& AIChatView::examples() {
    static const QStringList list{
        QStringLiteral("Semafor pro chodce: TL1 přepne na zelenou pro chodce na 5 s"),
        QStringLiteral("Na displeji počítej stisky TL1 od 0 do 99, TL2 vynuluje"),
        QStringLiteral("AI0 zobraz na displeji jako 0–99 %"),
    };
    return list;
}

// No limit gives no text. A budget below 1 is treated as used up before the division, which also
// rules out dividing by zero. With 20 of 100 used in a day the ratio is 0.2 and the text is "dnes
// využito 20 % limitu".
std::optional<QString> AIChatView::usageText(const std::optional<AIController::Usage>& limit) {
    if (!limit) {
        return std::nullopt;
    }
    const bool daily = limit->period == "day";
    const QString exhausted = daily ? QStringLiteral("dnešní limit je vyčerpaný")
                                    : QStringLiteral("měsíční limit je vyčerpaný");
    if (limit->budget < 1) {
        return exhausted;
    }
    const double ratio = static_cast<double>(limit->used) / static_cast<double>(limit->budget);
    if (ratio >= 1) {
        return exhausted;
    }
    const QString period = daily ? QStringLiteral("dnes") : QStringLiteral("tento měsíc");
    if (ratio <= 0) {
        return period + QStringLiteral(" zatím nevyužito");
    }
    // Any use at all shows as at least 1 %: with 1 of 1000 used the ratio times 100 is 0.1, which
    // rounds to 0 and is raised to 1. Zero use has its own text above.
    const long percent = std::max(1L, std::lround(ratio * 100));
    return period + QStringLiteral(" využito ") + QString::number(percent) +
           QStringLiteral(" % limitu");
}

QString AIChatView::resetNote(const AIController::Usage& limit) {
    if (limit.period == "day") {
        return QStringLiteral("Denní limit stačí zhruba na 3 dotazy a obnoví se o půlnoci.");
    }
    const QString resetsOn = QString::fromStdString(limit.resetsOn);
    QList<qlonglong> numbers;
    // Three whole numbers are taken as year, month and day, and the year is left out: a middle
    // field "07" and a last field "01" give "1. 7.", without the leading zeros. With any other
    // count of numbers the text is shown as it came.
    for (const QString& field : resetsOn.split(u'-', Qt::SkipEmptyParts)) {
        bool whole = false;
        const qlonglong number = field.toLongLong(&whole, 10);
        if (whole) {
            numbers.append(number);
        }
    }
    const QString date = numbers.size() == 3 ? QString::number(numbers[2]) + QStringLiteral(". ") +
                                                   QString::number(numbers[1]) + QStringLiteral(".")
                                             : resetsOn;
    return QStringLiteral("Měsíční limit se obnoví ") + date;
}

// The project scope has its own wording for building and editing only; asking and analysing read
// the same in both scopes. The page is used just in the text for editing a single page.
QString AIChatView::placeholder(Scope scope, Mode mode, const QString& page) {
    if (scope == Scope::project && mode == Mode::build) {
        return QStringLiteral("Co má nový projekt dělat…");
    }
    if (scope == Scope::project && mode == Mode::edit) {
        return QStringLiteral("Co v projektu změnit…");
    }
    switch (mode) {
    case Mode::build:
        return QStringLiteral("Co má program dělat…");
    case Mode::edit:
        return QStringLiteral("Co změnit na listu „") + page + QStringLiteral("“…");
    case Mode::help:
        return QStringLiteral("Na co se v projektu podívat (prázdné = rozbor celého projektu)…");
    // Leaving the switch for the return below gives the function a result for every value, even
    // one outside the enum.
    case Mode::ask:
        break;
    }
    return QStringLiteral("Na co se chceš zeptat…");
}

QString AIChatView::progressText(Mode mode) {
    switch (mode) {
    case Mode::ask:
        return QStringLiteral("Přemýšlím…");
    case Mode::help:
        return QStringLiteral("Procházím projekt…");
    case Mode::build:
    case Mode::edit:
        break;
    }
    return QStringLiteral("Navrhuji program a zkouším ho zkompilovat…");
}

// The wait depends on the clock, so the two parts that use it are refreshed at once instead of at
// the next tick.
void AIChatView::setClock(Clock clock) {
    m_clock = std::move(clock);
    updateButtons();
    updateStatus();
}

// No row is made again here; the opener is handed over when updateMessages() makes a row.
void AIChatView::setLinkOpener(AIAnswerView::LinkOpener openLink) {
    m_openLink = std::move(openLink);
}

// The flag is set before the popover is touched. A closed signal that arrives while the popover is
// being hidden calls back with false, finds the flag already false and returns.
void AIChatView::setShowSettings(bool value) {
    if (value == m_showSettings) {
        return;
    }
    m_showSettings = value;
    if (value) {
        // The popover is made at the first opening and then kept; as a child of the view it goes
        // with it.
        if (!m_popover) {
            m_popover = new AISettingsPopover(m_ai, this);
            connect(m_popover, &AISettingsPopover::closed, this,
                    [this] { setShowSettings(false); });
        }
        m_popover->showBelow(m_settings);
    } else if (m_popover) {
        m_popover->hide();
    }
}

// Worked out anew at each call from the chosen model and the clock, so the timer only has to ask
// again to move the countdown. No value means that there is nothing to wait for.
std::optional<std::int64_t> AIChatView::waitSeconds() const {
    return m_ai.usage().summary(m_ai.chooseModel().toStdString(), m_clock()).waitSeconds;
}

// Usage and wait are left out when there is none. A model titled "M" with 20 of 100 used in a day
// and 12 seconds to wait gives "M · dnes využito 20 % limitu · znovu za 12 s".
QString AIChatView::statusText() const {
    QString text = m_ai.modelTitle();
    if (const auto usage = usageText(m_ai.limit())) {
        text += QStringLiteral(" · ") + *usage;
    }
    if (const auto wait = waitSeconds()) {
        text += QStringLiteral(" · znovu za ") + QString::number(*wait) + QStringLiteral(" s");
    }
    return text;
}

// Orange marks a running wait or a used-up limit, and the wait is tested first because it counts
// even when no limit is known. The limit tests follow usageText(): a budget below 1 is caught
// before the division, and use equal to the budget is already orange.
QColor AIChatView::statusColour() const {
    const QColor orange = systemColor(SystemColor::orange);
    const QColor secondary = TextStyles::secondary(*this);
    if (waitSeconds()) {
        return orange;
    }
    const std::optional<AIController::Usage>& limit = m_ai.limit();
    if (!limit) {
        return secondary;
    }
    if (limit->budget < 1) {
        return orange;
    }
    return static_cast<double>(limit->used) / static_cast<double>(limit->budget) < 1 ? secondary
                                                                                     : orange;
}

// The button, the field and analyseProject() all send through here, so the controller gets the
// project and the page as they are at that moment.
void AIChatView::send() {
    m_ai.send(m_document.project(), m_state.page());
}

// An empty request is meaningful in help mode, where it stands for the whole project, so text left
// in the field is cleared. Mode and input must both be set before send(), which takes them from
// the controller.
void AIChatView::analyseProject() {
    if (m_ai.mode() != Mode::help) {
        m_ai.setMode(Mode::help);
    }
    m_ai.setInput(QString());
    send();
}

// Fills the request in without sending it, so the user can still change it. The text reaches the
// field by way of the controller and updateField(), and the focus moves there for typing.
void AIChatView::useExample(const QString& example) {
    if (m_ai.mode() != Mode::build) {
        m_ai.setMode(Mode::build);
    }
    m_ai.setInput(example);
    m_field->setFocus(Qt::OtherFocusReason);
}

QAbstractButton* AIChatView::clearButton() const {
    return m_clear;
}

QAbstractButton* AIChatView::settingsButton() const {
    return m_settings;
}

QAbstractButton* AIChatView::closeButton() const {
    return m_close;
}

QAbstractButton* AIChatView::sendButton() const {
    return m_send;
}

// The pointers are good only until the next updateMessages(), which may delete or replace rows.
QList<QWidget*> AIChatView::messageRows() const {
    QList<QWidget*> rows;
    for (const Row& row : m_rows) {
        rows.append(row.widget);
    }
    return rows;
}

void AIChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The models are loaded only while none are known, but the limit is asked for at every
    // showing, since it may have changed in the meantime.
    if (m_ai.choices().empty()) {
        m_ai.loadModels();
    }
    m_ai.refreshLimit();
    // The first tick comes a second after the start, and the wait shown may be out of date from
    // the time spent hidden, so the status is refreshed right away.
    updateStatus();
    m_tick->start();
}

void AIChatView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_tick->stop();
    // The popover is closed along with the panel whose button it belongs to, and the flag is
    // reset, so the next showing starts without it.
    setShowSettings(false);
    if (m_field->hasFocus()) {
        m_field->clearFocus();
    }
}

// Until this is called planCards() returns no cards, and rows that already exist are not made
// again. The controller is kept as a pointer and must outlive the view.
void AIChatView::setDocuments(DocumentController& documents) {
    m_documents = &documents;
}

// Gives one card or none. The card is made without a parent here, so whoever asks for it has to
// take it over.
std::vector<QWidget*> AIChatView::planCards(const AIController::Message& message) {
    if (!m_documents || !AIPlanCard::hasCard(message)) {
        return {};
    }
    return {new AIPlanCard(message, {m_document, m_state, *m_documents})};
}

// Rows are kept while their message is: a row is made again only when its message changed
// its outcome, so selections and scroll positions survive new answers.
void AIChatView::updateMessages() {
    const std::vector<AIController::Message>& messages = m_ai.messages();
    const std::size_t before = m_rows.size();
    // Counts how many rows from the front still match the messages by id. Rows A, B, C against
    // messages A, B, D keep two: C is removed and D gets a new row. A cleared conversation keeps
    // none.
    std::size_t kept = 0;
    while (kept < m_rows.size() && kept < messages.size() && m_rows[kept].id == messages[kept].id) {
        ++kept;
    }
    while (m_rows.size() > kept) {
        delete m_rows.back().widget;
        m_rows.pop_back();
    }
    const auto cards = [this](const AIController::Message& message) { return planCards(message); };
    for (std::size_t i = 0; i < kept; ++i) {
        if (m_rows[i].insertedPage != messages[i].insertedPage) {
            QWidget* fresh = makeMessageRow(messages[i], m_openLink, cards);
            // replaceWidget() hands the old layout item to the caller, who must delete it. That
            // item is not the widget, which is still alive and is dealt with below.
            delete m_column->replaceWidget(m_rows[i].widget, fresh);
            fresh->show();
            // The change may come from a button of the old row, still in its click.
            m_rows[i].widget->hide();
            m_rows[i].widget->setParent(nullptr);
            m_rows[i].widget->deleteLater();
            m_rows[i] = {messages[i].id, messages[i].insertedPage, fresh};
        }
    }
    for (std::size_t i = kept; i < messages.size(); ++i) {
        QWidget* row = makeMessageRow(messages[i], m_openLink, cards);
        m_column->insertWidget(static_cast<int>(1 + i), row);
        // Shown at once rather than on the next pass, so that the layout counts it.
        row->show();
        m_rows.push_back({messages[i].id, messages[i].insertedPage, row});
    }
    m_emptyState->setVisible(messages.empty());
    // Only a change in the number of rows asks for a scroll, so a row made again in place leaves
    // the reader where they are.
    if (m_rows.size() != before && !m_rows.empty()) {
        m_scrollPending = true;
        // The call waits for the event loop, as the new row has no final position yet. If the
        // layout is still behind by then, the flag stays set and a later range change tries again.
        QTimer::singleShot(0, this, &AIChatView::scrollToLastMessage);
    }
}

// The scroll area sizes its content after the new row is laid out, which may take more than
// one pass of the event loop: the scroll waits for a content tall enough to hold the row.
void AIChatView::scrollToLastMessage() {
    if (!m_scrollPending || m_rows.empty()) {
        return;
    }
    const QWidget* content = m_scroll->widget();
    // Content lower than its layout demands has not been resized yet, so the row's position cannot
    // be relied on.
    if (content->height() < content->layout()->minimumSize().height()) {
        return;
    }
    const QWidget* last = m_rows.back().widget;
    const int bottom = last->y() + last->height() + m_column->contentsMargins().bottom();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Brings the end of the last row to the lower edge of the viewport: a row ending at 900 with a
    // margin of 12 gives 912, and a viewport 500 high leaves a target of 412.
    const int target = bottom - m_scroll->viewport()->height();
    // The bar's range can lag behind the content, and setValue() would cut the target down to the
    // old maximum and stop short.
    if (target > bar->maximum()) {
        return;
    }
    // Cleared once the position is reachable, so later range changes, such as those from resizing
    // the panel, do not pull the reader down again. Content shorter than the viewport gives a
    // negative target, which is raised to the minimum.
    m_scrollPending = false;
    bar->setValue(std::max(target, bar->minimum()));
}

void AIChatView::updateEmptyState() {
    const std::string profile = m_document.project().root()->attribute("PROFILE").value_or("");
    m_emptyText->setText(
        QStringLiteral("Napiš, co má program dělat – asistent zná všechny bloky profilu ") +
        QString::fromStdString(profile) +
        QStringLiteral(", školní Braxo shield a tvoje maturitní úlohy."));
    // A project without modules has nothing to analyse, so the offer is hidden.
    m_analyse->setVisible(!m_document.project().modules().empty());
}

void AIChatView::updateProgress() {
    m_progress->setVisible(m_ai.busy());
    m_progressText->setText(progressText(m_ai.mode()));
}

void AIChatView::updatePickers() {
    m_modePicker->setCurrent(static_cast<int>(m_ai.mode()));
    m_scopePicker->setCurrent(static_cast<int>(m_ai.scope()));
}

void AIChatView::updateField() {
    // Replacing the text loses the cursor position and the undo history, so it happens only when
    // the input was changed from elsewhere, for example by useExample(). The cursor then goes to
    // the end, ready for more typing.
    if (m_field->toPlainText() != m_ai.input()) {
        m_field->setPlainText(m_ai.input());
        m_field->moveCursor(QTextCursor::End);
    }
    m_field->setPlaceholderText(placeholder(m_ai.scope(), m_ai.mode(), m_state.page()));
}

void AIChatView::updateButtons() {
    m_clear->setEnabled(!m_ai.messages().empty());
    const bool waiting = waitSeconds().has_value();
    // Help mode accepts an empty request, the other modes need some text. The analyse button has
    // no such condition because it sets the mode and the input itself.
    const bool nothing = m_ai.mode() != Mode::help && blankOfSpaces(m_ai.input());
    m_send->setEnabled(!m_ai.busy() && !nothing && !waiting);
    m_analyse->setEnabled(!m_ai.busy() && !waiting);
}

// The colour is set together with the text each time, so that orange goes back to the secondary
// colour once the wait is over.
void AIChatView::updateStatus() {
    m_status->setText(statusText());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, statusColour());
    m_status->setPalette(palette);
}

} // namespace tarvik
