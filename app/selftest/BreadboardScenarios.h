#pragma once

#include "selftest/HarnessContext.h"
#include "simulator/BoardTarget.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tarvik {

class Breadboard;
class Simulator;

/// The breadboard scenarios of the launch modes: the shared breadboard, cut off from the user's
/// defaults, next to a simulator that runs a project. They print what they measure, write one
/// picture and return the process's status: 0 when the picture was written, else 1 with a
/// line on the error stream (also when the project cannot be read, and then nothing is
/// printed).
class BreadboardScenarios {
public:
    explicit BreadboardScenarios(HarnessContext context);
    ~BreadboardScenarios();

    /// An RC circuit on DO4 and AI0 for 40 simulated seconds, one line per second; `resistor`
    /// is the text of TARVIK_RC_RESISTOR, when set.
    int runRCResistorTest(const std::string& projectPath, const std::string& output,
                          const std::optional<std::string>& resistor);
    /// The Dallas sample and a servo rewired in five stages, two lines after each.
    int testBreadboardDevices(const std::string& projectPath, const std::string& output);
    /// A demo layout of sensors and modules on a ZariZez, only pictured.
    int renderBreadboardPlus(const std::string& projectPath, const std::string& output);

    /// The resistor index the variable's text asks for: its whole text as a number, truncated
    /// towards zero; none for anything else, for values that are not finite or beyond int.
    static std::optional<int> resistorIndex(const std::string& text);
    /// One line of the RC run (with its line feed).
    static std::string rcLine(double seconds, double volts,
                              const std::optional<VirtualBoard::Snapshot>& snapshot);
    /// An optional truth value as "Optional(true)", "Optional(false)" or "nil".
    static std::string optionalText(const std::optional<bool>& value);

private:
    struct Run;

    /// Steps to `duration` ms past the shared clock with one breadboard tick per step and
    /// prints the servo and Dallas lines.
    void printReadings(Run& run, const QString& label, double duration);
    /// Runs `body` on the project's run, with the shared breadboard cut off from the user's
    /// defaults and without RC circuits when asked, and returns its status; 1 with a line on
    /// the error stream when the project cannot be read.
    int withRun(const std::string& projectPath, bool clearCircuits,
                const std::function<int(Run&)>& body);
    int writeBoard(Run& run, const std::string& output, int width, int height);
    int writePicture(QWidget& framed, const std::string& output);

    HarnessContext m_context;
};

} // namespace tarvik
