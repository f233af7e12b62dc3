/*
 * Builds the oscilloscope's widgets and keeps them in step with ScopeLogic and ScopeState, where
 * the settings live. A control writes to one of these, their change signals lead to
 * scheduleRefresh(), and refresh() reads everything back in one pass. The host supplies frames
 * through simulationFrame(), or through setRunning() and setFrame(). Showing and hiding the panel
 * switches the capture's active flag. Because refresh() touches nearly every widget, all of them
 * must be built before its first call.
 */
#include "signals/ScopePanel.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/EditorState.h"
#include "shell/NameOrder.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"
#include "signals/MenuText.h"
#include "signals/ScopeScreen.h"
#include "signals/ScopeState.h"
#include "signals/Stepper.h"
#include "simulator/Simulator.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Both are in divisions: from 0 a trace can be moved eight steps of 0.5 either way.
constexpr double offsetStep = 0.5;
constexpr double offsetLimit = 4;

QFont sized(const QWidget& widget, double points, bool bold = false, bool fixed = false) {
    QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : widget.font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Plain text stops QLabel from reading a name that contains markup as rich text. The label has no
// parent yet; the layout that takes it in provides one.
QLabel* text(const QString& content, const QFont& font) {
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Sets both text roles, so it suits labels and buttons, and starts from the widget's own palette
// to leave its other colours alone.
void colour(QWidget& widget, const QColor& value) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, value);
    palette.setColor(QPalette::ButtonText, value);
    widget.setPalette(palette);
}

// A palette role rather than a fixed colour lets the muted text follow the system theme.
QLabel* title(const QString& content, QWidget& owner) {
    QLabel* label = text(content, sized(owner, 10, true));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The symbol doubles as the object name, by which the button can be found among the panel's
// children.
QToolButton* symbolButton(const QString& symbol, const QString& help = {}) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setObjectName(symbol);
    return button;
}

// Created without a parent, so the result has to be passed to addLayout() of another layout, which
// takes ownership.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString scaleText(double scale) {
    return ScopeLogic::numberText(scale) + QStringLiteral("/díl");
}

} // namespace

// Builds the screen with its readouts on the left and the scrolling controls on the right, then
// connects the change signals and fills everything in once.
ScopePanel::ScopePanel(Source source, QWidget* parent)
    : QWidget(parent), m_logic(std::move(source)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* screenColumn = new QVBoxLayout;
    screenColumn->setSpacing(0);
    m_screen = new ScopeScreen(m_logic);
    m_status = text({}, sized(*this, 10, true, true));
    m_status->setObjectName(QStringLiteral("status"));
    // The status label lies on top of the screen, outside any layout. Nothing resizes it
    // automatically, which is why refresh() calls adjustSize() after changing its text.
    m_status->setParent(m_screen);
    m_status->setContentsMargins(6, 6, 6, 6);
    m_status->move(0, 0);
    screenColumn->addWidget(m_screen, 1);
    auto* readouts = new QWidget;
    // Without this a plain child widget would not paint the dark window colour set below.
    readouts->setAutoFillBackground(true);
    QPalette dark = readouts->palette();
    dark.setColor(QPalette::Window, ScopeLogic::background());
    readouts->setPalette(dark);
    auto* lines = new QVBoxLayout(readouts);
    lines->setContentsMargins(8, 5, 8, 5);
    lines->setSpacing(2);
    // A readout line is created for every channel up front; refresh() hides those whose channel
    // has no source.
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        QLabel* line = text({}, sized(*this, 10, false, true));
        line->setObjectName(QStringLiteral("readout%1").arg(c + 1));
        colour(*line, ScopeLogic::traceColours()[c]);
        lines->addWidget(line);
        m_channels[c].readout = line;
    }
    screenColumn->addWidget(readouts);
    layout->addLayout(screenColumn, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setFixedWidth(250);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is always there keeps the width left for the controls constant.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildControls());
    layout->addWidget(scroll);

    ScopeState& view = m_logic.view();
    // Each of these signals leads to a redraw. shownStart and triggered are plain members without
    // a signal: windowStart() writes them during the refresh itself.
    for (auto changed :
         {&ScopeState::runningChanged, &ScopeState::singleChanged, &ScopeState::modeChanged,
          &ScopeState::timeIndexChanged, &ScopeState::triggerChannelChanged,
          &ScopeState::edgeChanged, &ScopeState::levelChanged, &ScopeState::scaleChanged,
          &ScopeState::offsetChanged}) {
        connect(&view, changed, this, &ScopePanel::scheduleRefresh);
    }
    connect(&m_logic, &ScopeLogic::revisionChanged, this, &ScopePanel::scheduleRefresh);
    refresh();
}

// The values follow the field order of ScopeLogic::Source. The capture and the view settings
// belong to the editor state and the project to the document, so both must outlive the panel.
// Until simulationFrame() first runs, the panel counts as idle and its outputs function returns
// none.
ScopePanel* ScopePanel::simulation(EditorState& state, QvnDocument& document, QWidget* parent) {
    return new ScopePanel({&state.scope(), &state.scopeView(), 0, false,
                           QStringLiteral("Spusť simulaci (▶)"), &document.project(),
                           [] { return std::optional<ScopeLogic::DigitalOutputs>(); }},
                          parent);
}

// Creates the controls from top to bottom and connects them, but leaves their values to
// updateControls(). The returned widget has no parent; the scroll area takes ownership of it.
QWidget* ScopePanel::buildControls() {
    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* buttons = row(6);
    m_run = new QPushButton;
    m_run->setObjectName(QStringLiteral("run"));
    // The text switches between RUN and STOP, and the fixed width keeps the buttons beside it from
    // shifting.
    m_run->setFixedWidth(52);
    m_run->setFont(sized(*this, 10, true));
    connect(m_run, &QPushButton::clicked, &m_logic, &ScopeLogic::toggleRun);
    buttons->addWidget(m_run);
    auto* single = new QPushButton(QStringLiteral("SINGLE"));
    single->setObjectName(QStringLiteral("single"));
    single->setFont(sized(*this, 10, true));
    connect(single, &QPushButton::clicked, &m_logic, &ScopeLogic::armSingle);
    buttons->addWidget(single);
    auto* trash = symbolButton(QStringLiteral("trash"), QStringLiteral("Smazat záznam"));
    connect(trash, &QToolButton::clicked, &m_logic, &ScopeLogic::clearCapture);
    buttons->addWidget(trash);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* timeBase = new QVBoxLayout;
    timeBase->setSpacing(4);
    timeBase->addWidget(title(QStringLiteral("Časová základna"), *this));
    auto* steps = row(6);
    auto* shorter = symbolButton(QStringLiteral("minus.magnifyingglass"));
    connect(shorter, &QToolButton::clicked, &m_logic, &ScopeLogic::shorterTimeBase);
    steps->addWidget(shorter);
    m_timeBase = text({}, sized(*this, 11, false, true));
    // The minimum width keeps the button on the right in place while the text changes length.
    m_timeBase->setMinimumWidth(90);
    m_timeBase->setAlignment(Qt::AlignCenter);
    steps->addWidget(m_timeBase);
    auto* longer = symbolButton(QStringLiteral("plus.magnifyingglass"));
    connect(longer, &QToolButton::clicked, &m_logic, &ScopeLogic::longerTimeBase);
    steps->addWidget(longer);
    steps->addStretch(1);
    timeBase->addLayout(steps);
    column->addLayout(timeBase);

    auto* trigger = new QVBoxLayout;
    trigger->setSpacing(4);
    trigger->addWidget(title(QStringLiteral("Trigger"), *this));
    auto* modes = row(0);
    // The group is exclusive, so one mode is checked at a time. The button IDs are the enum
    // values: the click handler casts the ID back to a mode, and updateControls() looks the button
    // up by it. A mode missing from allModes would make that lookup return null.
    m_mode = new QButtonGroup(this);
    for (const ScopeState::Mode mode : ScopeState::allModes) {
        auto* segment = new QToolButton;
        segment->setText(ScopeState::modeText(mode));
        segment->setCheckable(true);
        m_mode->addButton(segment, int(mode));
        modes->addWidget(segment);
    }
    // idClicked reports clicks only, so setChecked() in updateControls() does not write the mode
    // back.
    connect(m_mode, &QButtonGroup::idClicked, this,
            [this](int id) { m_logic.view().setMode(ScopeState::Mode(id)); });
    modes->addStretch(1);
    trigger->addLayout(modes);
    auto* channelRow = row(6);
    m_triggerChannel = new QComboBox;
    m_triggerChannel->setObjectName(QStringLiteral("triggerChannel"));
    m_triggerChannel->setFixedWidth(72);
    // The position in the list is the channel number, which both the handler below and
    // updateControls() rely on.
    for (int c = 0; c < int(ScopeCapture::channelCount); ++c) {
        m_triggerChannel->addItem(QStringLiteral("CH%1").arg(c + 1));
    }
    // activated fires only when the user picks an item, not when the index is set from code.
    connect(m_triggerChannel, &QComboBox::activated, this,
            [this](int index) { m_logic.view().setTriggerChannel(index); });
    channelRow->addWidget(m_triggerChannel);
    auto* edges = new QWidget;
    edges->setFixedWidth(80);
    auto* edgeRow = new QHBoxLayout(edges);
    edgeRow->setContentsMargins(0, 0, 0, 0);
    edgeRow->setSpacing(0);
    // Works like the mode group: the enum value is the button ID in both directions, so each edge
    // needs its button here.
    m_edge = new QButtonGroup(this);
    for (const auto& [edge, symbol] :
         {std::pair{ScopeCapture::Edge::rising, QStringLiteral("arrow.up.right")},
          std::pair{ScopeCapture::Edge::falling, QStringLiteral("arrow.down.right")}}) {
        auto* segment = symbolButton(symbol);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_edge->addButton(segment, int(edge));
        edgeRow->addWidget(segment);
    }
    connect(m_edge, &QButtonGroup::idClicked, this,
            [this](int id) { m_logic.view().setEdge(ScopeCapture::Edge(id)); });
    channelRow->addWidget(edges);
    channelRow->addStretch(1);
    trigger->addLayout(channelRow);
    auto* levelRow = row(6);
    levelRow->addWidget(text(QStringLiteral("Úroveň"), sized(*this, 10)));
    m_level = new QLineEdit;
    m_level->setObjectName(QStringLiteral("level"));
    m_level->setFixedWidth(70);
    // The level is read on Return or when the field loses focus, so half-typed numbers never reach
    // the trigger.
    connect(m_level, &QLineEdit::editingFinished, this, &ScopePanel::readLevel);
    levelRow->addWidget(m_level);
    levelRow->addStretch(1);
    trigger->addLayout(levelRow);
    column->addLayout(trigger);

    for (int c = 0; c < int(ScopeCapture::channelCount); ++c) {
        column->addWidget(buildChannel(c));
    }

    QLabel* note = text(QStringLiteral("Vzorkuje se každý cyklus simulace (simulovaný čas), takže "
                                       "uvidíš i jednocyklové pulzy."),
                        sized(*this, 9));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
    column->addStretch(1);
    return controls;
}

// Creates one channel's row and stores in m_channels the widgets that updateControls() needs
// later. The readout of the same entry has already been set by the constructor.
QWidget* ScopePanel::buildChannel(int channel) {
    Channel& parts = m_channels[std::size_t(channel)];
    auto* block = new QWidget;
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);

    auto* head = row(6);
    auto* dot = new QLabel;
    // With a radius of 4 the 9-pixel square looks like a round dot.
    dot->setFixedSize(9, 9);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                           .arg(ScopeLogic::traceColours()[std::size_t(channel)].name()));
    head->addWidget(dot);
    head->addWidget(text(QStringLiteral("CH%1").arg(channel + 1), sized(*this, 10, true)));
    parts.menu = new QToolButton;
    parts.menu->setObjectName(QStringLiteral("source%1").arg(channel + 1));
    parts.menu->setAutoRaise(true);
    parts.menu->setPopupMode(QToolButton::InstantPopup);
    parts.menu->setFont(sized(*this, 10));
    auto* menu = new QMenu(parts.menu);
    // The menu is filled just before it opens, so it lists the project's blocks under their
    // present names.
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, channel] { fillSourceMenu(*menu, channel); });
    parts.menu->setMenu(menu);
    head->addWidget(parts.menu);
    head->addStretch(1);
    lines->addLayout(head);

    // Scale, offset and the automatic button share one widget, so a single setVisible() hides them
    // all while the channel is off.
    parts.controls = new QWidget;
    auto* settings = new QHBoxLayout(parts.controls);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(4);
    parts.scale = new QComboBox;
    parts.scale->setFixedWidth(92);
    // The scale comes from the item's data and not from its position, because updateControls() may
    // put an extra item in front of the standard steps.
    connect(parts.scale, &QComboBox::activated, this, [this, channel](int index) {
        m_logic.view().setScale(channel,
                                m_channels[std::size_t(channel)].scale->itemData(index).toDouble());
    });
    settings->addWidget(parts.scale);
    parts.offset = new Stepper;
    parts.offset->setToolTip(QStringLiteral("Posun stopy nahoru / dolů"));
    connect(parts.offset, &Stepper::stepped, this, [this, channel](int direction) {
        ScopeState& view = m_logic.view();
        // Each step moves the trace by half a division. An automatic offset may lie outside the
        // limits, and then one step brings it to the nearest limit: from -6 a step up gives -5.5,
        // clamped to -4.
        const double next = view.offset()[std::size_t(channel)] + direction * offsetStep;
        view.setOffset(channel, std::clamp(next, -offsetLimit, offsetLimit));
    });
    settings->addWidget(parts.offset);
    auto* automatic = new QToolButton;
    automatic->setText(QStringLiteral("Auto"));
    automatic->setObjectName(QStringLiteral("auto%1").arg(channel + 1));
    automatic->setFont(sized(*this, 9));
    connect(automatic, &QToolButton::clicked, this,
            [this, channel] { m_logic.autoScale(channel); });
    settings->addWidget(automatic);
    settings->addStretch(1);
    lines->addWidget(parts.controls);
    return block;
}

// Fills the menu by hand, as aboutToShow is emitted only when a menu really opens.
QMenu* ScopePanel::sourceMenu(int channel) {
    QMenu* menu = m_channels[std::size_t(channel)].menu->menu();
    fillSourceMenu(*menu, channel);
    return menu;
}

void ScopePanel::fillSourceMenu(QMenu& menu, int channel) {
    // The same menu object is refilled each time, so old entries must go first or they would pile
    // up.
    menu.clear();
    menu.addAction(QStringLiteral("Vypnout"), this,
                   [this, channel] { m_logic.removeSource(channel); });
    // The action runs long after this function has returned, so it captures copies of the channel
    // and the source. The submenu is captured nowhere; it is used only during the call.
    const auto choose = [this, channel](QMenu& into, const QString& label, ScopeSource source) {
        into.addAction(menuText(label), this,
                       [this, channel, source] { m_logic.setSource(source, channel); });
    };
    // Each row holds a submenu's title, the prefix of its entries, their count and the function
    // that makes the source. Numbering starts at 0, so a count of 20 with "DO" gives DO0 to DO19.
    struct Board {
        const char* title;
        const char* prefix;
        int count;
        ScopeSource (*source)(int);
    } const boards[] = {
        {"Výstupy desky (DO)", "DO", 20, &ScopeSource::digitalOut},
        {"Vstupy desky (DI)", "DI", 20, &ScopeSource::digitalIn},
        {"Analogové vstupy (AI)", "AI", 8, &ScopeSource::analogIn},
    };
    for (const Board& board : boards) {
        QMenu* sub = menu.addMenu(QString::fromUtf8(board.title));
        for (int n = 0; n < board.count; ++n) {
            choose(*sub, QString::fromUtf8(board.prefix) + QString::number(n), board.source(n));
        }
    }
    menu.addSeparator();
    // The entries store the block's ID and the pin's index, so a chosen source does not depend on
    // the block's name.
    for (const BlockOutputs& block : blockOutputs()) {
        QMenu* sub = menu.addMenu(menuText(block.name));
        for (const auto& [index, label] : block.outputs) {
            choose(*sub, label, ScopeSource::output(block.id, index));
        }
    }
}

// Collects the blocks that have at least one output, sorted by name. Without a project the list is
// empty, and the menu ends after the board's channels.
std::vector<ScopePanel::BlockOutputs> ScopePanel::blockOutputs() const {
    std::vector<BlockOutputs> list;
    QvnProject* project = m_logic.source().project;
    if (project == nullptr) {
        return list;
    }
    const std::string profile = project->root()->attribute("PROFILE").value_or("");
    for (const QvnModule& module : project->modules()) {
        // Modules whose page starts with an asterisk are not offered.
        if (module.page().starts_with('*')) {
            continue;
        }
        BlockOutputs entry{module.id(), QString::fromStdString(module.name()), {}};
        for (const ResolvedPin& pin :
             BlockCatalog::shared().resolvedPins(module, profile).outputs) {
            entry.outputs.emplace_back(pin.index, QString::fromStdString(pin.label));
        }
        // A block without outputs would only open an empty submenu.
        if (!entry.outputs.empty()) {
            list.push_back(std::move(entry));
        }
    }
    const NameOrder order;
    // The stable sort keeps blocks that compare equal by name in project order.
    std::stable_sort(
        list.begin(), list.end(),
        [&order](const BlockOutputs& a, const BlockOutputs& b) { return order(a.name, b.name); });
    return list;
}

// Repeating a frame number does nothing, and as the simulation panel starts at frame 0, a first
// call with 0 is ignored too. Each new frame also retries the default channels, which has an
// effect only while no channel has a source.
void ScopePanel::setFrame(std::int64_t frame) {
    if (m_logic.source().frame == frame) {
        return;
    }
    m_logic.source().frame = frame;
    m_logic.assignDefaultChannels();
    scheduleRefresh();
}

void ScopePanel::setRunning(bool running) {
    if (m_logic.source().running != running) {
        m_logic.source().running = running;
        scheduleRefresh();
    }
}

void ScopePanel::simulationFrame(std::int64_t frame, const Simulator* simulator) {
    // The outputs are read now: the panel keeps no reference to a simulator.
    std::optional<ScopeLogic::DigitalOutputs> outputs;
    // Without a simulator the outputs stay none, and the call to setRunning() below brings up the
    // idle text.
    if (simulator != nullptr) {
        outputs = simulator->digitalOutputs();
    }
    // The function returns its own copy and stays valid after the simulator is gone. It has to be
    // in place before setFrame(), which reads it when assigning default channels.
    m_logic.source().digitalOutputs = [outputs] { return outputs; };
    setRunning(simulator != nullptr);
    setFrame(frame);
}

// Draws directly instead of scheduling, so the panel has current content before its first paint.
// The refresh also shows newly assigned default channels, for which no signal is emitted.
void ScopePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_logic.scope().setActive(true);
    m_logic.assignDefaultChannels();
    refresh();
}

void ScopePanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_logic.scope().setActive(false);
}

// Changes come in bursts (an operation writes several settings): one drawing after them all.
void ScopePanel::scheduleRefresh() {
    if (m_refreshPending) {
        return;
    }
    // The flag, not the timer, decides whether to draw. If refresh() is called directly in the
    // meantime, it clears the flag and the waiting timer does nothing. With the panel as context
    // object, the timer's call is dropped when the panel is destroyed.
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending) {
            refresh();
        }
    });
}

// Draws the whole panel from the current state, in a fixed order: the window first, then the texts
// that depend on it, then the controls.
void ScopePanel::refresh() {
    // Cleared before any work, so that a change made during this refresh, such as a single shot
    // being disarmed, can schedule another one.
    m_refreshPending = false;
    // Must come first: it updates shownStart and triggered, which the status line, its colour and
    // the readouts below use. Called later, it would leave them one drawing behind the trace.
    const std::optional<double> start = m_logic.windowStart();
    m_screen->setStart(start);
    m_status->setText(m_logic.statusLine());
    colour(*m_status, m_logic.statusColour());
    m_status->adjustSize();
    for (int c = 0; c < int(m_channels.size()); ++c) {
        const std::optional<QString> line = m_logic.measurementRow(c, m_logic.view().shownStart);
        QLabel* readout = m_channels[std::size_t(c)].readout;
        // A hidden line takes no room in the layout, so the screen grows when fewer channels are
        // in use.
        readout->setVisible(line.has_value());
        readout->setText(line.value_or(QString()));
    }
    updateControls();
}

// Shows the settings without writing anything back: a preset scale or an automatic offset
// outside what a control offers stays as it is until the user changes it.
void ScopePanel::updateControls() {
    const ScopeState& view = m_logic.view();
    const bool running = view.running();
    // The button names what a press will do, not the present state: a running screen shows a red
    // STOP.
    m_run->setText(running ? QStringLiteral("STOP") : QStringLiteral("RUN"));
    m_run->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                             .arg((running ? ScopeLogic::red() : ScopeLogic::green()).name()));
    m_timeBase->setText(ScopeLogic::timeText(view.division()) + QStringLiteral("/dílek"));
    m_mode->button(int(view.mode()))->setChecked(true);
    {
        // The block limits the blocker to this one call, after which the box emits its signals
        // again.
        const QSignalBlocker blocker(m_triggerChannel);
        m_triggerChannel->setCurrentIndex(view.triggerChannel());
    }
    m_edge->button(int(view.edge()))->setChecked(true);
    // While the user is typing, a refresh must not overwrite the field; readLevel() puts the valid
    // level back afterwards.
    if (!m_level->hasFocus()) {
        m_level->setText(QLocale().toString(view.level()));
    }
    const ScopeCapture::Sources& sources = m_logic.scope().sources();
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        Channel& parts = m_channels[c];
        // The list may hold fewer entries than there are channels, and a channel beyond its end
        // counts as off.
        const bool used = c < sources.size() && sources[c].has_value();
        parts.menu->setText(used ? m_logic.sourceName(*sources[c]) : QStringLiteral("vypnuto"));
        parts.controls->setVisible(used);
        const double scale = view.scale()[c];
        // The list is rebuilt only when the scale differs from the one last listed. Otherwise each
        // refresh during a running simulation would clear the box, even while the user has it
        // open.
        if (parts.listedScale != scale) {
            const QSignalBlocker blocker(parts.scale);
            parts.scale->clear();
            const auto& steps = ScopeState::scaleSteps;
            // A scale that is not a standard step gets an item of its own at the top, so that
            // findData() below always has a match to select.
            if (std::find(steps.begin(), steps.end(), scale) == steps.end()) {
                parts.scale->addItem(scaleText(scale), scale);
            }
            for (const double step : steps) {
                parts.scale->addItem(scaleText(step), step);
            }
            parts.scale->setCurrentIndex(parts.scale->findData(scale));
            parts.listedScale = scale;
        }
        const double offset = view.offset()[c];
        // Each direction is open only while the limit on its side is not reached: at 4 only down
        // remains, and at an automatic offset of -6 only up.
        parts.offset->setSteps(offset > -offsetLimit, offset < offsetLimit);
    }
}

// Reads the number in the user's locale, so the decimal sign is the one the field itself displays.
// Text that is no number, or is not finite, leaves the level as it was.
void ScopePanel::readLevel() {
    bool ok = false;
    const double value = QLocale().toDouble(m_level->text(), &ok);
    if (ok && std::isfinite(value)) {
        m_logic.view().setLevel(value);
    }
    // Rewriting the field in every case replaces rejected input with the level still in force and
    // gives accepted input its standard form.
    m_level->setText(QLocale().toString(m_logic.view().level()));
}

} // namespace tarvik
