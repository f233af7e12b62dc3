/*
 * Plays three scripted breadboard scenarios against a simulated project and ends each with a PNG.
 * withRun loads the project, builds its simulator, cuts the shared breadboard off from storage and
 * hands a Run to the scenario's lambda. The lambda wires the board, attaches it to the simulator
 * and then alternates simulator steps with board ticks, so the board works from the outputs the
 * program has just produced. The status of the final picture becomes the scenario's result. Two
 * clocks run side by side: the simulator moves by the project's cycle delay, while one board tick
 * is 40 ms.
 */
#include "selftest/BreadboardScenarios.h"

#include "Uuid.h"
#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardInteractiveView.h"
#include "canvas/OffscreenRender.h"
#include "project/QvnProject.h"
#include "selftest/HarnessBoard.h"
#include "selftest/LightPictures.h"
#include "selftest/OffscreenWriters.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/NumberText.h"
#include "simulator/Simulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace tarvik {

namespace {

// The same 40 ms in two units: seconds for the board's step, milliseconds for the schedule of the
// RC run. Change both together, or the circuit ages at a different rate than the printed time.
constexpr double tickSeconds = 0.04;
constexpr double tickMs = 40;
// Also serves as the step length when the project has no positive cycle delay, which makes the RC
// run a single step.
constexpr double rcRunMs = 40000;
constexpr double printEveryMs = 1000;

// "%5.1f" without the locale's decimal comma.
std::string rightAligned(const std::string& text, std::size_t width) {
    // The length test comes first because the subtraction is unsigned: text longer than the width
    // would wrap to a huge count of spaces. With width 5, "12.5" gains one space and "1000.0"
    // comes back as it is.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Moves all cables that start at a digital pin to DIO 4 and leaves supply cables alone. Call it
// before addServoGroup: run afterwards, it would pull the servo's own DIO 3 cable to pin 4 as
// well.
void rewireToDio4(Breadboard& board) {
    std::vector<PlcCable> cables = board.cables();
    for (PlcCable& cable : cables) {
        if (cable.source.kind == PlcPinSource::Kind::dio) {
            cable.source = PlcPinSource::dio(4);
        }
    }
    board.setCables(std::move(cables));
}

// Adds a servo across columns 24 to 26. The DIO 3 cable meets its first pin in column 24, a wire
// from the plus rail its second in 25, and a wire to the minus rail its third in 26, so the column
// numbers have to move together.
void addServoGroup(Breadboard& board) {
    std::vector<PlcCable> cables = board.cables();
    cables.push_back(
        PlcCable::make(newUuidText(), PlcPinSource::dio(3), BreadboardHole::row("A", 24)));
    board.setCables(std::move(cables));
    // Reads the list back from the board for each part, so a part added a moment ago is kept when
    // the whole list is set again.
    const auto add = [&board](PlacedComponent component) {
        std::vector<PlacedComponent> components = board.components();
        components.push_back(std::move(component));
        board.setComponents(std::move(components));
    };
    add(PlacedComponent::make(newUuidText(), ComponentKind::servo, BreadboardHole::row("C", 24),
                              BreadboardHole::row("C", 25), BreadboardHole::row("C", 26)));
    add(PlacedComponent::make(newUuidText(), ComponentKind::wire, BreadboardHole::topPlus(25),
                              BreadboardHole::row("A", 25)));
    add(PlacedComponent::make(newUuidText(), ComponentKind::wire, BreadboardHole::row("A", 26),
                              BreadboardHole::topMinus(26)));
}

// Takes the first match in the board's own order; a board without such a part gives an empty id.
std::string firstOf(const Breadboard& board, ComponentKind kind) {
    for (const PlacedComponent& component : board.components()) {
        if (component.kind == kind) {
            return component.id;
        }
    }
    return {};
}

// A device without a note gives empty text, so the reading's line is still printed, with nothing
// after the bar.
std::string noteOf(const Breadboard& board, const std::string& id) {
    const auto& notes = board.circuit().deviceNotes;
    const auto found = notes.find(id);
    return found == notes.end() ? std::string() : found->second;
}

} // namespace

/// One scenario's project, simulator and the shared breadboard bound to it; the breadboard is
/// detached when the run ends, since its target refers to the simulator.
struct BreadboardScenarios::Run {
    QvnProject project;
    // Filled in by withRun right after construction. snapshot, tick and attach dereference it, so
    // none of them may be called earlier.
    std::unique_ptr<Simulator> simulator;
    std::shared_ptr<Breadboard> board = Breadboard::shared();
    BoardTarget target;
    bool braxo = true;
    // Simulated milliseconds, carried from one printReadings call to the next so that the
    // simulator's time goes on between stages instead of starting over.
    double clock = 0;
    std::string dallasID;
    std::string servoID;

    explicit Run(QvnProject loaded) : project(std::move(loaded)) {}
    // The destructor's body runs before the members are destroyed, so the board is stopped while
    // the simulator its target refers to still exists.
    ~Run() { board->stop(); }

    std::optional<VirtualBoard::Snapshot> snapshot() const {
        return VirtualBoard::snapshot(*simulator);
    }
    // Takes a fresh snapshot on each call, so the order is simulator step first, tick second. The
    // board advances by 40 ms whatever the project's cycle delay is.
    void tick() { board->step(VirtualBoard::snapshot(*simulator), tickSeconds); }
    void attach(const BoardLook& flags, const BoardPinout& pinout, bool braxoMode) {
        target = HarnessBoard::target(*simulator, flags, pinout);
        board->setBraxo(braxoMode);
        board->start(target, braxoMode);
    }
    // Carries over just the braxo flag of the project's look; the other flags keep their defaults.
    BoardLook schoolBoard() const {
        BoardLook look;
        look.braxo = braxo;
        return look;
    }
};

BreadboardScenarios::BreadboardScenarios(HarnessContext context) : m_context(std::move(context)) {}

BreadboardScenarios::~BreadboardScenarios() = default;

std::optional<int> BreadboardScenarios::resistorIndex(const std::string& text) {
    const std::optional<double> number = NumberText::parse(text);
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    // Truncates before the range test, so 2147483647.9 still counts as 2147483647. The test has to
    // come before the cast, since converting a double outside int's range is undefined behaviour.
    // "2.9" gives 2 and "3000000000" gives none.
    const double whole = std::trunc(*number);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

std::string BreadboardScenarios::optionalText(const std::optional<bool>& value) {
    if (!value) {
        return "nil";
    }
    return *value ? "Optional(true)" : "Optional(false)";
}

std::string BreadboardScenarios::rcLine(double seconds, double volts,
                                        const std::optional<VirtualBoard::Snapshot>& snapshot) {
    // Stays -1 when there is no snapshot, when it has no analog inputs or when AI0 has no value,
    // which keeps "unknown" apart from a measured 0.
    int ai0 = -1;
    if (snapshot && !snapshot->ai.empty() && snapshot->ai[0]) {
        ai0 = *snapshot->ai[0];
    }
    // A missing snapshot and a channel past the end of the list both count as an unknown output
    // and print as "nil", so a board with few outputs still yields a full line.
    const auto dout = [&snapshot](std::size_t channel) -> std::optional<bool> {
        return snapshot && channel < snapshot->dout.size() ? snapshot->dout[channel] : std::nullopt;
    };
    // The time is padded to five characters to keep the columns in line. One second at half a volt
    // without a snapshot gives "t=  1.0 s  V=0.500  AI0=-1  DO4=nil  DO6=nil  DO7=nil".
    return "t=" + rightAligned(NumberText::fixed(seconds, 1), 5) +
           " s  V=" + NumberText::fixed(volts, 3) + "  AI0=" + std::to_string(ai0) +
           "  DO4=" + optionalText(dout(4)) + "  DO6=" + optionalText(dout(6)) +
           "  DO7=" + optionalText(dout(7)) + "\n";
}

int BreadboardScenarios::withRun(const std::string& projectPath, bool clearCircuits,
                                 const std::function<int(Run&)>& body) {
    // Declared first and so destroyed last: the light palette stays in force until the Run and the
    // views made in the body are gone.
    const LightPictures light;
    std::optional<QvnProject> project = OffscreenRender::loadProject(projectPath);
    if (!project) {
        m_context.err << "cannot load " << projectPath << std::endl;
        return 1;
    }
    Run run(std::move(*project));
    // Built from the project inside run, because the local one has been moved from by now.
    run.simulator = HarnessBoard::simulator(run.project);
    // Has to come before the circuits are cleared and before the body edits the board; otherwise
    // the scenario's wiring could end up in the user's stored breadboard.
    run.board->stopPersisting();
    run.braxo = HarnessBoard::look(run.project).braxo;
    if (clearCircuits && !run.board->circuits().empty()) {
        run.board->setCircuits({});
    }
    // The status is computed while run is alive; its destructor then detaches the board.
    return body(run);
}

int BreadboardScenarios::writeBoard(Run& run, const std::string& output, int width, int height) {
    // Declared before the framed view, so it is destroyed after it; the view is made with the
    // settings and the tone generator this object holds.
    HarnessBoard pictures(m_context.settings);
    const std::unique_ptr<QWidget> framed = OffscreenWriters::framed(
        pictures.view(
            HarnessBoard::target(*run.simulator, run.schoolBoard(), BoardPinout::braxoP()), false),
        QSize(width, height));
    return writePicture(*framed, output);
}

// Turns the result of the render into the process status, with a line on the error stream when the
// file was not written.
int BreadboardScenarios::writePicture(QWidget& framed, const std::string& output) {
    if (OffscreenWriters::renderImagePNG(framed, QString::fromLocal8Bit(output))) {
        return 0;
    }
    m_context.err << "cannot write " << output << std::endl;
    return 1;
}

int BreadboardScenarios::runRCResistorTest(const std::string& projectPath,
                                           const std::string& output,
                                           const std::optional<std::string>& resistor) {
    // The stored circuits need no clearing here, since setCircuits below replaces the whole list.
    return withRun(projectPath, false, [&](Run& run) {
        Breadboard& board = *run.board;
        board.setSupplyIndex(1);
        board.setScale(3);
        // DO4 charges the capacitor through the resistor and AI0 measures it; there is no
        // discharge output and no digital input. The capacitor and the resistor are given as
        // indexes, not as values in farads or ohms.
        RcCircuit circuit;
        circuit.id = newUuidText();
        circuit.capacitor = 2;
        circuit.resistor = 3;
        circuit.charge = 4;
        circuit.discharge = std::nullopt;
        circuit.measure = 0;
        circuit.digital = std::nullopt;
        board.setCircuits({circuit});
        // Text that is absent or not a usable number leaves resistor index 3 in place. An override
        // such as "5.7" selects index 5. The circuit keeps its id, which the voltage lookup in the
        // loop relies on.
        if (const std::optional<int> index = resistor ? resistorIndex(*resistor) : std::nullopt) {
            circuit.resistor = *index;
            board.setCircuits({circuit});
        }
        // Set before the loop so that the program's first step already sees both inputs.
        run.simulator->setAnalogInput(1, 3000);
        run.simulator->setAnalogInput(2, 4500);
        run.attach(run.schoolBoard(), BoardPinout::braxoP(), run.braxo);

        const double delay =
            run.simulator->cycleDelay() > 0 ? run.simulator->cycleDelay() : rcRunMs;
        double t = 0;
        double nextTick = 0;
        double nextPrint = 0;
        do {
            run.simulator->step(t);
            t += delay;
            // Catches the board up with simulated time. With a cycle delay of 100 ms the first
            // step moves t to 100 and gives ticks for 0, 40 and 80; the next gives 120, 160 and
            // 200. With a delay of 10 ms the steps that do not reach the next multiple of 40 give
            // no tick.
            while (t >= nextTick) {
                run.tick();
                nextTick += tickMs;
            }
            // An if rather than a while, so a step prints at most one line even when it spans
            // several seconds. With a delay of 100 ms the first line shows 0.1 s, the following
            // ones 1.0, 2.0 and so on to 40.0.
            if (t >= nextPrint) {
                // A circuit without a computed voltage is not in the map and prints as 0.
                const auto volts = board.volts().find(circuit.id);
                m_context.out << rcLine(t / 1000, volts == board.volts().end() ? 0 : volts->second,
                                        run.snapshot())
                              << std::flush;
                nextPrint += printEveryMs;
            }
        } while (t < rcRunMs);
        return writeBoard(run, output, 2400, 260);
    });
}

void BreadboardScenarios::printReadings(Run& run, const QString& label, double duration) {
    // The end counts from where the last stage left the clock, and a stage may overrun it by part
    // of a step. With a delay of 40 ms and a duration of 500, steps run at 0, 40 and so on to 480,
    // thirteen in all, and the next stage starts at 520.
    const double end = run.clock + duration;
    // Without a positive cycle delay the stage is one step long, which also keeps the loop from
    // running forever.
    const double delay = run.simulator->cycleDelay() > 0 ? run.simulator->cycleDelay() : duration;
    while (end > run.clock) {
        run.simulator->step(run.clock);
        run.clock += delay;
        run.tick();
    }
    const std::string name = label.toStdString();
    const BreadboardCircuit& circuit = run.board->circuit();
    const auto angle = circuit.servoAngles.find(run.servoID);
    // Cuts the angle to whole degrees, so 89.9 prints as 89°; a dash stands for a servo the
    // circuit has no angle for.
    const std::string angleText =
        angle == circuit.servoAngles.end()
            ? std::string("–")
            : std::to_string(static_cast<long long>(std::trunc(angle->second))) + "°";
    m_context.out << "[" << name << "] servo: " << angleText << " | "
                  << noteOf(*run.board, run.servoID) << "\n"
                  << std::flush;

    const auto& modules = run.simulator->modules();
    const auto dallas = std::find_if(modules.begin(), modules.end(),
                                     [](const auto& module) { return module->type == "DS18B20"; });
    // Both outputs are read by index below, so a sensor block with fewer than two is treated like
    // a missing one.
    if (dallas == modules.end() || (*dallas)->outputs.size() < 2) {
        // A project without the sensor block has no reading to show.
        m_context.out << "[" << name << "] dallas: –\n" << std::flush;
        return;
    }
    const auto& outputs = (*dallas)->outputs;
    m_context.out << "[" << name << "] dallas: T=" << outputs[0].value.intValue()
                  << " St=" << (outputs[1].value.isTrue() ? "true" : "false") << " | "
                  << noteOf(*run.board, run.dallasID) << "\n"
                  << std::flush;
}

int BreadboardScenarios::testBreadboardDevices(const std::string& projectPath,
                                               const std::string& output) {
    return withRun(projectPath, true, [&](Run& run) {
        Breadboard& board = *run.board;
        board.loadDallasExample();
        // Runs before addServoGroup, so the servo's cable keeps DIO 3 while the sensor's goes to
        // DIO 4.
        rewireToDio4(board);
        run.dallasID = firstOf(board, ComponentKind::dallas);
        std::vector<PlacedComponent> components = board.components();
        // Gives the sensor a known temperature, found by id, before the board is attached, so the
        // first reading already works with 31.5 °C.
        for (PlacedComponent& component : components) {
            if (component.id == run.dallasID) {
                component.temperatureCelsius = 31.5;
            }
        }
        board.setComponents(std::move(components));
        addServoGroup(board);
        run.servoID = firstOf(board, ComponentKind::servo);
        run.attach(run.schoolBoard(), BoardPinout::braxoP(), run.braxo);
        run.clock = 0;

        run.simulator->setAnalogInput(1, 512);
        printReadings(run, QStringLiteral("AI1=512"), 500);
        run.simulator->setAnalogInput(1, 1023);
        printReadings(run, QStringLiteral("AI1=1023"), 500);

        // Keeps the complete list, so that the later stage can put back the same resistor with the
        // same id and place.
        std::vector<PlacedComponent> withResistor = board.components();
        const auto resistor =
            std::find_if(withResistor.begin(), withResistor.end(), [](const PlacedComponent& part) {
                return part.kind == ComponentKind::resistor;
            });
        if (resistor != withResistor.end()) {
            std::vector<PlacedComponent> without = withResistor;
            // The iterator belongs to the other vector, so its offset is carried over: a resistor
            // at index 2 there is erased at index 2 here.
            without.erase(without.begin() + (resistor - withResistor.begin()));
            board.setComponents(std::move(without));
        }
        printReadings(run, QStringLiteral("bez pull-upu"), 300);
        // Puts the resistor back before the supply is cut, so the next stage shows the effect of
        // the missing +5 V alone.
        if (resistor != withResistor.end()) {
            board.setComponents(std::move(withResistor));
        }

        std::vector<PlcCable> cables = board.cables();
        // Takes away all supply cables and leaves ground and signal cables in place.
        std::erase_if(cables, [](const PlcCable& cable) {
            return cable.source.kind == PlcPinSource::Kind::vcc;
        });
        board.setCables(std::move(cables));
        printReadings(run, QStringLiteral("bez +5V"), 300);

        board.loadDallasExample();
        rewireToDio4(board);
        addServoGroup(board);
        printReadings(run, QStringLiteral("znovu zapojeno"), 300);
        return writeBoard(run, output, 2400, 420);
    });
}

int BreadboardScenarios::renderBreadboardPlus(const std::string& projectPath,
                                              const std::string& output) {
    return withRun(projectPath, true, [&](Run& run) {
        Breadboard& board = *run.board;
        // The breadboard is shared and may already hold parts; withRun clears just the circuits,
        // so parts and cables are emptied here.
        board.setComponents({});
        board.setCables({});

        const auto hole = [](const char* letter, int column) {
            return BreadboardHole::row(letter, column);
        };
        std::vector<PlacedComponent> parts;
        PlacedComponent pot = PlacedComponent::make(newUuidText(), ComponentKind::potentiometer,
                                                    hole("C", 2), hole("C", 3), hole("C", 4));
        pot.position = 0.7;
        parts.push_back(pot);
        PlacedComponent ldr = PlacedComponent::make(newUuidText(), ComponentKind::photoresistor,
                                                    hole("C", 6), hole("C", 8));
        ldr.lux = 800;
        parts.push_back(ldr);
        parts.push_back(PlacedComponent::make(newUuidText(), ComponentKind::buzzer, hole("C", 10),
                                              hole("C", 12)));
        PlacedComponent dht = PlacedComponent::make(newUuidText(), ComponentKind::dht22,
                                                    hole("C", 14), hole("C", 15), hole("C", 16));
        dht.temperatureCelsius = 24.5;
        dht.humidity = 58;
        parts.push_back(dht);
        // A module that cannot be made is left out, and the picture is drawn without it.
        if (auto sonar = PlacedComponent::module(ComponentKind::hcsr04, hole("E", 19))) {
            sonar->distance = 37;
            parts.push_back(*sonar);
        }
        for (const auto& [kind, at] : {std::pair{ComponentKind::lcdModule, hole("J", 4)},
                                       std::pair{ComponentKind::tm1637Module, hole("J", 20)}}) {
            if (auto module = PlacedComponent::module(kind, at)) {
                parts.push_back(*module);
            }
        }
        board.setComponents(std::move(parts));

        std::vector<PlcCable> cables;
        // The cables end in the columns of the parts they serve: I4 to I7 next to the LCD module
        // at J4, I20 to I23 next to the TM1637 module at J20, and A10 and A12 at the two pins of
        // the buzzer. Moving a part means moving its cables too.
        for (const auto& [source, at] : {
                 std::pair{PlcPinSource::vcc(), hole("I", 5)},
                 std::pair{PlcPinSource::gnd(), hole("I", 4)},
                 std::pair{PlcPinSource::dio(2), hole("I", 6)},
                 std::pair{PlcPinSource::dio(3), hole("I", 7)},
                 std::pair{PlcPinSource::dio(12), hole("I", 20)},
                 std::pair{PlcPinSource::dio(10), hole("I", 21)},
                 std::pair{PlcPinSource::vcc(), hole("I", 22)},
                 std::pair{PlcPinSource::gnd(), hole("I", 23)},
                 std::pair{PlcPinSource::dio(13), hole("A", 10)},
                 std::pair{PlcPinSource::gnd(), hole("A", 12)},
             }) {
            cables.push_back(PlcCable::make(newUuidText(), source, at));
        }
        board.setCables(std::move(cables));

        // The flags are set by hand, so the picture does not depend on the profile of the project
        // that was loaded.
        BoardLook zariZez;
        zariZez.braxo = false;
        zariZez.zariZez = true;
        // Attached in the non-school-board mode; only the loop below ticks it.
        run.attach(zariZez, BoardPinout::zariZez(), false);
        run.simulator->setDigitalInput(0, true);
        // Ticks the board once after each simulator step. With a delay of 40 ms that makes 15
        // steps, at 0 to 560, and 0.6 s of board time.
        HarnessBoard::runTo(*run.simulator, 600, [&run] { run.tick(); });

        const std::optional<VirtualBoard::Snapshot> snapshot = run.snapshot();
        // Without a snapshot the view gets a default one, so a picture is still attempted.
        auto view = std::make_unique<BreadboardInteractiveView>(
            run.board, snapshot.value_or(VirtualBoard::Snapshot{}), false, true);
        const std::unique_ptr<QWidget> framed =
            OffscreenWriters::framed(std::move(view), QSize(900, 420));
        return writePicture(*framed, output);
    });
}

} // namespace tarvik
