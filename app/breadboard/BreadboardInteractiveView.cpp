/*
 * Builds the breadboard editor: a toolbar, the pin strip above the canvas, and a side column with
 * either the palette or the properties. The widgets work on one Breadboard through a shared
 * observer, whose change signal brings the toolbar and the side column up to date. Snapshots of
 * the running program come in through setSnapshot and go on to the strip and the canvas. The
 * enlarged sheet holds a second editor on the same board, and a key filter passes digit keys from
 * the sheet back to the first one.
 */
#include "breadboard/BreadboardInteractiveView.h"

#include "breadboard/BreadboardCanvas.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardPalette.h"
#include "breadboard/BreadboardParts.h"
#include "breadboard/BreadboardPinStrip.h"
#include "breadboard/BreadboardPropertiesPanel.h"
#include "breadboard/BreadboardSamplesMenu.h"
#include "shell/SymbolIcon.h"
#include "simulator/NumberText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

// The board's buttons answer the digit keys ("TL1 [1]"); the enlarged sheet is a window of its
// own, so the digits it does not use go on to the board in the project window.
class DigitKeysOnward : public QObject {
public:
    // The sheet is the parent, so the filter lives exactly as long as the window it watches and
    // needs no other owner.
    DigitKeysOnward(QWidget& sheet, QWidget& board) : QObject(&sheet), m_board(board) {
        sheet.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so digits from the number pad count too; a digit with
        // Ctrl, Alt or Shift stays with the sheet.
        if (key->key() < Qt::Key_0 || key->key() > Qt::Key_9 ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        // The board gets a copy of the event, delivered before sendEvent returns. It is sent to
        // the widget directly because the modal sheet keeps keyboard input from the window behind
        // it.
        QKeyEvent onward(key->type(), key->key(), key->modifiers(), key->text(),
                         key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(&m_board, &onward);
        // True stops the event here when the board's side took the key; otherwise the sheet
        // handles it as usual.
        return onward.isAccepted();
    }

private:
    QWidget& m_board;
};

/// A borderless button showing one symbol of our set.
void setSymbol(QToolButton* button, const QString& name) {
    button->setIcon(symbolIcon(name));
    button->setAutoRaise(true);
}

} // namespace

// The observer is created in the initializer list because the strip, canvas, palette and
// properties all take a reference to it. Widgets made here without a parent get one when they are
// added to a layout or set into the scroll area.
BreadboardInteractiveView::BreadboardInteractiveView(std::shared_ptr<Breadboard> board,
                                                     const VirtualBoard::Snapshot& snapshot,
                                                     bool braxo, bool zariZez, QWidget* parent)
    : QWidget(parent), m_observer(std::make_unique<BreadboardObserver>(std::move(board))),
      m_snapshot(snapshot), m_braxo(braxo), m_zariZez(zariZez) {
    auto* frame = new QFrame;
    // The style sheet selects by this name, so the border and background apply to this frame and
    // not to the widgets inside it.
    frame->setObjectName(QStringLiteral("breadboardEditor"));
    frame->setStyleSheet(
        QStringLiteral("#breadboardEditor { background: palette(base); border-radius: 8px;"
                       " border: 1px solid rgba(128,128,128,0.2); }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* bar = new QWidget;
    buildToolbar(bar);
    column->addWidget(bar);

    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    auto* stripBox = new QFrame;
    stripBox->setStyleSheet(
        QStringLiteral("QFrame { background: rgba(128,128,128,0.04); border-radius: 6px; }"));
    auto* stripLayout = new QVBoxLayout(stripBox);
    stripLayout->setContentsMargins(6, 4, 6, 4);
    m_strip = new BreadboardPinStrip(*m_observer);
    m_strip->setSnapshot(m_snapshot);
    stripLayout->addWidget(m_strip);
    left->addWidget(stripBox);
    m_boardArea = new BreadboardCanvas(*m_observer);
    m_boardArea->setSnapshot(m_snapshot);
    left->addWidget(m_boardArea);
    left->addStretch(1);
    second->addLayout(left);

    m_sidePanel = new QScrollArea;
    m_sidePanel->setFixedSize(236, 302);
    // A scroll bar that came and went would change the usable width whenever the palette and the
    // properties swap places.
    m_sidePanel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_sidePanel->setWidgetResizable(true);
    auto* sideColumn = new QWidget;
    auto* sideLayout = new QVBoxLayout(sideColumn);
    sideLayout->setContentsMargins(8, 8, 8, 8);
    sideLayout->setSpacing(8);
    m_palette = new BreadboardPalette(*m_observer);
    sideLayout->addWidget(m_palette);
    m_properties = new BreadboardPropertiesPanel(*m_observer);
    sideLayout->addWidget(m_properties);
    // Both panels sit in this one column, and showSideContent hides one of them.
    m_sidePanel->setWidget(sideColumn);
    second->addWidget(m_sidePanel, 0, Qt::AlignTop);
    column->addLayout(second);

    // Connected once the toolbar and both panels exist, since the handler uses them. With `this`
    // as the context the connection ends with the view.
    connect(m_observer.get(), &BreadboardObserver::changed, this, [this](Breadboard::Field field) {
        if (field == Breadboard::Field::circuit) {
            refresh();
        }
        if (field == Breadboard::Field::selectedComponentID ||
            field == Breadboard::Field::selectedCableID) {
            showSideContent();
        }
    });
    // The signal reports later changes only, so the starting state is applied by hand.
    refresh();
    showSideContent();
}

// Defined here, where BreadboardObserver is a complete type, as std::unique_ptr needs that to
// delete it.
BreadboardInteractiveView::~BreadboardInteractiveView() = default;

// A selected part or cable brings up its properties; with neither selected the palette returns.
void BreadboardInteractiveView::showSideContent() {
    const Breadboard& board = m_observer->board();
    const bool selected = board.selectedComponentID() || board.selectedCableID();
    m_palette->setVisible(!selected);
    m_properties->setVisible(selected);
}

// Creates the controls and their handlers but leaves the badge empty and the supply and scale
// choices unset; refresh fills these in from the model, so it has to run afterwards.
void BreadboardInteractiveView::buildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* symbol = new QLabel(QStringLiteral("▦"));
    symbol->setStyleSheet(QStringLiteral("color: rgb(0,122,255);"));
    auto* title = new QLabel(QStringLiteral("Nepájivé pole"));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_badge = new QLabel;
    m_badge->setStyleSheet(
        QStringLiteral("font: 600 10pt; color: rgb(220,40,40); padding: 2px 6px;"
                       " border-radius: 8px; background: rgba(220,40,40,0.15);"));
    row->addWidget(symbol);
    row->addWidget(title);
    row->addWidget(m_badge);
    row->addStretch(1);

    m_samples = new QToolButton;
    m_samples->setText(QStringLiteral("Ukázky zapojení"));
    m_samples->setIcon(symbolIcon(QStringLiteral("sparkles")));
    m_samples->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_samples->setToolTip(QStringLiteral("Načíst hotové ukázkové zapojení"));
    m_samples->setAutoRaise(true);
    m_samples->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_samples);
    // The items name the board's pins at the moment the menu opens.
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu] { fillSamplesMenu(*menu, m_observer->board()); });
    // A first filling, so the menu already has entries before it is opened.
    fillSamplesMenu(*menu, m_observer->board());
    m_samples->setMenu(menu);
    row->addWidget(m_samples);

    m_supply = new QComboBox;
    m_supply->setFixedWidth(60);
    m_supply->setToolTip(QStringLiteral("Napětí zdroje (+5V / supply)"));
    // Items are added in list order, so a row number in the combo box is also the supply index
    // given to the model.
    const auto& supplies = BreadboardParts::supplyVoltages();
    for (std::size_t i = 0; i < supplies.size(); ++i) {
        m_supply->addItem(railText(supplies[i]), static_cast<int>(i));
    }
    // `activated` fires on a user's choice and not on setCurrentIndex, so refresh can set the row
    // without writing back to the model. The comparison skips choosing the same row again.
    connect(m_supply, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index != m_observer->board().supplyIndex()) {
            m_observer->board().setSupplyIndex(index);
        }
    });
    m_boardSupply = new QLabel(QStringLiteral("3,3 V"));
    m_boardSupply->setToolTip(QStringLiteral("Napájení z desky"));
    m_boardSupply->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    row->addWidget(m_supply);
    row->addWidget(m_boardSupply);

    m_scale = new QComboBox;
    m_scale->setFixedWidth(110);
    m_scale->setToolTip(QStringLiteral("Měřítko analogových vstupů AI"));
    const auto& scales = BreadboardParts::analogScales();
    for (std::size_t i = 0; i < scales.size(); ++i) {
        m_scale->addItem(QString::fromStdString(scales[i]), static_cast<int>(i));
    }
    // Works like the supply box: the row is the scale index, and only a different choice by the
    // user reaches the model.
    connect(m_scale, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index != m_observer->board().scale()) {
            m_observer->board().setScale(index);
        }
    });
    row->addWidget(m_scale);

    m_enlarge = new QToolButton;
    setSymbol(m_enlarge, QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_enlarge->setToolTip(QStringLiteral("Zvětšit nepájivé pole na celou obrazovku"));
    connect(m_enlarge, &QToolButton::clicked, this, &BreadboardInteractiveView::showSheet);
    row->addWidget(m_enlarge);

    m_clear = new QToolButton;
    setSymbol(m_clear, QStringLiteral("trash"));
    m_clear->setToolTip(QStringLiteral("Vymazat všechny součástky a kabely"));
    connect(m_clear, &QToolButton::clicked, this, [this] { m_observer->board().clearBoard(); });
    row->addWidget(m_clear);
}

// Whole voltages lose their decimals and others get one with a decimal comma: 5.0 becomes "5 V"
// and 3.3 becomes "3,3 V".
QString BreadboardInteractiveView::railText(double volts) {
    if (volts == std::round(volts)) {
        return QString::fromStdString(NumberText::fixed(volts, 0)) + QStringLiteral(" V");
    }
    return QString::fromStdString(NumberText::fixed(volts, 1))
               .replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" V");
}

void BreadboardInteractiveView::refresh() {
    const Breadboard& board = m_observer->board();
    m_badge->setText(railText(board.supplyVoltage()));
    // A board whose supply pin is named "+5V" gets the voltage choice; any other shows the fixed
    // label in its place.
    const bool fiveVolt = board.circuit().pinout.supply == "+5V";
    m_supply->setVisible(fiveVolt);
    m_boardSupply->setVisible(!fiveVolt);
    const auto index = board.supplyIndex();
    // An index outside the list becomes -1, which leaves the box without a selection instead of
    // showing a wrong voltage.
    m_supply->setCurrentIndex(index >= 0 && index < m_supply->count() ? static_cast<int>(index)
                                                                      : -1);
    const int scale = board.scale();
    m_scale->setCurrentIndex(scale >= 0 && scale < m_scale->count() ? scale : -1);
}

void BreadboardInteractiveView::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    // Kept as well as passed on, because showSheet starts the enlarged editor from the latest
    // snapshot.
    m_snapshot = snapshot;
    m_strip->setSnapshot(snapshot);
    m_boardArea->setSnapshot(snapshot);
}

void BreadboardInteractiveView::showSheet() {
    // A non-null pointer means that a sheet is still open, so a second request does nothing.
    if (m_sheet != nullptr) {
        return;
    }
    m_sheet = new QDialog(this);
    m_sheet->setModal(true);
    m_sheet->setMinimumSize(840, 480);
    m_sheet->setWindowTitle(QStringLiteral("Nepájivé pole – Interaktivní simulace"));
    auto* column = new QVBoxLayout(m_sheet);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Nepájivé pole – Interaktivní simulace"));
    title->setStyleSheet(QStringLiteral("font: bold 14pt;"));
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    // Push buttons in a dialog are auto-default, so without this Enter could press the button and
    // close the sheet.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, m_sheet, &QDialog::reject);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);
    column->addLayout(header);
    // Shares the board itself, not a copy, so edits made in the sheet are still there after it
    // closes. The inner view creates its own observer.
    auto* inner =
        new BreadboardInteractiveView(m_observer->sharedBoard(), m_snapshot, m_braxo, m_zariZez);
    inner->setObjectName(QStringLiteral("sheetEditor"));
    // The sheet's board is drawn larger; the editor's gestures stay in board points.
    inner->boardArea()->setZoom(1.15);
    column->addWidget(inner, 0, Qt::AlignCenter);
    column->addStretch(1);
    new DigitKeysOnward(*m_sheet, *this);
    // Escape closes the sheet as "Zavřít" does.
    connect(m_sheet, &QDialog::finished, this, [this] {
        // Deletion waits for the event loop because the dialog is still emitting its signal here.
        // Clearing the pointer lets the next click open a new sheet.
        m_sheet->deleteLater();
        m_sheet = nullptr;
    });
    // open() returns at once, unlike exec(), so the cleanup has to happen in the `finished`
    // handler.
    m_sheet->open();
}

} // namespace tarvik
