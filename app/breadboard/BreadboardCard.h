#pragma once

#include "simulator/VirtualBoard.h"

#include <QWidget>

#include <memory>

namespace tarvik {

class Breadboard;
class BreadboardInteractiveView;

/// The card through which a board view of a running simulation shows its breadboard: the
/// interactive editor on the board target's breadboard, with fresh view state.
class BreadboardCard : public QWidget {
    Q_OBJECT

public:
    BreadboardCard(std::shared_ptr<Breadboard> board, const VirtualBoard::Snapshot& snapshot,
                   bool braxo, bool zariZez, QWidget* parent = nullptr);

    /// The board's pin states changed.
    void setSnapshot(const VirtualBoard::Snapshot& snapshot);
    BreadboardInteractiveView* editor() const { return m_editor; }

private:
    BreadboardInteractiveView* m_editor;
};

} // namespace tarvik
