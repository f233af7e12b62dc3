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
/// a cable from it, cancels it or selects the cable already plugged from it.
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
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QToolButton* addChip(const PinChip& chip);

    BreadboardObserver& m_observer;
    VirtualBoard::Snapshot m_snapshot;
    QLabel* m_hint;
    QLabel* m_pending;
    QToolButton* m_cancel;
    QHBoxLayout* m_chips;
    std::vector<QToolButton*> m_buttons;
};

} // namespace tarvik
