#pragma once

// A ZariZez board view over a real simulator of a small fixture project, with a breadboard that
// feeds the chosen analog channels (wireAnalogInputs).

#include "MicrobitRig.h"
#include "simulation/ZariZezBoardArea.h"
#include "simulation/ZariZezBoardView.h"

#include <QTest>

namespace tarvik::testing {

struct ZariZezRig {
    ZariZezRig() {
        rig.breadboard = fake;
        view = rig.view(rig.target(BoardPinout::zariZez(), false, true, false));
        view->resize(1200, 800);
        view->show();
        board =
            qobject_cast<ZariZezBoardView*>(view->sections().content(BoardSections::Kind::zariZez));
        area = board->area();
    }
    /// The simulator's value of an analog input.
    std::int16_t ai(int channel) { return rig.sim->analogInput(channel).value_or(-1); }
    bool input(int n) { return rig.sim->digitalInputs()[std::size_t(n)].value_or(false); }
    /// One more step of the program, shown as the next frame.
    void next() {
        rig.step();
        view->setFrame(++frame);
    }
    void show(const VirtualBoard::Snapshot& snapshot) {
        rig.forced = snapshot;
        view->setFrame(++frame);
    }
    void click(ZariZezBoardArea::Part part) {
        QTest::mouseClick(area, Qt::LeftButton, {},
                          ZariZezBoardArea::target(part).center().toPoint());
    }

    std::shared_ptr<Breadboard> fake = std::make_shared<Breadboard>();
    BoardRig rig{"simulation/zarizez.qvn"};
    std::unique_ptr<VirtualBoardView> view;
    ZariZezBoardView* board = nullptr;
    ZariZezBoardArea* area = nullptr;
    int frame = 0;
};

} // namespace tarvik::testing
