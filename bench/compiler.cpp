// Compiling generated projects with the shipped block catalog and board profiles: mixed block
// families on several threads, half of the blocks inside macros nested three deep, wired in
// chains through the macros; and a chain of 1,000 Yes blocks placed against the flow. Each
// benchmark reports blocks per second. Goal: 10,000 blocks under 50 ms, and 50,000 within 6x
// of 10,000.

#include "catalog/BlockCatalog.h"
#include "compiler/PlcCompiler.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tarvik::BlockCatalog;
using tarvik::BlockDef;
using tarvik::PinKind;
using tarvik::QvnProject;
using tarvik::XmlNode;
using tarvik::XmlNodePtr;

constexpr std::array<std::string_view, 8> families = {"IAdd",  "LAdd", "FAdd",    "And",
                                                      "Timer", "Copy", "Counter", "Comparator"};
/// Blocks on each macro page, outermost first; one instance of the outer macro flattens to 20.
constexpr std::array<int, 3> macroPageBlocks = {6, 6, 8};
constexpr int blocksPerInstance = 20;

class Generator {
public:
    Generator() : m_project(QvnProject::newProjectRoot(std::nullopt)) {
        m_project.root()->setAttribute("Tarvik Uno", "PROFILE");
        m_modules = m_project.section("MODULES");
        // The skeleton already has an IN_CONNECTIONS group, and only the first one is read.
        auto connections = m_project.section("CONNECTIONS");
        m_wires = connections->child("IN_CONNECTIONS");
        if (!m_wires) {
            m_wires = connections->append(XmlNode::make("IN_CONNECTIONS"));
        }
    }

    /// Half of the blocks plain on the top page, half in instances of the three-deep macro.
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
                         : block(families[static_cast<std::size_t>(i) % families.size()], "List 1",
                                 thread);
            if (previous != 0) {
                wire(previous, 0, id, 1);
            }
            previous = id;
            placed += instance ? blocksPerInstance : 1;
        }
        return m_project;
    }

    /// A chain of Yes blocks whose flat order runs against the data flow.
    QvnProject reversedYesChain(int length) {
        std::int64_t previous = 0;
        for (int i = 0; i < length; ++i) {
            const std::int64_t id = block("Yes", "List 1", 1);
            if (previous != 0) {
                wire(id, 0, previous, 0);
            }
            previous = id;
        }
        wire(block("IAdd", "List 1", 1), 0, previous, 0);
        return m_project;
    }

private:
    void macroPage(int level) {
        const std::string page = "*L" + std::to_string(level);
        const std::int64_t inputs = macroIO(page, "0", 0, 1);
        std::int64_t previous = inputs;
        for (int i = 0; i < macroPageBlocks[static_cast<std::size_t>(level)]; ++i) {
            const std::int64_t id =
                block(families[static_cast<std::size_t>(i + level) % families.size()], page, 0);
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

    std::int64_t block(std::string_view type, std::string_view page, std::int64_t thread) {
        const BlockDef* def = BlockCatalog::shared().blockOfType(type);
        int ins = 0;
        int params = 0;
        int outs = 0;
        for (const auto& pin : def->pins) {
            const int count = pin.variable ? pin.defaultCount.value_or(2) : 1;
            (pin.kind == PinKind::input    ? ins
             : pin.kind == PinKind::output ? outs
                                           : params) += count;
        }
        return element(def->guid, page, thread, ins, params, outs)->intAttribute("ID").value();
    }

    std::int64_t macroBlock(std::string_view page, const std::string& macro, std::int64_t thread) {
        XmlNodePtr node =
            element(BlockCatalog::shared().blockOfType("Macro")->guid, page, thread, 1, 0, 1);
        node->setAttribute(macro, "MACRO_NAME");
        return node->intAttribute("ID").value();
    }

    std::int64_t macroIO(std::string_view page, std::string_view kind, int ins, int outs) {
        XmlNodePtr node =
            element(BlockCatalog::shared().blockOfType("Macro IO")->guid, page, 0, ins, 0, outs);
        node->setAttribute(std::string(kind), "KIND");
        return node->intAttribute("ID").value();
    }

    XmlNodePtr element(const std::string& guid, std::string_view page, std::int64_t thread, int ins,
                       int params, int outs) {
        const std::int64_t id = ++m_lastID;
        auto node = XmlNode::make("MODULE", {{"ID", std::to_string(id)},
                                             {"GUID", guid},
                                             {"NAME", "B" + std::to_string(id)},
                                             {"PAGE", std::string(page)},
                                             {"ORDER", std::to_string(id * 10)},
                                             {"THREAD_ID", std::to_string(thread)}});
        const auto group = [&](const char* name, const char* pin, int count) {
            auto g = node->append(XmlNode::make(name));
            for (int i = 0; i < count; ++i) {
                g->append(XmlNode::make(pin, {{"VALUE", std::to_string(i)}}));
            }
        };
        group("IN_PINS", "IN_PIN", ins);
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

void compileAndCount(benchmark::State& state, const QvnProject& project) {
    for (auto _ : state) {
        tarvik::PlcCompiler compiler(project, BlockCatalog::shared());
        tarvik::CompiledProgram program = compiler.compile();
        benchmark::DoNotOptimize(program);
    }
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CompileMixed(benchmark::State& state) {
    const QvnProject project = Generator().mixed(static_cast<int>(state.range(0)));
    compileAndCount(state, project);
}
BENCHMARK(BM_CompileMixed)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CompileReversedYesChain(benchmark::State& state) {
    const QvnProject project = Generator().reversedYesChain(static_cast<int>(state.range(0)));
    compileAndCount(state, project);
}
BENCHMARK(BM_CompileReversedYesChain)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
