/*
 * Shows the state of a controller in a window and passes the user's input back to it. The
 * controller's signals lead to refresh(), updateSymbol(), updateBoardView() and updateScope(),
 * which read the controller afresh instead of carrying values in the signals. Edits and clicks
 * travel the other way, into its setters and toggle(). The make functions fill the member
 * pointers, so the constructor runs them before the connections and the first refresh. Changes of
 * content end in fitContent(), which lets a shown window grow.
 */
#include "simulation/FakeBraxoView.h"

#include "shell/SymbolIcon.h"
#include "signals/ScopePanel.h"
#include "simulation/FakeBraxoBoardArea.h"
#include "simulation/VirtualBoardView.h"
#include "simulation/FakeBraxoController.h"
#include "simulator/FakePlc.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int margin = 20;
constexpr int spacing = 14;
constexpr int settingsHeight = 150;
constexpr int symbolSize = 28;
constexpr int scopeMinimumHeight = 260;

const QColor onGreen(52, 199, 89);
const QColor errorRed(215, 0, 21);
const QColor warningOrange(230, 120, 0);

// Takes its colour from a palette role, not a fixed colour, so the text follows a change of the
// system's theme.
QLabel* secondaryText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// The colour is set in the label's own palette and stays the same in every theme. The text comes
// later, from refresh().
QLabel* colouredText(const QColor& colour, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

/// The symbol in one colour: its shape filled with `colour`.
QPixmap tinted(const QIcon& icon, const QColor& colour, qreal ratio) {
    QPixmap pixmap = icon.pixmap(QSize(symbolSize, symbolSize), ratio);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of what is already drawn and replaces only its colour, so the fill
    // below takes the shape of the symbol instead of covering the square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

} // namespace

FakeBraxoView::FakeBraxoView(QWidget* parent)
    : QWidget(parent, Qt::Window), m_controller(new FakeBraxoController(this)) {
    setWindowTitle(QStringLiteral("Virtuální Braxo"));
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    layout->addWidget(makeHeader());
    layout->addWidget(makeSettings());
    m_error = colouredText(errorRed, "error", this);
    layout->addWidget(m_error);
    // The stretch factor gives spare height to the board section while it shows. While it is
    // hidden, the stretch at the end of the layout takes that height and keeps the header at the
    // top.
    layout->addWidget(makeBoardSection(), 1);
    m_hint = secondaryText(
        QStringLiteral("Zapni Braxo a v projektu použij Nahrát do PLC na adresu 127.0.0.1 "
                       "(stejný port a heslo). Funguje i s originálním Fenworem."),
        this);
    m_hint->setObjectName(QStringLiteral("hint"));
    layout->addWidget(m_hint);
    layout->addStretch();

    FakeBraxoController& controller = *m_controller;
    // Slots of one signal run in the order they were connected: on plcChanged, refresh() shows or
    // hides the board section before updateBoardView() fills or empties it.
    connect(&controller, &FakeBraxoController::plcChanged, this, &FakeBraxoView::refresh);
    connect(&controller, &FakeBraxoController::plcChanged, this, &FakeBraxoView::updateSymbol);
    connect(&controller, &FakeBraxoController::errorChanged, this, &FakeBraxoView::refresh);
    connect(&controller, &FakeBraxoController::tickChanged, this, &FakeBraxoView::refresh);
    connect(&controller, &FakeBraxoController::plcChanged, this, &FakeBraxoView::updateBoardView);
    connect(&controller, &FakeBraxoController::tickChanged, this, &FakeBraxoView::updateBoardView);
    connect(&controller, &FakeBraxoController::tickChanged, this, &FakeBraxoView::updateScope);
    connect(&controller, &FakeBraxoController::showScopeChanged, this, &FakeBraxoView::refresh);
    connect(&controller, &FakeBraxoController::portChanged, this, &FakeBraxoView::refresh);
    connect(&controller, &FakeBraxoController::passwordChanged, this, &FakeBraxoView::refresh);
    // Listens to clicked, which setChecked() does not emit, so that only the user can switch the
    // board. The refresh() in the handler is needed when switching on fails: the board stays null,
    // and an unchanged error raises no signal that would untick the box.
    connect(m_power, &QCheckBox::clicked, &controller, [this] {
        // Whatever the switch shows afterwards is the board's state, not the click's.
        m_controller->toggle();
        refresh();
    });
    // textEdited reports typing only. The setText() calls in refresh() do not raise it, so the two
    // directions cannot feed each other.
    connect(m_port, &QLineEdit::textEdited, &controller, &FakeBraxoController::setPort);
    connect(m_password, &QLineEdit::textEdited, &controller, &FakeBraxoController::setPassword);
    // toggled also fires for setChecked(), which is why refresh() blocks this box's signals while
    // it sets it.
    connect(m_scopeSwitch, &QCheckBox::toggled, &controller, &FakeBraxoController::setShowScope);
    // Nothing has been signalled yet, so the first state is drawn by hand.
    updateSymbol();
    refresh();
    updateBoardView();
}

QWidget* FakeBraxoView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    m_symbol = new QLabel(header);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Virtuální Braxo"), header);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    title->setFont(font);
    column->addWidget(title);
    m_status = secondaryText(QString(), header);
    m_status->setObjectName(QStringLiteral("status"));
    // secondaryText() turns wrapping on; the status stays on a single line beside the switch.
    m_status->setWordWrap(false);
    column->addWidget(m_status);
    row->addLayout(column);
    row->addStretch();
    m_power = new QCheckBox(header);
    m_power->setObjectName(QStringLiteral("power"));
    m_power->setToolTip(QStringLiteral("Zapnout nebo vypnout virtuální Braxo"));
    row->addWidget(m_power, 0, Qt::AlignTop);
    return header;
}

QWidget* FakeBraxoView::makeSettings() {
    auto* settings = new QFrame(this);
    settings->setFrameShape(QFrame::StyledPanel);
    settings->setFixedHeight(settingsHeight);
    auto* form = new QFormLayout(settings);
    auto* address = new QLabel(QStringLiteral("127.0.0.1"), settings);
    address->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Adresa"), address);
    m_port = new QLineEdit(settings);
    m_port->setObjectName(QStringLiteral("port"));
    form->addRow(QStringLiteral("UDP port"), m_port);
    m_password = new QLineEdit(settings);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Heslo Q7Net"), m_password);
    return settings;
}

QWidget* FakeBraxoView::makeBoardSection() {
    m_boardSection = new QWidget(this);
    auto* column = new QVBoxLayout(m_boardSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    m_lastError = colouredText(warningOrange, "lastError", m_boardSection);
    column->addWidget(m_lastError);
    m_boardArea = new FakeBraxoBoardArea(m_boardSection);
    column->addWidget(m_boardArea, 1);
    m_scopeSwitch = new QCheckBox(QStringLiteral("Osciloskop"), m_boardSection);
    m_scopeSwitch->setObjectName(QStringLiteral("scopeSwitch"));
    column->addWidget(m_scopeSwitch);
    ScopePanel::Source source;
    source.scope = &m_controller->scope();
    source.view = &m_controller->scopeView();
    source.idleText = QStringLiteral("Čeká na program");
    // Asks the controller on each call instead of holding a board, because the board is replaced
    // at every switch-on and is null while off.
    source.digitalOutputs = [controller = m_controller] { return controller->digitalOutputs(); };
    auto* scope = new ScopePanel(std::move(source), m_boardSection);
    scope->setObjectName(QStringLiteral("scopePanel"));
    scope->setMinimumHeight(scopeMinimumHeight);
    m_scopePanel = scope;
    column->addWidget(scope);
    return m_boardSection;
}

// Runs on ticks only, so the panel learns of a started or stopped program at the next tick.
void FakeBraxoView::updateScope() {
    m_scopePanel->setRunning(m_controller->running());
    m_scopePanel->setFrame(m_controller->tick());
}

// Creates the view on the first call with a board and reuses it afterwards. The view reads through
// target(), which finds the current board when asked, so no board pointer is kept here.
void FakeBraxoView::updateBoardView() {
    auto* view = qobject_cast<VirtualBoardView*>(m_boardArea->boardView());
    if (m_controller->plc() == nullptr) {
        m_boardArea->setBoardView(nullptr);
        return;
    }
    // The cast above also gives null when the area holds a widget of another kind, which is then
    // replaced.
    if (view == nullptr) {
        view = new VirtualBoardView(
            m_controller->target(),
            QStringLiteral("Čeká na program – nahraj ho z projektu (Nahrát do PLC)."), true);
        m_boardArea->setBoardView(view);
    }
    view->setFrame(static_cast<int>(m_controller->tick()));
    fitContent();
}

// The minimum is applied first and the screen last, so the screen wins. A hint of 500 x 900 with
// the minimum of 620 x 460 becomes 620 x 900, and on a screen with 1280 x 800 available 620 x 800.
QSize FakeBraxoView::fittingSize() const {
    QSize needed = sizeHint().expandedTo(minimumSize());
    if (const QScreen* shownOn = screen()) {
        needed = needed.boundedTo(shownOn->availableGeometry().size());
    }
    return needed;
}

void FakeBraxoView::fitContent() {
    // A hidden window returns before m_fitted is written, so showEvent() still finds the fit to be
    // done.
    if (!isVisible()) {
        return;
    }
    const QSize needed = fittingSize();
    // refresh() comes here on every tick. Without this check, a window the user has made smaller
    // would spring back within a tick.
    if (needed == m_fitted) {
        return;
    }
    m_fitted = needed;
    // Grows each side on its own and never shrinks: 700 x 500 with a need of 620 x 800 becomes 700
    // x 800. m_fitted also records a smaller need, so a later rise counts as a change again.
    resize(size().expandedTo(needed));
}

void FakeBraxoView::refresh() {
    const FakeBraxoController& controller = *m_controller;
    FakePlc* board = controller.plc();
    const bool on = board != nullptr;
    m_status->setText(controller.statusText());
    {
        const QSignalBlocker blocker(m_power);
        m_power->setChecked(on);
    }
    // Written only when different, because setText() moves the cursor to the end, which would
    // disturb typing in the middle of the text.
    if (m_port->text() != controller.port()) {
        m_port->setText(controller.port());
    }
    if (m_password->text() != controller.password()) {
        m_password->setText(controller.password());
    }
    // The board is made from the port and password at switch-on, so both are locked until it is
    // off.
    m_port->setEnabled(!on);
    m_password->setEnabled(!on);
    m_error->setText(controller.error().value_or(QString()));
    m_error->setVisible(controller.error().has_value());
    // The board is asked only while on, since the pointer is null otherwise.
    const std::optional<std::string> lastError = on ? board->lastError() : std::nullopt;
    m_lastError->setText(QString::fromStdString(lastError.value_or("")));
    m_lastError->setVisible(lastError.has_value());
    m_boardSection->setVisible(on);
    {
        const QSignalBlocker blocker(m_scopeSwitch);
        m_scopeSwitch->setChecked(controller.showScope());
    }
    // The panel lies inside the board section, so it appears only when the board is on and the
    // switch is ticked.
    m_scopePanel->setVisible(controller.showScope());
    m_hint->setVisible(!on);
    // Comes last, because the visibilities set above change the size hint.
    fitContent();
}

void FakeBraxoView::updateSymbol() {
    // The colour is baked into the pixmap, so a new palette needs a new pixmap; changeEvent() sees
    // to that.
    const QColor colour =
        m_controller->plc() != nullptr ? onGreen : palette().color(QPalette::PlaceholderText);
    m_symbol->setPixmap(tinted(symbolIcon(QStringLiteral("cpu")), colour, devicePixelRatioF()));
}

void FakeBraxoView::closeEvent(QCloseEvent* event) {
    // toggle() works both ways, so without this check closing the window while off would switch a
    // board on.
    if (m_controller->plc() != nullptr) {
        m_controller->toggle();
    }
    QWidget::closeEvent(event);
}

void FakeBraxoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitContent();
}

void FakeBraxoView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updateSymbol();
    }
}

} // namespace tarvik
