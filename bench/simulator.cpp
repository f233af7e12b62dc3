// Ticking simulators built from the shipped block catalog: a generated project of mixed block
// families (logic, arithmetic, timers, comparators, counters) on three threads with macros nested
// three deep, and a chain of gates and adders; next to them, a plain C++ function computing the
// same chain. Each reports nanoseconds per module visit. Goal: under 20 ns per visit, and the
// simulated chain within 10x of the plain function.

#include "simulator/Simulator.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"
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
using tarvik::BlockDef;
using tarvik::PinKind;
using tarvik::QvnProject;
using tarvik::Simulator;
using tarvik::XmlNode;
using tarvik::XmlNodePtr;

constexpr std::array<std::string_view, 10> families = {
    "IAdd", "And", "Timer", "Comparator", "LAdd", "Or", "FAdd", "Counter", "Not", "Copy"};
/// Blocks on each macro page, outermost first; one instance of the outer macro flattens to 20.
constexpr std::array<int, 3> macroPageBlocks = {6, 6, 8};
constexpr int blocksPerInstance = 20;
/// Every thread of the profile ticks every 100 ms, so steps this far apart run all of them.
constexpr double stepGap = 1000.0;

/// The constant the k-th gate combines with, and the k-th adder adds.
bool gateConstant(int k) {
    return k % 3 == 0;
}
std::int16_t adderConstant(int k) {
    return static_cast<std::int16_t>(k % 7 * 1000 + 1);
}

class Generator {
public:
    Generator() : m_project(QvnProject::newProjectRoot(std::nullopt)) {
        m_project.root()->setAttribute("Tarvik Uno", "PROFILE");
        m_modules = m_project.section("MODULES");
        // The new project already holds the group, and readers take the first one of a name.
        auto connections = m_project.section("CONNECTIONS");
        m_wires = connections->child("IN_CONNECTIONS");
        if (!m_wires) {
            m_wires = connections->append(XmlNode::make("IN_CONNECTIONS"));
        }
    }

    /// Half of the blocks plain on the top page, half in instances of the three-deep macro,
    /// each wired from the one before it.
    QvnProject mixed(int blocks) {
        for (int level = 0; level < 3; ++level) {
            macroPage(level);
        }
        std::int64_t previous = 0;
        int placed = 0;
        for (int i = 0; placed < blocks; ++i) {
            const bool instance = i % 2 == 1 && placed + blocksPerInstance <= blocks;
            const std::int64_t thread = 1 + i % 3;
            const std::int64_t id =
                instance ? macroBlock("List 1", "L0", thread)
                         : id0(block(families[static_cast<std::size_t>(i) % families.size()],
                                     "List 1", thread));
            if (previous != 0) {
                wire(previous, 0, id, 1);
            }
            previous = id;
            placed += instance ? blocksPerInstance : 1;
        }
        return m_project;
    }

    /// Xor gates and IAdd adders in turns on one thread: gate k folds the previous gate's
    /// output with gateConstant(k), adder k adds adderConstant(k) to the previous adder's.
    /// The ids of the last gate and the last adder are left in lastGate and lastAdder.
    QvnProject chain(int blocks) {
        std::int64_t gate = 0;
        std::int64_t adder = 0;
        for (int k = 0; 2 * k < blocks; ++k) {
            const XmlNodePtr g = block("Xor", "List 1", 1);
            setInput(g, 2, gateConstant(k) ? "1" : "0");
            if (gate != 0) {
                wire(gate, 0, id0(g), 1);
            } else {
                setInput(g, 1, "0");
            }
            gate = id0(g);
            const XmlNodePtr a = block("IAdd", "List 1", 1);
            setInput(a, 2, std::to_string(adderConstant(k)));
            if (adder != 0) {
                wire(adder, 0, id0(a), 1);
            } else {
                setInput(a, 1, "0");
            }
            adder = id0(a);
        }
        lastGate = gate;
        lastAdder = adder;
        return m_project;
    }

    std::int64_t lastGate = 0;
    std::int64_t lastAdder = 0;

private:
    void macroPage(int level) {
        const std::string page = "*L" + std::to_string(level);
        const std::int64_t inputs = macroIO(page, "0", 0, 1);
        std::int64_t previous = inputs;
        for (int i = 0; i < macroPageBlocks[static_cast<std::size_t>(level)]; ++i) {
            const std::int64_t id = id0(
                block(families[static_cast<std::size_t>(i + level) % families.size()], page, 0));
            wire(previous, 0, id, 1);
            previous = id;
        }
        if (level < 2) {
            const std::int64_t inner = macroBlock(page, "L" + std::to_string(level + 1), 0);
            wire(previous, 0, inner, 0);
            previous = inner;
        }
        wire(previous, 0, macroIO(page, "1", 1, 0), 0);
    }

    static std::int64_t id0(const XmlNodePtr& node) { return node->intAttribute("ID").value(); }

    static void setInput(const XmlNodePtr& node, std::size_t pin, const std::string& value) {
        node->child("IN_PINS")->children.at(pin)->setAttribute(value, "VALUE");
    }

    /// A block with its catalog pins; enabled, resets off, other inputs 1, so that every block
    /// does its work on every visit.
    XmlNodePtr block(std::string_view type, std::string_view page, std::int64_t thread) {
        const BlockDef* def = BlockCatalog::shared().blockOfType(type);
        std::vector<std::string> inputs;
        int params = 0;
        int outs = 0;
        for (const auto& pin : def->pins) {
            const int count = pin.variable ? pin.defaultCount.value_or(2) : 1;
            for (int i = 0; i < count; ++i) {
                if (pin.kind == PinKind::input) {
                    inputs.push_back(pin.abbr == "Rst" ? "0" : pin.abbr == "Dly" ? "10" : "1");
                } else if (pin.kind == PinKind::output) {
                    ++outs;
                } else {
                    ++params;
                }
            }
        }
        return element(def->guid, page, thread, inputs, params, outs);
    }

    std::int64_t macroBlock(std::string_view page, const std::string& macro, std::int64_t thread) {
        XmlNodePtr node =
            element(BlockCatalog::shared().blockOfType("Macro")->guid, page, thread, {"0"}, 0, 1);
        node->setAttribute(macro, "MACRO_NAME");
        return id0(node);
    }

    std::int64_t macroIO(std::string_view page, std::string_view kind, int ins, int outs) {
        XmlNodePtr node =
            element(BlockCatalog::shared().blockOfType("Macro IO")->guid, page, 0,
                    std::vector<std::string>(static_cast<std::size_t>(ins), "0"), 0, outs);
        node->setAttribute(std::string(kind), "KIND");
        return id0(node);
    }

    XmlNodePtr element(const std::string& guid, std::string_view page, std::int64_t thread,
                       const std::vector<std::string>& inputs, int params, int outs) {
        const std::int64_t id = ++m_lastID;
        auto node = XmlNode::make("MODULE", {{"ID", std::to_string(id)},
                                             {"GUID", guid},
                                             {"NAME", "B" + std::to_string(id)},
                                             {"PAGE", std::string(page)},
                                             {"ORDER", std::to_string(id * 10)},
                                             {"THREAD_ID", std::to_string(thread)}});
        auto in = node->append(XmlNode::make("IN_PINS"));
        for (const std::string& value : inputs) {
            in->append(XmlNode::make("IN_PIN", {{"VALUE", value}}));
        }
        const auto group = [&](const char* name, const char* pin, int count) {
            auto g = node->append(XmlNode::make(name));
            for (int i = 0; i < count; ++i) {
                g->append(XmlNode::make(pin, {{"VALUE", "0"}}));
            }
        };
        group("PARAM_PINS", "PARAM_PIN", params);
        group("OUT_PINS", "OUT_PIN", outs);
        m_modules->append(node);
        return node;
    }

    void wire(std::int64_t from, int out, std::int64_t to, int in) {
        m_wires->append(XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(to)},
                                                     {"IN_PIN_ID", std::to_string(in)},
                                                     {"OUT_MODULE_ID", std::to_string(from)},
                                                     {"OUT_PIN_ID", std::to_string(out)}}));
    }

    QvnProject m_project;
    XmlNodePtr m_modules;
    XmlNodePtr m_wires;
    std::int64_t m_lastID = 0;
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
    const QvnProject project = Generator().mixed(static_cast<int>(state.range(0)));
    const std::unique_ptr<Simulator> sim =
        tarvik::SimulatorBuilder::build(project, BlockCatalog::shared());
    stepAll(state, *sim);
}
BENCHMARK(BM_SimulatorMixed)->Arg(2000)->Unit(benchmark::kMicrosecond);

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
    Generator generator;
    const QvnProject project = generator.chain(blocks);
    const std::unique_ptr<Simulator> sim =
        tarvik::SimulatorBuilder::build(project, BlockCatalog::shared());
    stepAll(state, *sim);

    // The simulated chain must agree with the hand-written one, or the comparison means nothing.
    HandChain hand(blocks);
    hand.run();
    const auto gate = sim->outputValue(generator.lastGate, 0);
    const auto adder = sim->outputValue(generator.lastAdder, 0);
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
