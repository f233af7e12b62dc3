// Ticking simulators built from the shipped block catalog: a generated project of mixed block
// families (logic, arithmetic, timers, comparators, counters) on three threads with macros nested
// three deep, and a chain of gates and adders; next to them, a plain C++ function computing the
// same chain. Each reports nanoseconds per module visit. Goals: under 15 ns per visit, the same
// per visit at 10,000 blocks as at 2,000, and the simulated chain within 3x of the plain
// function.

#include "GeneratedProject.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tarvik::BlockCatalog;
using tarvik::QvnProject;
using tarvik::Simulator;
using tarvik::XmlNodePtr;
using tarvik::bench::drawnFamilies;
using tarvik::bench::GeneratedProject;

/// Every thread of the profile ticks every 100 ms, so steps this far apart run all of them.
constexpr double stepGap = 1000.0;

/// The constant the k-th gate combines with, and the k-th adder adds.
bool gateConstant(int k) {
    return k % 3 == 0;
}
std::int16_t adderConstant(int k) {
    return static_cast<std::int16_t>(k % 7 * 1000 + 1);
}

/// Xor gates and IAdd adders in turns on one thread: gate k folds the previous gate's output
/// with gateConstant(k), adder k adds adderConstant(k) to the previous adder's.
struct GeneratedChain {
    explicit GeneratedChain(int blocks) {
        std::int64_t gate = 0;
        std::int64_t adder = 0;
        for (int k = 0; 2 * k < blocks; ++k) {
            gate = link(generated.block("Xor", "List 1", 1), gate, gateConstant(k) ? "1" : "0");
            adder =
                link(generated.block("IAdd", "List 1", 1), adder, std::to_string(adderConstant(k)));
        }
        lastGate = gate;
        lastAdder = adder;
    }

    /// Feeds the block from the previous one of its kind (or 0 for the first) and its own
    /// constant into input 2; returns its id.
    std::int64_t link(const XmlNodePtr& block, std::int64_t previous, const std::string& constant) {
        GeneratedProject::setInput(block, 2, constant);
        const std::int64_t id = GeneratedProject::id0(block);
        if (previous != 0) {
            generated.wire(previous, 0, id, 1);
        } else {
            GeneratedProject::setInput(block, 1, "0");
        }
        return id;
    }

    GeneratedProject generated;
    std::int64_t lastGate = 0;
    std::int64_t lastAdder = 0;
};

/// The modules one step visits when every thread runs: the generated projects hold no flow
/// control, so each module of a thread is visited once per run.
std::int64_t visitsPerStep(const Simulator& sim) {
    std::int64_t visits = 0;
    for (const auto& module : sim.modules()) {
        for (const Simulator::Thread& thread : sim.threads()) {
            if (module->thread == thread.id) {
                ++visits;
                break;
            }
        }
    }
    return visits;
}

void reportVisits(benchmark::State& state, std::int64_t visits) {
    state.counters["visits/step"] = static_cast<double>(visits);
    // Inverted rate: seconds per visit, shown with an SI prefix ("15n" is 15 ns).
    state.counters["time/visit"] = benchmark::Counter(
        static_cast<double>(visits),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void stepAll(benchmark::State& state, Simulator& sim) {
    double now = 0;
    // A few ticks first, so that block states and timers are past their first run.
    for (int i = 0; i < 3; ++i) {
        sim.step(now += stepGap);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim.step(now += stepGap));
    }
    reportVisits(state, visitsPerStep(sim));
}

void BM_SimulatorMixed(benchmark::State& state) {
    const QvnProject project =
        GeneratedProject().mixed(static_cast<int>(state.range(0)), drawnFamilies);
    const std::unique_ptr<Simulator> sim =
        tarvik::SimulatorBuilder::build(project, BlockCatalog::shared());
    stepAll(state, *sim);
}
BENCHMARK(BM_SimulatorMixed)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// The chain written by hand: every gate and adder output kept, as the simulator keeps them.
struct HandChain {
    explicit HandChain(int blocks) {
        for (int k = 0; 2 * k < blocks; ++k) {
            gateIn.push_back(gateConstant(k));
            adderIn.push_back(adderConstant(k));
        }
        gateOut.resize(gateIn.size());
        adderOut.resize(adderIn.size());
    }

    void run() {
        bool q = false;
        std::uint16_t sum = 0;
        for (std::size_t k = 0; k < gateIn.size(); ++k) {
            q = q != gateIn[k];
            gateOut[k] = q;
            // Wrapping like the board's 16-bit words, without signed overflow.
            sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(adderIn[k]));
            adderOut[k] = static_cast<std::int16_t>(sum);
        }
    }

    std::vector<bool> gateIn;
    std::vector<std::int16_t> adderIn;
    std::vector<std::uint8_t> gateOut;
    std::vector<std::int16_t> adderOut;
};

void BM_SimulatorChain(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const GeneratedChain chain(blocks);
    const QvnProject& project = chain.generated.project();
    const std::unique_ptr<Simulator> sim =
        tarvik::SimulatorBuilder::build(project, BlockCatalog::shared());
    stepAll(state, *sim);

    // The simulated chain must agree with the hand-written one, or the comparison means nothing.
    HandChain hand(blocks);
    hand.run();
    const auto gate = sim->outputValue(chain.lastGate, 0);
    const auto adder = sim->outputValue(chain.lastAdder, 0);
    if (!gate || !adder || gate->value.isTrue() != (hand.gateOut.back() != 0) ||
        adder->value.intValue() != hand.adderOut.back() || gate->error != 0 || adder->error != 0) {
        state.SkipWithError("the simulated chain disagrees with the hand-written one");
    }
}
BENCHMARK(BM_SimulatorChain)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenChain(benchmark::State& state) {
    HandChain hand(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        hand.run();
        benchmark::DoNotOptimize(hand.gateOut.data());
        benchmark::DoNotOptimize(hand.adderOut.data());
        benchmark::ClobberMemory();
    }
    reportVisits(state, static_cast<std::int64_t>(hand.gateIn.size() + hand.adderIn.size()));
}
BENCHMARK(BM_HandWrittenChain)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
