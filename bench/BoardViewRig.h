#pragma once

// A virtual board view for the benchmarks: the board target reads its snapshots from a function
// of the frame number, the settings sit in a temporary store and the tones play nowhere. A
// breadboard is attached, as the program always has one, so its card redraws with every frame.

#include "breadboard/Breadboard.h"
#include "settings/SettingsStore.h"
#include "simulation/BoardSettings.h"
#include "simulation/ToneGenerator.h"
#include "simulation/VirtualBoardView.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik::bench {

/// An audio output that refuses to start, so that no sound is made.
class NullOutput final : public ToneOutput {
public:
    int preferredRate() override { return 48000; }
    bool start(QIODevice&, int) override { return false; }
    void stop() override {}
};

/// Set the target's board and the settings, then `open` the view.
struct BoardViewRig {
    explicit BoardViewRig(std::function<VirtualBoard::Snapshot(int frame)> snapshotOf)
        : store(dir.filePath("settings.json").toStdString()), settings(store),
          tone(std::make_unique<NullOutput>()), snapshotOf(std::move(snapshotOf)) {
        target.snapshot = [this] { return std::optional(this->snapshotOf(frame)); };
        target.perform = [](const std::function<void(Simulator&)>&) {};
    }

    /// Makes the view for the target's board, shows it and gives it its first frame.
    void open() {
        // The breadboard takes the board's pins, as attaching it to a running board does.
        BreadboardCircuit circuit = breadboard->circuit();
        circuit.pinout = target.pinout;
        breadboard->setCircuit(std::move(circuit));
        target.breadboard = breadboard;
        view = std::make_unique<VirtualBoardView>(target, QStringLiteral("Nic"), false, settings,
                                                  tone);
        view->show();
        view->setFrame(++frame);
    }

    QTemporaryDir dir;
    SettingsStore store;
    BoardSettings settings;
    ToneGenerator tone;
    std::function<VirtualBoard::Snapshot(int frame)> snapshotOf;
    std::shared_ptr<Breadboard> breadboard = std::make_shared<Breadboard>();
    BoardTarget target;
    std::unique_ptr<VirtualBoardView> view;
    int frame = 0;
};

} // namespace tarvik::bench
