/*
 * Shows a simulated board as a widget with two faces: an idle message while the target gives no
 * snapshot, and the board's sections otherwise. Each refresh fetches a snapshot, picks the face,
 * feeds the buzzer tones and passes the snapshot to the sections. Input runs the other way: mouse
 * presses and digit keys become actions that the target performs on its simulator, and show up
 * again through a later snapshot. Target and style together decide the layout, and a change of
 * either goes through one routine that lets go of held inputs and keeps the breadboard in step.
 */
#include "simulation/VirtualBoardView.h"

#include "breadboard/Breadboard.h"
#include "simulation/BoardColors.h"
#include "simulation/BoardSections.h"
#include "simulation/BoardSettings.h"
#include "simulation/ChooserRow.h"
#include "simulation/DigitalRows.h"
#include "simulation/ShieldCard.h"
#include "simulation/ToneGenerator.h"
#include "simulator/Simulator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

// The order of the addWidget calls matters: the idle label becomes index 0 and the sections index
// 1, and showsIdle and refresh rely on those numbers. The closing refresh then picks the right
// face for the target given.
VirtualBoardView::VirtualBoardView(BoardTarget target, const QString& idleMessage, bool scrolls,
                                   BoardSettings& settings, ToneGenerator& tone, QWidget* parent)
    : QWidget(parent), m_target(std::move(target)), m_scrolls(scrolls), m_settings(settings),
      m_tone(tone), m_faces(new QStackedLayout(this)), m_idle(new QLabel(idleMessage, this)),
      m_sections(new BoardSections(*this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background first, so paintEvent has to fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_idle->setAlignment(Qt::AlignCenter);
    m_idle->setWordWrap(true);
    m_idle->setMargin(16);
    m_idle->setForegroundRole(QPalette::PlaceholderText);
    m_faces->addWidget(m_idle);

    if (scrolls) {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(m_sections);
        // Has to follow setWidget, which turns the widget's background filling on; otherwise it
        // would cover the colour painted by this view.
        m_sections->setAutoFillBackground(false);
        m_faces->addWidget(scroll);
    } else {
        auto* still = new QWidget(this);
        auto* layout = new QVBoxLayout(still);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_sections, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        m_faces->addWidget(still);
    }

    // Switching the sound on or off acts at once instead of waiting for the next frame. The idle
    // face is silent already and needs nothing.
    connect(&m_settings, &BoardSettings::soundChanged, this, [this] {
        if (!showsIdle()) {
            feedTone();
        }
    });
    connect(&m_settings, &BoardSettings::switchesChanged, this, &VirtualBoardView::refresh);
    refresh();
}

VirtualBoardView::VirtualBoardView(BoardTarget target, const QString& idleMessage, bool scrolls,
                                   QWidget* parent)
    : VirtualBoardView(std::move(target), idleMessage, scrolls, BoardSettings::shared(),
                       ToneGenerator::shared(), parent) {}

VirtualBoardView::~VirtualBoardView() = default;

QString VirtualBoardView::runHint() {
    return QStringLiteral("Spusť simulaci (▶) – deska pak ovládá vstupy programu a ukazuje "
                          "jeho výstupy.");
}

QStringList VirtualBoardView::styleItems() {
    return {QStringLiteral("Podle profilu"), QStringLiteral("Braxo shield"),
            QStringLiteral("ESP32 / Uno"), QStringLiteral("ZariZez"),
            QStringLiteral("BBC micro:bit")};
}

void VirtualBoardView::setTarget(BoardTarget target) {
    // The old layout and pinout must be read before the target is replaced, as flagsChanged
    // compares them with the new ones.
    const Picture before = pictureOf(m_target, m_style);
    const BoardPinout pinoutBefore = m_target.pinout;
    m_target = std::move(target);
    flagsChanged(before, pinoutBefore);
}

void VirtualBoardView::setFrame(int frame) {
    m_frame = frame;
    refresh();
}

void VirtualBoardView::refresh() {
    // A target without a snapshot function is treated like one that is stopped.
    m_snapshot = m_target.snapshot ? m_target.snapshot() : std::nullopt;
    if (!m_snapshot) {
        // The idle face coming on silences the buzzer; so does the first face of all.
        if (!showsIdle() || !m_fedTones) {
            m_tone.update({});
            m_fedTones = std::vector<VirtualBoard::Device>{};
        }
        m_faces->setCurrentIndex(0);
        return;
    }
    if (showsIdle()) {
        m_faces->setCurrentIndex(1);
        // The tones the content face starts with are not fed: only their changes are.
        m_fedTones = m_settings.sound() ? m_snapshot->tones : std::vector<VirtualBoard::Device>{};
    } else {
        feedTone();
    }
    m_sections->show(*m_snapshot);
}

QString VirtualBoardView::idleMessage() const {
    return m_idle->text();
}

bool VirtualBoardView::showsIdle() const {
    return m_faces->currentIndex() == 0;
}

// An unchanged style returns early, so styleChanged is emitted for real changes only, and after
// the view has already taken on the new layout.
void VirtualBoardView::setStyle(Style style) {
    if (style == m_style) {
        return;
    }
    const Picture before = pictureOf(m_target, m_style);
    m_style = style;
    flagsChanged(before, m_target.pinout);
    emit styleChanged(style);
}

// By profile, the target's flags decide, tested in the order zariZez, microbit, braxo, so a target
// with both zariZez and braxo set gets zariZez. A chosen style overrides the flags entirely.
// Without a match the layout keeps the value Picture starts with. Breadboard availability depends
// on the pinout's name, not on the style.
VirtualBoardView::Picture VirtualBoardView::pictureOf(const BoardTarget& target, Style style) {
    const bool byProfile = style == Style::byProfile;
    Picture picture;
    if (byProfile ? target.zariZez : style == Style::zariZez) {
        picture.layout = Layout::zariZez;
    } else if (byProfile ? target.microbit : style == Style::microbit) {
        picture.layout = Layout::microbit;
    } else if (byProfile ? target.braxo : style == Style::shield) {
        picture.layout = Layout::shield;
    }
    picture.breadboardAvailable = target.pinout.name != BoardPinout::logo().name;
    return picture;
}

bool VirtualBoardView::isZariZez() const {
    return layout() == Layout::zariZez;
}

bool VirtualBoardView::isMicrobit() const {
    return layout() == Layout::microbit;
}

bool VirtualBoardView::isShield() const {
    return layout() == Layout::shield;
}

bool VirtualBoardView::breadboardAvailable() const {
    return pictureOf(m_target, m_style).breadboardAvailable;
}

VirtualBoardView::Layout VirtualBoardView::layout() const {
    return pictureOf(m_target, m_style).layout;
}

// On the shield the key table names the pin; elsewhere digit 3 means input 2. The generic layout
// accepts that input only if the pinout has a pin with that number. No value means the key is not
// ours and may go to the parent widget.
std::optional<int> VirtualBoardView::keyInput(int digit) const {
    if (isShield()) {
        for (const ShieldCard::PinEntry& entry : ShieldCard::pinTable()) {
            if (entry.key == digit) {
                return entry.pin;
            }
        }
        return std::nullopt;
    }
    const int input = digit - 1;
    if (layout() == Layout::generic) {
        const std::vector<BoardPinout::Pin> pins = DigitalRows::inputPins(m_target.pinout);
        if (std::none_of(pins.begin(), pins.end(),
                         [input](const BoardPinout::Pin& pin) { return pin.di == input; })) {
            return std::nullopt;
        }
    }
    return input;
}

bool VirtualBoardView::switches() const {
    return m_settings.switches();
}

bool VirtualBoardView::sound() const {
    return m_settings.sound();
}

int VirtualBoardView::analogInputMaximum() const {
    // Without a breadboard, or with scale 0, the layout chooses: 100 on the shield and 1023
    // elsewhere. Other scales fix the maximum whatever the layout.
    switch (m_target.breadboard ? m_target.breadboard->scale() : 0) {
    case 0:
        return isShield() ? 100 : 1023;
    case 1:
        return 100;
    case 2:
        return 1023;
    default:
        return 10000;
    }
}

bool VirtualBoardView::isAnalogInputWired(int channel) const {
    return breadboardAvailable() && m_target.breadboard &&
           m_target.breadboard->isAnalogInputWired(channel);
}

void VirtualBoardView::perform(const std::function<void(Simulator&)>& action) const {
    // Calling an empty std::function throws, so a target without an action handler swallows the
    // input here.
    if (m_target.perform) {
        m_target.perform(action);
    }
}

void VirtualBoardView::press(int input, const VirtualBoard::Snapshot& snapshot) {
    setFocus(Qt::MouseFocusReason);
    // The insert comes first on purpose: an input beyond the digital range is still recorded as
    // held, though nothing is sent for it. A second press of a held input stops here, so it cannot
    // toggle twice.
    if (!m_held.insert(input).second || input >= Simulator::digitalCount) {
        return;
    }
    // In switch mode the press inverts the value last shown, and an input without a value counts
    // as off, so its first press turns it on. In button mode a press is simply on.
    const bool value = switches() ? !snapshot.di[std::size_t(input)].value_or(false) : true;
    perform([input, value](Simulator& sim) { sim.setDigitalInput(input, value); });
}

void VirtualBoardView::release(int input) {
    m_held.erase(input);
    // A switch keeps the value its press set; only a button falls back to off.
    if (switches() || input >= Simulator::digitalCount) {
        return;
    }
    perform([input](Simulator& sim) { sim.setDigitalInput(input, false); });
}

// Returns whether the digit belongs to an input of this layout, not whether anything was sent: an
// input beyond the digital range still consumes the key.
bool VirtualBoardView::handleKey(int digit, bool down,
                                 const std::optional<VirtualBoard::Snapshot>& snapshot) {
    const std::optional<int> input = keyInput(digit);
    if (!input) {
        return false;
    }
    if (*input >= Simulator::digitalCount) {
        return true;
    }
    const int channel = *input;
    if (switches()) {
        // Switches act on the key going down only; reacting to the release as well would undo the
        // toggle. With no snapshot the input counts as off and is set on.
        if (down) {
            const bool on = snapshot && snapshot->di[std::size_t(channel)].value_or(false);
            perform([channel, on](Simulator& sim) { sim.setDigitalInput(channel, !on); });
        }
    } else {
        perform([channel, down](Simulator& sim) { sim.setDigitalInput(channel, down); });
    }
    return true;
}

QWidget* VirtualBoardView::makeChooserRow(int spacing) {
    return new ChooserRow(*this, spacing);
}

void VirtualBoardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The system palette tells dark from light: a window lightness of 0.2 selects 0.13, one of 0.9
    // selects 0.93.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    painter.fillRect(rect(), BoardColors::white(dark ? 0.13 : 0.93));
}

namespace {

/// The digit 1-8 of a key event, else none.
std::optional<int> digitOf(const QKeyEvent& event) {
    if (event.key() < Qt::Key_1 || event.key() > Qt::Key_8) {
        return std::nullopt;
    }
    // Qt numbers the digit keys consecutively, so Key_3 minus Key_0 is 3.
    return event.key() - Qt::Key_0;
}

} // namespace

void VirtualBoardView::keyPressEvent(QKeyEvent* event) {
    const std::optional<int> digit = digitOf(*event);
    // Repeats of a key that drives an input are consumed, since each would otherwise toggle a
    // switch again while the key is held.
    if (digit && event->isAutoRepeat() && keyInput(*digit)) {
        return;
    }
    // Whatever the board has no use for goes to the base class, which lets the parent widget have
    // it.
    if (!digit || event->isAutoRepeat() || !handleKey(*digit, true, m_snapshot)) {
        QWidget::keyPressEvent(event);
    }
}

void VirtualBoardView::keyReleaseEvent(QKeyEvent* event) {
    const std::optional<int> digit = digitOf(*event);
    // Some platforms send releases during auto-repeat too; passing them on would switch a held
    // button off before the key is really let go.
    if (digit && event->isAutoRepeat() && keyInput(*digit)) {
        return;
    }
    if (!digit || event->isAutoRepeat() || !handleKey(*digit, false, m_snapshot)) {
        QWidget::keyReleaseEvent(event);
    }
}

void VirtualBoardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachBreadboard();
}

void VirtualBoardView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Qt sends no release to a hidden widget: no input may stay held.
    releaseHeld();
    // Silences the buzzer directly, and the empty list recorded next makes a later sounding list
    // differ, so that feedTone passes it on again.
    m_tone.update({});
    m_fedTones = std::vector<VirtualBoard::Device>{};
    // The counterpart of showEvent: a scrolling view starts its breadboard when shown and stops it
    // when hidden.
    if (m_scrolls && m_target.breadboard) {
        m_target.breadboard->stop();
    }
}

// Expects the new target or style to be in place already and gets the old picture and pinout for
// comparison. The refresh comes last, so the sections are filled for the new layout after the old
// ones were cleared.
void VirtualBoardView::flagsChanged(const Picture& before, const BoardPinout& pinoutBefore) {
    const Picture now = pictureOf(m_target, m_style);
    if (now.layout != before.layout) {
        // The pressed parts go with the old picture, and their releases with them.
        releaseHeld();
        m_sections->clear();
    }
    Breadboard* breadboard = m_target.breadboard.get();
    const bool shieldBefore = before.layout == Layout::shield;
    if (breadboard && isShield() != shieldBefore) {
        breadboard->setBraxo(isShield());
    }
    // A hidden view leaves this to its next showEvent. A change of availability starts or stops
    // the breadboard; if availability stays the same, a different pinout starts it again with the
    // new target.
    if (isVisible() && m_scrolls) {
        if (now.breadboardAvailable != before.breadboardAvailable) {
            if (now.breadboardAvailable) {
                attachBreadboard();
            } else if (breadboard) {
                breadboard->stop();
            }
        } else if (!(m_target.pinout == pinoutBefore)) {
            attachBreadboard();
        }
    }
    refresh();
}

void VirtualBoardView::releaseHeld() {
    // Walks a copy, because release erases from m_held and would invalidate the iterator of the
    // set being walked.
    for (const int input : std::set<int>(m_held)) {
        release(input);
    }
}

void VirtualBoardView::attachBreadboard() {
    // Callers need not check first: views that do not scroll, pinouts without a breadboard and
    // targets lacking one are all turned away here.
    if (m_scrolls && breadboardAvailable() && m_target.breadboard) {
        m_target.breadboard->start(m_target, isShield());
    }
}

void VirtualBoardView::feedTone() {
    // Sound switched off or no snapshot gives an empty list, which the generator takes as silence.
    std::vector<VirtualBoard::Device> tones =
        m_settings.sound() && m_snapshot ? m_snapshot->tones : std::vector<VirtualBoard::Device>{};
    // Only a list that differs from the last one fed reaches the generator. Before the first
    // feeding the record holds no value and differs from every list, even an empty one.
    if (m_fedTones != tones) {
        m_tone.update(tones);
        m_fedTones = std::move(tones);
    }
}

} // namespace tarvik
