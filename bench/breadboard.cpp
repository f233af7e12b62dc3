// The breadboard solver on generated layouts of 50, 200 and 800 parts (reported with their
// complexity in parts), a layout whose passes swing so that the settle step runs, the settle
// step alone on a resistor ladder as the direct-solve reference, and one circuit update of 200
// parts with ten devices against a simulator of 2,000 blocks. Goals: a solve of 200 parts under
// 1 ms and linear in parts; the update under 2 ms.

#include "breadboard/BreadboardCircuit.h"
#include "breadboard/BreadboardGeometry.h"
#include "breadboard/BreadboardRelaxation.h"
#include "breadboard/BreadboardSolver.h"
#include "project/CatalogView.h"
#include "project/XmlNode.h"
#include "simulator/BehaviourRegistry.h"
#include "simulator/Simulator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tarvik;
using Hole = BreadboardHole;

// The number fills the last twelve digits, so idOf(7) ends in 000000000007. The text is 36
// characters and its terminator, which fits the buffer of 40. Callers keep their ranges apart:
// generated parts count from 0, added devices from 5000, cables from 9000.
std::string idOf(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

/// Parts of the passive kinds between random holes, fed from both rails and ten board pins.
struct Layout {
    std::vector<PlacedComponent> components;
    std::vector<PlcCable> cables;
};

// The fixed seed makes a layout repeat from run to run of the same build, so timings stay
// comparable. Changing the number or order of the random() calls changes every layout after that
// point, and with it what the benchmarks measure.
Layout generated(int parts, unsigned seed = 7) {
    std::mt19937 random(seed);
    const auto& holes = BreadboardGeometry::allHoles();
    const auto hole = [&] { return holes[random() % holes.size()]; };
    // The resistor stands twice, so two draws in eight give one. The `% 8` below must follow the
    // length of this list.
    static const ComponentKind kinds[] = {
        ComponentKind::resistor,      ComponentKind::resistor,     ComponentKind::led,
        ComponentKind::capacitor,     ComponentKind::wire,         ComponentKind::button,
        ComponentKind::potentiometer, ComponentKind::photoresistor};
    Layout layout;
    for (int i = 0; i < parts; ++i) {
        // Three holes are drawn whatever the kind, so the choice of kind does not shift the random
        // sequence for later parts.
        auto part = PlacedComponent::make(idOf(i), kinds[random() % 8], hole(), hole(), hole());
        part.resistanceIndex = random() % 10;
        part.isPressed = random() % 2;
        layout.components.push_back(part);
    }
    layout.cables.push_back(PlcCable::make(idOf(9000), PlcPinSource::vcc(), Hole::topPlus(1)));
    layout.cables.push_back(PlcCable::make(idOf(9001), PlcPinSource::gnd(), Hole::topMinus(1)));
    // With the two rail cables this makes 12 cables whatever the number of parts, so only the
    // parts grow between the benchmark sizes.
    for (int pin = 0; pin < 10; ++pin) {
        layout.cables.push_back(PlcCable::make(idOf(9002 + pin), PlcPinSource::dio(pin), hole()));
    }
    return layout;
}

// What a solve needs besides the layout. The members are const during a run, so nothing from one
// solve feeds the next and every iteration solves the same problem.
struct SolveInputs {
    std::vector<std::optional<bool>> dout = std::vector<std::optional<bool>>(40);
    std::map<std::string, double> caps;
    std::map<int, int> shared;
    std::set<int> pullUps = {1, 3, 5};
    std::map<int, double> dac;

    SolveInputs() {
        // Pins 0, 4 and 8 are driven high, 2 and 6 low. The odd pins stay without a value, and 1,
        // 3 and 5 of them are listed as pull-ups.
        for (int pin = 0; pin < 10; pin += 2) {
            dout[pin] = pin % 4 == 0;
        }
    }
    BreadboardSolver::SimulationResult solve(const Layout& layout) const {
        // The values are matched to the solver's input by position, so their order must follow its
        // fields.
        return BreadboardSolver::solve(
            {layout.components, layout.cables, dout, caps, shared, pullUps, 5, 0.04, 5, dac});
    }
};

void BM_Solve(benchmark::State& state) {
    const Layout layout = generated(static_cast<int>(state.range(0)));
    const SolveInputs inputs;
    int settled = 0;
    for (auto _ : state) {
        const auto result = inputs.solve(layout);
        settled += result.settled ? 1 : 0;
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    // Averaged over the iterations: 1 when every solve reported itself settled, 0 when none did.
    // It shows whether a size's time includes such solves.
    state.counters["settled"] = benchmark::Counter(settled, benchmark::Counter::kAvgIterations);
}
// oN fixes the fitted curve to a line instead of letting the library choose one; a large RMS in
// the report means the time is not linear in parts.
BENCHMARK(BM_Solve)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

/// Rail, 1 kΩ and a red LED to the grounded rail, fifty times over: the passes swing.
void BM_SolveSwinging(benchmark::State& state) {
    Layout layout;
    layout.cables.push_back(PlcCable::make(idOf(9000), PlcPinSource::vcc(), Hole::topPlus(1)));
    layout.cables.push_back(PlcCable::make(idOf(9001), PlcPinSource::gnd(), Hole::topMinus(1)));
    for (int column = 1; column <= 25; ++column) {
        // One chain in each half of the board. In column 3 the second chain runs from the plus
        // rail to F3, then from G3 to the minus rail; F3 and G3 meet through the column's own
        // contact strip.
        for (const char* row : {"A", "F"}) {
            auto r = PlacedComponent::make(idOf(column * 2), ComponentKind::resistor,
                                           Hole::topPlus(column), Hole::row(row, column));
            r.resistanceIndex = 0;
            layout.components.push_back(r);
            layout.components.push_back(PlacedComponent::make(
                idOf(column * 2 + 1), ComponentKind::led,
                Hole::row(row[0] == 'A' ? "B" : "G", column), Hole::topMinus(column)));
        }
    }
    const SolveInputs inputs;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inputs.solve(layout));
    }
}
BENCHMARK(BM_SolveSwinging)->Unit(benchmark::kMicrosecond);

/// The settle step alone: a ladder of n nets between a source and ground, each with an LED.
void BM_SettleStep(benchmark::State& state) {
    // The number of nets. With 64 there are 63 links and 63 LEDs, every LED ending on the last
    // net, which the second source holds at 0.
    const int n = static_cast<int>(state.range(0));
    BreadboardRelaxation model;
    model.solved.assign(n, true);
    model.sources.push_back({0, 5, 2});
    model.sources.push_back({n - 1, 0, 2});
    for (int net = 0; net + 1 < n; ++net) {
        model.links.push_back({net, net + 1, 100});
        model.leds.push_back({net, n - 1, 1.8});
    }
    // Every iteration starts from the same zeros rather than the previous result, which would
    // already be near the answer and make later iterations unlike the first.
    const std::vector<double> start(n, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.settle(start));
    }
    state.SetComplexityN(n);
}
// No order is given to Complexity, so the library picks the best fitting curve itself.
BENCHMARK(BM_SettleStep)->Arg(64)->Arg(256)->Complexity()->Unit(benchmark::kMicrosecond);

// A catalog where every lookup finds nothing, so the modules are described by their Setup alone
// and the benchmark does not depend on the shipped blocks.
class NoCatalog : public CatalogView {
public:
    const BlockDef* block(std::string_view) const override { return nullptr; }
    const BlockDef* blockOfType(std::string_view) const override { return nullptr; }
};

/// 2,000 blocks: the board's inputs, ten device blocks, the rest plain logic.
std::unique_ptr<Simulator> bigSimulator() {
    // Static because the modules are given a reference to the catalog and the services a pointer
    // to the registry, while the simulator lives on after this function returns.
    static const NoCatalog catalog;
    static const BehaviourRegistry none;
    std::vector<std::unique_ptr<SimModule>> modules;
    // Takes the setup by value and fills in what all modules share. Ids run from 1 in the order of
    // adding, and thread 1 must match the thread created at the end.
    const auto add = [&](SimModule::Setup setup) {
        setup.id = static_cast<std::int64_t>(modules.size()) + 1;
        setup.thread = 1;
        setup.node = XmlNode::make("MODULE");
        modules.push_back(std::make_unique<SimModule>(std::move(setup), catalog));
    };
    SimModule::Setup inputs;
    inputs.type = "8xDI";
    for (int ch = 0; ch < 20; ++ch) {
        inputs.outputLabels.push_back("DI" + std::to_string(ch));
        inputs.outputTypes.push_back(PinDataType::boolean);
    }
    add(inputs);
    SimModule::Setup analog;
    analog.type = "8xAI";
    for (int ch = 0; ch < 8; ++ch) {
        analog.outputLabels.push_back("AI" + std::to_string(ch));
        analog.outputTypes.push_back(PinDataType::integer);
    }
    add(analog);
    // Five sensors, then five servos, each group with Idx 0 to 4. Both kinds get the same pins and
    // parameters, which keeps the loop single.
    for (int i = 0; i < 10; ++i) {
        SimModule::Setup device;
        device.type = i < 5 ? "DS18B20" : "Servo";
        device.params.emplace_back("Pin", PinDataType::integer, SimValue(std::int16_t(2)));
        device.params.emplace_back("Idx", PinDataType::integer, SimValue(std::int16_t(i % 5)));
        device.inputs.emplace_back("En", PinDataType::boolean, SimValue(true));
        device.inputs.emplace_back("Angle", PinDataType::integer, SimValue(std::int16_t(40)));
        device.outputTypes = {PinDataType::integer, PinDataType::boolean};
        add(device);
    }
    // Fills up to the total: after 2 input modules and 10 devices, 1,988 gates follow.
    while (modules.size() < 2000) {
        SimModule::Setup gate;
        gate.type = "And";
        gate.inputs.emplace_back("X0", PinDataType::boolean, SimValue(true));
        gate.outputTypes = {PinDataType::boolean};
        add(gate);
    }
    SimServices services;
    services.behaviours = &none;
    std::vector<Simulator::Thread> threads;
    threads.emplace_back(1, "Thread 1", 100.0);
    return std::make_unique<Simulator>(std::move(modules), std::move(threads),
                                       std::make_shared<PlcMemory>(), "", 7.0, services);
}

void BM_Update(benchmark::State& state) {
    const std::unique_ptr<Simulator> sim = bigSimulator();
    BreadboardCircuit circuit;
    circuit.loadDallasExample();
    // Counts back from 200 so that the example's parts, these and the ten devices below make the
    // total. If the example had 12 parts, 178 would be generated.
    const Layout extra = generated(200 - 10 - static_cast<int>(circuit.components.size()));
    circuit.components.insert(circuit.components.end(), extra.components.begin(),
                              extra.components.end());
    circuit.cables.insert(circuit.cables.end(), extra.cables.begin(), extra.cables.end());
    // Four dallas parts, then six servos, in rail columns 20 to 29. They all share hole B15, so
    // the ten devices meet on one net.
    for (int i = 0; i < 10; ++i) {
        const ComponentKind kind = i < 4 ? ComponentKind::dallas : ComponentKind::servo;
        circuit.components.push_back(
            PlacedComponent::make(idOf(5000 + i), kind, Hole::topMinus(20 + i), Hole::row("B", 15),
                                  Hole::topPlus(20 + i)));
    }
    // Runs each action at once on the calling thread, so its work counts in the measured time. It
    // holds `sim` by reference and must not outlive it.
    const BoardPerform perform = [&](const std::function<void(Simulator&)>& action) {
        action(*sim);
    };
    // Taken once, outside the loop, so the cost of making a snapshot is not measured.
    const VirtualBoard::Snapshot snapshot = VirtualBoard::snapshot(*sim);
    for (auto _ : state) {
        // A fresh copy lets each update start from the same circuit; the copying is part of the
        // measured time. The simulator is not copied, so whatever the actions change in it carries
        // over to the next iteration.
        BreadboardCircuit copy = circuit;
        copy.update(snapshot, 0.04, perform);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond);

} // namespace
