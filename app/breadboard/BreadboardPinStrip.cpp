/*
 * Draws the row of pin chips anew whenever the circuit, the pending pin, the snapshot or the
 * palette changes, instead of patching single buttons. Control runs in a circle: a click goes to
 * the board model, the observer reports the changed field, and rebuild() reads the model again.
 * The click handlers change no widget themselves, so the model stays the single source for header
 * and chips. m_buttons and the m_chips layout list the same buttons and are emptied and filled
 * together.
 */
#include "breadboard/BreadboardPinStrip.h"

#include "breadboard/BreadboardObserver.h"
#include "shell/SymbolIcon.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The line has no parent yet; the layout that rebuild() adds it to gives it one, and the next
// rebuild() deletes it along with the chips.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(16);
    return line;
}

// Selection beats a plugged cable, and a cable beats the plain look, so a selected chip that also
// has a cable shows no tint of its own colour.
QString chipStyle(const PinChip& chip) {
    const QColor color = pinChipColor(chip.color);
    const QString rgba = QStringLiteral("rgba(%1,%2,%3,%4)");
    // Each arg() call fills the lowest marker left, so the order of the chain matters: pure red at
    // 0.12 becomes rgba(255,0,0,0.12).
    const auto tinted = [&](double alpha) {
        return rgba.arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
    };
    QString background = QStringLiteral("transparent");
    QString outline = QStringLiteral("rgba(128,128,128,0.2)");
    if (chip.selected) {
        background = QStringLiteral("rgba(0,122,255,0.25)");
        outline = QStringLiteral("rgb(0,122,255)");
    } else if (chip.cable) {
        background = tinted(0.12);
        outline = tinted(0.4);
    }
    return QStringLiteral(
               "QToolButton { font: bold 9pt monospace; padding: 2px 5px; border-radius: 4px;"
               " background: %1; border: 1px solid %2; }")
        .arg(background, outline);
}

} // namespace

BreadboardPinStrip::BreadboardPinStrip(BreadboardObserver& observer, QWidget* parent)
    : QWidget(parent), m_observer(observer),
      m_hint(new QLabel(QStringLiteral("Klikni na pin a pak do dírky pro zapojení kabelu."))),
      m_pending(new QLabel), m_cancel(new QToolButton), m_chips(new QHBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("KABELY Z PLC:"));
    title->setStyleSheet(QStringLiteral("font: bold 9pt; color: palette(placeholder-text);"));
    m_hint->setStyleSheet(QStringLiteral("font: 8pt; color: palette(placeholder-text);"));
    m_pending->setStyleSheet(QStringLiteral("font: 600 9pt; color: rgb(0,122,255);"));
    m_cancel->setText(QStringLiteral("Zrušit"));
    connect(m_cancel, &QToolButton::clicked, this,
            [this] { m_observer.board().setPendingPlcPin(std::nullopt); });
    header->addWidget(title);
    header->addWidget(m_hint);
    header->addWidget(m_pending);
    header->addWidget(m_cancel);
    header->addStretch(1);
    column->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(470);
    auto* row = new QWidget;
    m_chips->setParent(nullptr);
    row->setLayout(m_chips);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(3);
    scroll->setWidget(row);
    column->addWidget(scroll);

    // Other fields are ignored, so they don't replace a button while it is being pressed.
    connect(&m_observer, &BreadboardObserver::changed, this, [this](Breadboard::Field field) {
        if (field == Breadboard::Field::circuit || field == Breadboard::Field::pendingPlcPin) {
            rebuild();
        }
    });
    rebuild();
}

// An equal snapshot stops here, which saves deleting and remaking the whole row. The new one is
// stored before rebuild(), because rebuild() reads m_snapshot.
void BreadboardPinStrip::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    if (snapshot == m_snapshot) {
        return;
    }
    m_snapshot = snapshot;
    rebuild();
}

QToolButton* BreadboardPinStrip::addChip(const PinChip& chip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    // The dot is lit, or dimmed while the pin is idle; a link mark shows a plugged cable.
    const QColor dot = pinChipColor(chip.color);
    button->setText(QStringLiteral("● ") + chip.label);
    if (chip.cable) {
        button->setIcon(symbolIcon(QStringLiteral("link")));
        button->setIconSize({12, 12});
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The colour goes in through the palette since the sheet from chipStyle() sets none; an idle
    // chip keeps its hue at 35 % opacity.
    QPalette palette = button->palette();
    QColor text = dot;
    text.setAlphaF(chip.lit ? 1.0 : 0.35);
    palette.setColor(QPalette::ButtonText, text);
    button->setPalette(palette);
    button->setStyleSheet(chipStyle(chip));
    button->setToolTip(chip.role.isEmpty() ? chip.hint : chip.hint + QLatin1Char('\n') + chip.role);
    button->setProperty("lit", chip.lit);
    button->setProperty("selected", chip.selected);
    button->setProperty("hasCable", chip.cable.has_value());
    // The chip is captured by value: rebuild() passes an element of a local row that is gone when
    // the click comes.
    connect(button, &QToolButton::clicked, this,
            [this, chip] { tapPinChip(m_observer.board(), chip); });
    m_chips->addWidget(button);
    m_buttons.push_back(button);
    return button;
}

void BreadboardPinStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chips' colours are worked out from the appearance they were made in.
    if (event->type() == QEvent::PaletteChange) {
        rebuild();
    }
}

void BreadboardPinStrip::rebuild() {
    const Breadboard& board = m_observer.board();
    const std::optional<PlcPinSource> pending = board.pendingPlcPin();
    m_hint->setVisible(!pending);
    m_pending->setVisible(pending.has_value());
    m_cancel->setVisible(pending.has_value());
    if (pending) {
        m_pending->setText(QStringLiteral("Klikni do dírky v poli pro zapojení ") +
                           pendingPinName(*pending, board.circuit().pinout));
    }
    // A chip may be rebuilt from its own click: its button goes once the click is over.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so both need disposal; the
        // closing stretch has no widget.
        if (QWidget* widget = item->widget()) {
            // Until the event loop deletes it, the old button is still a child of the row, so it
            // is hidden now to keep it from showing under the new chips.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_buttons.clear();
    const PinChipRow row = pinChips(board, m_snapshot);
    for (const PinChip& chip : row.power) {
        addChip(chip);
    }
    m_chips->addWidget(divider());
    for (const PinChip& chip : row.digital) {
        addChip(chip);
    }
    m_chips->addWidget(divider());
    for (const PinChip& chip : row.analog) {
        addChip(chip);
    }
    m_chips->addStretch(1);
}

} // namespace tarvik
