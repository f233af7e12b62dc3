#pragma once

#include "breadboard/BreadboardPinChips.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tarvik {

class BreadboardObserver;

/// The board-pin strip above the breadboard: a header with the hint or the pending board pin,
/// and a scrolling row of chips, one per connection point of the board. A tap on a chip starts
/// a cable from it, cancels it or selects the cable already plugged from it. A running program
/// changes the snapshot every frame: the chips then keep their widgets and change only their
/// looks; they are made anew when the cables or the board's pins change.
class BreadboardPinStrip : public QWidget {
    Q_OBJECT

public:
    BreadboardPinStrip(BreadboardObserver& observer, QWidget* parent = nullptr);

    void setSnapshot(const VirtualBoard::Snapshot& snapshot);

    /// The chip buttons in row order (tests press them).
    const std::vector<QToolButton*>& chipButtons() const { return m_buttons; }
    QLabel* hint() const { return m_hint; }
    QLabel* pending() const { return m_pending; }
    QToolButton* cancel() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Shows the pending board pin in the header and the chips for the board and the snapshot,
    /// made anew when the cables or the pins differ from those shown.
    void refresh();
    void showPending();
    void rebuildChips(const PinChipRow& row);
    void addChip(const PinChip& chip);
    /// Brings the chip's button to the chip's looks; `before` is what it shows now, if anything.
    void showChip(QToolButton* button, const PinChip& chip, const PinChip* before);

    BreadboardObserver& m_observer;
    VirtualBoard::Snapshot m_snapshot;
    QLabel* m_hint;
    QLabel* m_pending;
    QToolButton* m_cancel;
    QHBoxLayout* m_chips;
    std::vector<QToolButton*> m_buttons;
    /// What the chips show now, and the cables they were made for.
    PinChipRow m_row;
    std::vector<PlcCable> m_cables;
};

} // namespace tarvik
