#pragma once

#include "simulation/BoardLook.h"
#include "simulation/BoardSettings.h"
#include "simulation/ToneGenerator.h"
#include "simulator/BoardTarget.h"

#include <QString>

#include <functional>
#include <memory>

namespace tarvik {

class QvnProject;
class SettingsStore;
class Simulator;
class VirtualBoardView;

/// What the render and test scenarios share: their simulator, a board target over it and
/// board views that read the stored board settings and never open the sound output.
class HarnessBoard {
public:
    explicit HarnessBoard(SettingsStore& settings);
    HarnessBoard(const HarnessBoard&) = delete;
    HarnessBoard& operator=(const HarnessBoard&) = delete;

    /// A simulator of the project with the shared catalog; no step run.
    static std::unique_ptr<Simulator> simulator(const QvnProject& project);
    /// Steps from 0 by the cycle delay until `until` ms is reached; the first step is at 0.
    /// `afterStep` runs after each step.
    static void runTo(Simulator& simulator, double until,
                      const std::function<void()>& afterStep = {});
    /// Snapshots of and writes to this simulator, with the look's flags, that pin map and the
    /// shared breadboard.
    static BoardTarget target(Simulator& simulator, const BoardLook& look,
                              const BoardPinout& pinout);
    /// The look of the project's PROFILE.
    static BoardLook look(const QvnProject& project);

    /// A board view over the target with the idle text of the editor's board.
    std::unique_ptr<VirtualBoardView> view(BoardTarget target, bool scrolls);

private:
    BoardSettings m_settings;
    ToneGenerator m_tone;
};

} // namespace tarvik
