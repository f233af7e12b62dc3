#pragma once

#include "simulation/BoardLook.h"
#include "simulator/VirtualBoard.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace tarvik {

class BreadboardAttachment;
class QvnDocument;
class Simulator;
class VirtualBoardView;

/// The virtual board panel of a project window: the drawn board of the project's profile over
/// the window's simulation, with its breadboard. It is empty until the window has bound its
/// breadboard.
class BoardPanel : public QWidget {
    Q_OBJECT

public:
    using Look = BoardLook;

    BoardPanel(QvnDocument& document, BreadboardAttachment& breadboard, QWidget* parent = nullptr);

    /// The look for a raw PROFILE value.
    static Look look(const std::string& profile) { return BoardLook::of(profile); }
    static QString idleMessage();

    /// Whether the board is shown (the breadboard is bound).
    bool hasBoard() const;
    /// The height that shows the whole board without scrolling down.
    int neededHeight() const;
    /// The drawn board; none until the breadboard is bound.
    VirtualBoardView* boardView() const { return m_view; }

    using Snapshot = std::function<std::optional<VirtualBoard::Snapshot>()>;
    using Perform = std::function<void(const std::function<void(Simulator&)>&)>;
    /// Where the board reads the window's simulation and sends its writes; without them the
    /// board stays idle.
    void setSimulation(Snapshot snapshot, Perform perform);
    /// A new frame of the simulation: the board redraws from a fresh snapshot.
    void setFrame(int frame);

private:
    void update();

    QvnDocument& m_document;
    BreadboardAttachment& m_breadboard;
    Snapshot m_snapshot;
    Perform m_perform;
    VirtualBoardView* m_view = nullptr;
};

} // namespace tarvik
