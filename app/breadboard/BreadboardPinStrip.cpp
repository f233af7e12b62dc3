#include "breadboard/BreadboardPinStrip.h"

#include "breadboard/BreadboardObserver.h"
#include "shell/SymbolIcon.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(16);
    return line;
}

QString chipStyle(const PinChip& chip) {
    const QColor color = pinChipColor(chip.color);
    const QString rgba = QStringLiteral("rgba(%1,%2,%3,%4)");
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

    connect(&m_observer, &BreadboardObserver::changed, this, [this](Breadboard::Field field) {
        if (field == Breadboard::Field::circuit || field == Breadboard::Field::pendingPlcPin) {
            refresh();
        }
    });
    refresh();
    qApp->installEventFilter(this);
}

void BreadboardPinStrip::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    if (snapshot == m_snapshot) {
        return;
    }
    m_snapshot = snapshot;
    refresh();
}

void BreadboardPinStrip::refresh() {
    showPending();
    const Breadboard& board = m_observer.board();
    PinChipRow row = pinChips(board, m_snapshot);
    // A running circuit changes with every tick, its cables and the board's pins seldom.
    if (m_buttons.empty() || board.circuit().cables != m_cables || !row.samePins(m_row)) {
        m_cables = board.circuit().cables;
        rebuildChips(row);
    } else {
        const std::vector<PinChip> before = m_row.all();
        const std::vector<PinChip> now = row.all();
        for (std::size_t i = 0; i < now.size(); ++i) {
            showChip(m_buttons[i], now[i], &before[i]);
        }
    }
    m_row = std::move(row);
}

bool BreadboardPinStrip::eventFilter(QObject* watched, QEvent* event) {
    // The ground chip takes the appearance's text colour: a new appearance restyles every chip,
    // once the widgets have taken the new palette (restyling a button brings back its old one).
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                const std::vector<PinChip> chips = m_row.all();
                for (std::size_t i = 0; i < chips.size() && i < m_buttons.size(); ++i) {
                    showChip(m_buttons[i], chips[i], nullptr);
                }
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void BreadboardPinStrip::showPending() {
    const Breadboard& board = m_observer.board();
    const std::optional<PlcPinSource> pending = board.pendingPlcPin();
    m_hint->setVisible(!pending);
    m_pending->setVisible(pending.has_value());
    m_cancel->setVisible(pending.has_value());
    if (pending) {
        m_pending->setText(QStringLiteral("Klikni do dírky v poli pro zapojení ") +
                           pendingPinName(*pending, board.circuit().pinout));
    }
}

void BreadboardPinStrip::showChip(QToolButton* button, const PinChip& chip, const PinChip* before) {
    if (before && *before == chip) {
        return;
    }
    // Each look is set only when it changed: a style sheet set anew restyles the button.
    const auto changed = [&](auto member) { return !before || before->*member != chip.*member; };
    if (changed(&PinChip::label)) {
        button->setText(QStringLiteral("● ") + chip.label);
    }
    const bool cableChanged = !before || before->cable.has_value() != chip.cable.has_value();
    // A link mark shows a plugged cable.
    if (cableChanged) {
        if (chip.cable) {
            button->setIcon(symbolIcon(QStringLiteral("link")));
            button->setIconSize({12, 12});
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            button->setIcon(QIcon());
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    const bool restyled = cableChanged || changed(&PinChip::color) || changed(&PinChip::selected);
    if (restyled) {
        button->setStyleSheet(chipStyle(chip));
    }
    // The dot is lit, or dimmed while the pin is idle. Set after the style sheet, since
    // restyling brings back the palette the button had before its first one.
    if (restyled || changed(&PinChip::lit)) {
        QPalette palette = button->palette();
        QColor text = pinChipColor(chip.color);
        text.setAlphaF(chip.lit ? 1.0 : 0.35);
        palette.setColor(QPalette::ButtonText, text);
        button->setPalette(palette);
    }
    if (changed(&PinChip::hint) || changed(&PinChip::role)) {
        button->setToolTip(chip.role.isEmpty() ? chip.hint
                                               : chip.hint + QLatin1Char('\n') + chip.role);
    }
    button->setProperty("lit", chip.lit);
    button->setProperty("selected", chip.selected);
    button->setProperty("hasCable", chip.cable.has_value());
}

void BreadboardPinStrip::addChip(const PinChip& chip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    showChip(button, chip, nullptr);
    // The chip is looked up at the tap: the button outlives the looks it was made with.
    const std::size_t index = m_buttons.size();
    connect(button, &QToolButton::clicked, this, [this, index] {
        const std::vector<PinChip> chips = m_row.all();
        if (index < chips.size()) {
            tapPinChip(m_observer.board(), chips[index]);
        }
    });
    m_chips->addWidget(button);
    m_buttons.push_back(button);
}

void BreadboardPinStrip::rebuildChips(const PinChipRow& row) {
    // A chip may be rebuilt from its own click: its button goes once the click is over.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_buttons.clear();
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
