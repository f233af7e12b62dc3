#pragma once

// A real simulator of a small fixture project behind a board target, with the view's settings
// in a temporary store and a tone generator over an output that plays nothing.

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardLayout.h"
#include "breadboard/RcCircuit.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "simulation/BoardSettings.h"
#include "simulation/ToneGenerator.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace tarvik::testing {

/// Gives the breadboard one RC circuit measuring each named analog input, and no other part, so
/// that exactly those inputs count as fed by the breadboard.
inline void wireAnalogInputs(Breadboard& board, const std::set<int>& channels) {
    BreadboardLayout layout;
    for (const int channel : channels) {
        RcCircuit circuit;
        circuit.id = "00000000-0000-0000-0000-0000000000" + std::to_string(10 + channel);
        circuit.measure = channel;
        layout.circuits.push_back(circuit);
    }
    board.apply(layout);
}

/// An audio output that takes every start and plays nothing.
class SilentOutput final : public ToneOutput {
public:
    int preferredRate() override { return 48000; }
    bool start(QIODevice&, int) override { return true; }
    void stop() override {}
};

class BoardRig {
public:
    explicit BoardRig(const char* fixture = "simulation/board.qvn")
        : store(dir.filePath("settings.json").toStdString()), settings(store),
          tone(std::make_unique<SilentOutput>()), breadboard(std::make_shared<Breadboard>()) {
        QFile file(QStringLiteral(TARVIK_TEST_DATA_DIR "/") + fixture);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fixture;
        const QByteArray bytes = file.readAll();
        project = std::make_unique<QvnProject>(
            QvnProject::read(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
        sim = SimulatorBuilder::build(*project, BlockCatalog::shared());
        step();
    }

    /// A target over the simulator (none while `running` is false) with the shield's flags.
    BoardTarget target(const BoardPinout& pinout = BoardPinout::braxoP(), bool braxo = true,
                       bool zariZez = false, bool microbit = false) {
        BoardTarget t;
        t.snapshot = [this]() -> std::optional<VirtualBoard::Snapshot> {
            if (!running) {
                return std::nullopt;
            }
            if (forced) {
                return forced;
            }
            return VirtualBoard::snapshot(*sim);
        };
        t.perform = [this](const std::function<void(Simulator&)>& action) {
            if (running) {
                ++performed;
                action(*sim);
            }
        };
        t.braxo = braxo;
        t.zariZez = zariZez;
        t.microbit = microbit;
        t.pinout = pinout;
        t.breadboard = breadboard;
        return t;
    }

    std::unique_ptr<VirtualBoardView> view(BoardTarget t, bool scrolls = true) {
        return std::make_unique<VirtualBoardView>(std::move(t), QStringLiteral("Nic neběží"),
                                                  scrolls, settings, tone);
    }

    void step() {
        sim->step(now);
        now += 1000;
    }
    VirtualBoard::Snapshot snapshot() { return VirtualBoard::snapshot(*sim); }

    QTemporaryDir dir;
    SettingsStore store;
    BoardSettings settings;
    ToneGenerator tone;
    std::shared_ptr<Breadboard> breadboard;
    std::unique_ptr<QvnProject> project;
    std::unique_ptr<Simulator> sim;
    bool running = true;
    /// A snapshot shown instead of the simulator's.
    std::optional<VirtualBoard::Snapshot> forced;
    int performed = 0;
    double now = 0;
};

} // namespace tarvik::testing
