/*
 * Shows the controller's models, their loading state and the usage limit in a popup, and sends the
 * user's choice back. The constructor builds the fixed widgets once; afterwards signals of the
 * controller and the account run one update method per block, and each rereads the current state
 * instead of taking it from the signal. A click on a model row calls setChosen(), and the check
 * mark moves when the rows are rebuilt. The updates of models, loading and limit end in
 * adjustSize(), because showing or hiding a block changes the height needed.
 */
#include "ai/AISettingsPopover.h"

#include "account/TarvikAccount.h"
#include "ai/AIChatView.h"
#include "ai/AIController.h"
#include "ai/AIRowButton.h"
#include "breadboard/SystemColors.h"
#include "connection/TextStyles.h"
#include "shell/SymbolIcon.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// The progress bar takes whole numbers only, so a fraction is shown in thousandths: 0.4567 becomes
// 457.
constexpr int kBarSteps = 1000;

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Sizes the icon to the line height of the font beside it; the top alignment keeps it at the first
// line when that text wraps.
QLabel* iconLabel(const QString& name, const QFont& font) {
    auto* icon = new QLabel;
    const int side = QFontMetrics(font).height();
    icon->setPixmap(symbolIcon(name).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}

// Changes only the text colour in a copy of the label's own palette, so its other colours stay as
// they were.
void paintOrange(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::orange));
    label->setPalette(palette);
}

// One offered model: a check mark on the model that will answer, its title with the mark of
// the recommended one, and who provides it.
AIRowButton* modelRow(AIController& controller, const AIController::ModelChoice& choice) {
    auto* row = new AIRowButton;
    const bool available = choice.isAvailable();
    // The mark follows chooseModel(), the controller's answer to which model is used, and not a
    // selection kept by the row. A new choice therefore shows only once the rows are built again.
    const bool marked = QString::fromStdString(choice.id) == controller.chooseModel();
    row->setObjectName(QString::fromStdString(choice.id));
    row->setText(QString::fromStdString(choice.title));
    const QString mark =
        marked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    QLabel* icon = iconLabel(mark, TextStyles::callout());
    // The object name tells which mark is shown, as the pixmap itself cannot be asked.
    icon->setObjectName(mark);
    row->add(icon);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    auto* title = TextStyles::label(QString::fromStdString(choice.title), TextStyles::callout());
    title->setWordWrap(false);
    // addLayout() does not make nested widgets transparent to the mouse, so each label in these
    // lines does it for itself.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLine->addWidget(title);
    // A recommended model that is unavailable gets no mark, so the popup does not point to a row
    // that cannot be clicked.
    if (choice.recommended && available) {
        auto* mark = TextStyles::label(QStringLiteral("výchozí"), TextStyles::caption2(), true);
        mark->setObjectName(QStringLiteral("recommended"));
        mark->setWordWrap(false);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        titleLine->addWidget(mark);
    }
    titleLine->addStretch(1);
    lines->addLayout(titleLine);
    // Provider "A" with the note "B" reads "A · B"; without a note the provider stands alone.
    QString description = QString::fromStdString(choice.provider);
    if (choice.note) {
        description += QStringLiteral(" · ") + QString::fromStdString(*choice.note);
    }
    auto* second = TextStyles::label(description, TextStyles::caption2(), true);
    second->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(second);
    row->addLayout(lines, 1);

    row->setEnabled(available);
    if (!available) {
        // The effect fades the whole row, icon and both text lines together, so no child needs a
        // disabled colour of its own.
        auto* faded = new QGraphicsOpacityEffect(row);
        faded->setOpacity(0.5);
        row->setGraphicsEffect(faded);
    }
    // The lambda holds its own copy of the choice, so it does not depend on the controller's list
    // staying unchanged while the row exists. With the controller as context, the connection ends
    // when the controller is destroyed.
    QObject::connect(row, &QAbstractButton::clicked, &controller, [&controller, choice] {
        if (choice.isAvailable()) {
            controller.setChosen(QString::fromStdString(choice.id));
        }
    });
    return row;
}

} // namespace

// The initializers rely on the declaration order in the class: m_models must come before
// m_modelRows, which is installed as its layout. The other widgets start without a parent and get
// one when they are added to a layout below. The controller is held by reference and must outlive
// the popover.
AISettingsPopover::AISettingsPopover(AIController& controller, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_controller(controller),
      m_serverIcon(iconLabel(QString(), TextStyles::callout())),
      m_serverText(TextStyles::label(QString(), TextStyles::callout())), m_models(new QWidget),
      m_modelRows(new QVBoxLayout(m_models)),
      m_loading(TextStyles::label(QStringLiteral("Načítám modely…"), TextStyles::caption(), true)),
      m_error(TextStyles::label(QString(), TextStyles::caption())),
      m_reload(new QPushButton(QStringLiteral("Znovu načíst modely"))), m_spinner(new QProgressBar),
      m_limit(new QWidget), m_bar(new QProgressBar),
      m_usage(TextStyles::label(QString(), TextStyles::caption())),
      m_reset(TextStyles::label(QString(), TextStyles::caption(), true)) {
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    column->addWidget(TextStyles::label(QStringLiteral("AI asistent"), TextStyles::headline()));
    auto* server = new QHBoxLayout;
    server->setSpacing(6);
    server->addWidget(m_serverIcon);
    server->addWidget(m_serverText, 1);
    column->addLayout(server);
    column->addWidget(divider());

    QFont bold = TextStyles::subheadline();
    bold.setBold(true);
    column->addWidget(TextStyles::label(QStringLiteral("Model"), bold));
    m_modelRows->setContentsMargins(0, 0, 0, 0);
    m_modelRows->setSpacing(2);
    column->addWidget(m_models);
    m_loading->setObjectName(QStringLiteral("loading"));
    column->addWidget(m_loading);
    m_error->setObjectName(QStringLiteral("modelError"));
    paintOrange(m_error);
    column->addWidget(m_error);

    auto* reloadRow = new QHBoxLayout;
    reloadRow->setSpacing(6);
    m_reload->setFont(TextStyles::caption());
    reloadRow->addWidget(m_reload);
    // An empty range turns the progress bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(12, 12);
    reloadRow->addWidget(m_spinner);
    reloadRow->addStretch(1);
    column->addLayout(reloadRow);
    column->addWidget(divider());

    // The usage text, bar and reset note share one container, so updateLimit() can show or hide
    // them with a single call.
    auto* limitColumn = new QVBoxLayout(m_limit);
    limitColumn->setContentsMargins(0, 0, 0, 0);
    limitColumn->setSpacing(4);
    m_usage->setObjectName(QStringLiteral("usage"));
    limitColumn->addWidget(m_usage);
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    limitColumn->addWidget(m_bar);
    m_reset->setObjectName(QStringLiteral("reset"));
    limitColumn->addWidget(m_reset);
    column->addWidget(m_limit);

    column->addWidget(TextStyles::label(
        QStringLiteral("Na free tieru může Google dotazy použít ke zlepšení svých služeb – "
                       "neposílej do chatu osobní údaje."),
        TextStyles::caption(), true));

    connect(m_reload, &QPushButton::clicked, &m_controller, &AIController::loadModels);
    // choicesChanged is connected in both loops: the rows are drawn from the list, and the loading
    // text depends on whether the list is empty.
    for (auto changed : {&AIController::choicesChanged, &AIController::chosenChanged}) {
        connect(&m_controller, changed, this, &AISettingsPopover::updateModels);
    }
    for (auto changed : {&AIController::choicesChanged, &AIController::modelErrorChanged,
                         &AIController::loadingModelsChanged}) {
        connect(&m_controller, changed, this, &AISettingsPopover::updateLoading);
    }
    connect(&m_controller, &AIController::limitChanged, this, &AISettingsPopover::updateLimit);
    connect(&m_controller.account(), &TarvikAccount::snapshotChanged, this,
            &AISettingsPopover::updateServer);
    // The signals report only later changes, so the first state is filled in by hand.
    updateServer();
    updateModels();
    updateLoading();
    updateLimit();
}

// The size must be settled before the position is worked out from width(). For an anchor at x 100
// that is 40 wide, the centre is 120 and the left edge would be 120 - 170 = -50; on a screen
// starting at 0 it is moved to 0.
void AISettingsPopover::showBelow(QWidget* anchor) {
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QPoint corner(below.x() - width() / 2, below.y());
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one on a screen
        // narrower than the popup, a case in which std::clamp is undefined.
        corner.setX(
            std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(corner);
    show();
}

// A click outside and a call to hide() both end here, so closed() covers either way of closing.
void AISettingsPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

void AISettingsPopover::updateServer() {
    // Signed out, no request gets through; the mark of a working connection would mislead.
    const bool signedIn = m_controller.account().signedIn();
    const QString symbol =
        signedIn ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("person.crop.circle");
    const int side = QFontMetrics(TextStyles::callout()).height();
    m_serverIcon->setPixmap(symbolIcon(symbol).pixmap(side, side));
    m_serverIcon->setObjectName(symbol);
    m_serverText->setText(
        signedIn ? QStringLiteral("AI běží přes server Tarviku s tvým Tarvik ID")
                 : QStringLiteral("AI potřebuje přihlášení – přihlas se k Tarvik ID (účet je "
                                  "zdarma)."));
}

void AISettingsPopover::updateModels() {
    // A row may be the sender of the change that draws the list again: it goes later.
    while (QLayoutItem* item = m_modelRows->takeAt(0)) {
        // The old row is hidden and detached at once, so it neither shows nor counts as a child
        // beside its replacement while it waits for deletion. takeAt() hands over the layout item,
        // which is deleted by hand. This layout must hold widgets only: widget() is null for a
        // spacer or a nested layout.
        item->widget()->hide();
        item->widget()->setParent(nullptr);
        item->widget()->deleteLater();
        delete item;
    }
    for (const AIController::ModelChoice& choice : m_controller.choices()) {
        m_modelRows->addWidget(modelRow(m_controller, choice));
    }
    m_models->setVisible(!m_controller.choices().empty());
    adjustSize();
}

void AISettingsPopover::updateLoading() {
    const std::optional<QString>& error = m_controller.modelError();
    // The text depends on the empty list and not on loadingModels(): during a reload with models
    // already listed it stays hidden, and only the spinner and the disabled button show the work.
    m_loading->setVisible(m_controller.choices().empty() && !error);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_reload->setEnabled(!m_controller.loadingModels());
    m_spinner->setVisible(m_controller.loadingModels());
    adjustSize();
}

void AISettingsPopover::updateLimit() {
    const std::optional<AIController::Usage>& limit = m_controller.limit();
    m_limit->setVisible(limit.has_value());
    // Without a limit the block is already hidden, and returning here keeps the code below from
    // reading an empty optional.
    if (!limit) {
        adjustSize();
        return;
    }
    // QProgressBar ignores a value below its minimum and would keep the old one, so a negative
    // fraction is raised to 0 first.
    m_bar->setValue(
        static_cast<int>(std::lround(std::max(0.0, limit->usedFraction()) * kBarSteps)));
    m_usage->setText(AIChatView::usageText(limit).value_or(QString()));
    m_reset->setText(AIChatView::resetNote(*limit));
    adjustSize();
}

} // namespace tarvik
