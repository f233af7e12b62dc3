#pragma once

// A micro:bit board view over a real simulator of a small fixture project, with a breadboard
// that feeds the chosen analog channels (wireAnalogInputs).

#include "BoardRig.h"
#include "simulation/BoardSections.h"
#include "simulation/MicrobitBoardView.h"

#include <set>

namespace tarvik::testing {

struct MicrobitRig {
    MicrobitRig() {
        rig.breadboard = fake;
        view = rig.view(rig.target(BoardPinout::microbit(), false, false, true));
        view->resize(1200, 600);
        view->show();
        board = qobject_cast<MicrobitBoardView*>(
            view->sections().content(BoardSections::Kind::microbit));
    }

    /// Shows that snapshot as the next frame.
    void show(const VirtualBoard::Snapshot& snapshot) {
        rig.forced = snapshot;
        view->setFrame(++frame);
    }
    /// Digital input n as the simulator holds it now.
    bool input(int n) { return rig.sim->digitalInputs()[std::size_t(n)].value_or(false); }

    std::shared_ptr<Breadboard> fake = std::make_shared<Breadboard>();
    BoardRig rig{"simulation/microbit.qvn"};
    std::unique_ptr<VirtualBoardView> view;
    MicrobitBoardView* board = nullptr;
    int frame = 0;
};

} // namespace tarvik::testing
