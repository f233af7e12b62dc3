// One round trip of a page: a "write" text through the host's dispatch and then the "values"
// message, with 2,000 bindings, 2,000 device keys and a 5 MB document; beside it a bare dump
// of the same 4,000 numbers.

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneSource.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace tarvik;

// Times a write followed by a values request against a host that is built once and then reused.
// The Rig constructor fills a project with blocks, stores a document that binds to them, builds
// the simulator from that project and connects the host to it. The order matters: bindings need
// the module ids, and the simulator is built from the finished project. The second benchmark needs
// none of this and only serialises a flat object.
struct Rig {
    Rig() {
        // The catalogue must know this type, since the result is dereferenced at once.
        const BlockDef& intVar = *BlockCatalog::shared().blockOfType("IntVar");
        for (int i = 0; i < 2000; ++i) {
            // Forty blocks to a row, 60 apart: i = 85 lands in column 5 of row 2, at (300, 120).
            project.addModule(intVar, "List 1", {i % 40 * 60, i / 40 * 60});
        }
        nlohmann::json elements = nlohmann::json::array();
        for (const QvnModule& module : project.modules()) {
            elements.push_back({{"binding", {{"module", module.id()}, {"pin", 0}}}});
        }
        // Devices on a closed local port: they poll and fail at once, and their keys are sent
        // as null.
        nlohmann::json devices = nlohmann::json::array();
        for (int i = 0; i < 50; ++i) {
            devices.push_back({{"id", "d" + std::to_string(i)}, {"driver", "modbus-tcp"},
                               {"host", "127.0.0.1"}, {"port", 1}});
        }
        nlohmann::json tags = nlohmann::json::array();
        for (int i = 0; i < 2000; ++i) {
            // Tags are dealt round the 50 devices, 40 to each, and no address repeats: i = 73
            // gives d23 and HR74.
            tags.push_back({{"type", "int"},
                            {"source", {{"kind", "device"}, {"device", "d" + std::to_string(i % 50)},
                                        {"address", "HR" + std::to_string(i + 1)}}}});
        }
        nlohmann::json document{{"pages", {{{"elements", elements}}}}, {"tags", tags}, {"devices", devices},
                                {"padding", std::string(5'000'000, 'x')}};
        const std::string text = document.dump();
        project.setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
        host = std::make_unique<OrvaneHost>(project);
        host->setSource(OrvaneSource::simulation(host->project(), simulator,
                                                 OrvaneConnection::simulation()));
        // Module id and pin 0, the same pair the first element binds to.
        firstKey = std::to_string(project.modules().front().id()) + ".0";
        // One load and one values message run here, so their first-call work stays out of the
        // timed loop.
        host->loadMessage("run", "light");
        host->valuesMessage();
    }

    // Members are destroyed in reverse order, so the host goes before the simulator and the
    // project.
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::shared_ptr<Simulator> simulator;
    std::unique_ptr<OrvaneHost> host;
    std::string firstKey;
};

Rig& rig() {
    // Built on the first call and kept, so repeated runs of the benchmark don't pay for the setup
    // again.
    static Rig shared;
    return shared;
}

void BM_HostRoundTrip(benchmark::State& state) {
    Rig& r = rig();
    // The key holds only digits and a dot, so it needs no JSON escaping.
    const std::string write = R"({"t":"write","key":")" + r.firstKey + R"(","value":5})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.host->handleMessageText(write));
        benchmark::DoNotOptimize(r.host->valuesMessage());
    }
}
BENCHMARK(BM_HostRoundTrip)->Unit(benchmark::kMillisecond);

void BM_BareDumpOf4000Numbers(benchmark::State& state) {
    // Filled before the loop, so only dump() is timed.
    nlohmann::json values = nlohmann::json::object();
    for (int i = 0; i < 4000; ++i) {
        values["k" + std::to_string(i)] = i;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(values.dump());
    }
}
BENCHMARK(BM_BareDumpOf4000Numbers)->Unit(benchmark::kMillisecond);

} // namespace
